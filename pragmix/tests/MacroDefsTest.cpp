/*
 * Drives CMacroDefs one line at a time through ProcessString and checks what each line kind
 * returns. It covers how plain and parameterised macros expand and how #if blocks, their errors
 * and their nesting limit behave. Feed stops at the first line answered with resultError and
 * collects text lines joined by "|", so a test sees both the output and the line that failed.
 * Further tests cover the solver callback for conditions, the comment token, a child that shares
 * its parent's definitions, archiving the database through CArchive, and Copy. Each test builds
 * its own CMacroDefs, since definitions and open blocks persist from line to line.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/core/Archive.h"
#include "platform/core/File.h"
#include "pragmix/Pragmix.h"
#include "testing/TempDir.h"

namespace {

// Feeds lines one by one, as the backup engine does, and collects the text
// lines' output. Stops at the first failing line.
struct Fed {
    // Holds text lines, each followed by "|"; directive and comment lines add nothing.
    std::string output;
    // Holds the GetError code of the failing line, or 0.
    int error = 0;
    int failedLine = 0;  // 1-based; 0 when every line passed
};

Fed Feed(CMacroDefs& macros, const std::vector<std::string>& lines)
{
    Fed fed;
    for (size_t i = 0; i < lines.size(); ++i) {
        CString result;
        // Each call may change the definitions or the open blocks, so the lines must reach the
        // same object in order.
        const int answer = macros.ProcessString(lines[i].c_str(), result);
        if (answer == CMacroDefs::resultError) {
            fed.error = macros.GetError();
            fed.failedLine = static_cast<int>(i + 1);
            return fed;
        }
        if (answer == CMacroDefs::resultText)
            fed.output += std::string(result) + "|";
    }
    return fed;
}

std::string Substitution(CMacroDefs& macros, const char* name)
{
    CString result;
    // GetSubstitution returns 0 only for an undefined name. A defined name whose replacement fails
    // returns 1 with GetError set, which is why the error is checked second.
    if (!macros.GetSubstitution(name, result))
        return "<undefined>";
    if (macros.GetError())
        return "<failed>";
    return std::string(result);
}

}  // namespace

TEST(MacroDefsTest, EachLineKindGivesItsResult)
{
    struct Case {
        const char* line;
        int answer;
        const char* text;  // expected result text, trimmed; null to skip
        int error;
    };
    // "# define X", with a blank after #, is an unknown directive while "#INCLUDE" is accepted, so
    // directive names ignore case but must touch the #. An empty line still counts as text, and
    // #msg keeps its quotes in the result.
    const Case cases[] = {
        {"; a comment", CMacroDefs::resultNone, nullptr, 0},
        {"   ;indented comment", CMacroDefs::resultNone, nullptr, 0},
        {"", CMacroDefs::resultText, "", 0},
        {"plain text", CMacroDefs::resultText, "plain text", 0},
        {"#include \"x.inc\"", CMacroDefs::resultInclude, "x.inc", 0},
        {"#include < x.inc >", CMacroDefs::resultInclude, "x.inc", 0},
        {"#INCLUDE \"dir/y.inc\"", CMacroDefs::resultInclude, "dir/y.inc", 0},
        {"#include x.inc", CMacroDefs::resultError, nullptr, CMacroDefs::errQuoteExpected},
        {"#include \"x.inc", CMacroDefs::resultError, nullptr, CMacroDefs::errQuoteExpected},
        {"#pragma  keep going ", CMacroDefs::resultPragma, "keep going", 0},
        {"#msg \"hello\"", CMacroDefs::resultMessage, "\"hello\"", 0},
        {"#error stop here", CMacroDefs::resultErrorText, "stop here", 0},
        {"#bogus", CMacroDefs::resultError, nullptr, CMacroDefs::errUnknownDirective},
        {"# define X", CMacroDefs::resultError, nullptr, CMacroDefs::errUnknownDirective},
        {"#define", CMacroDefs::resultError, nullptr, CMacroDefs::errInvalidIdentifier},
        {"#define +1", CMacroDefs::resultError, nullptr, CMacroDefs::errInvalidIdentifier},
        {"#define F(a", CMacroDefs::resultError, nullptr, CMacroDefs::errInvalidDefinition},
        {"#define F(a,a) a", CMacroDefs::resultError, nullptr, CMacroDefs::errInvalidDefinition},
        {"#define F(a+b) a", CMacroDefs::resultError, nullptr, CMacroDefs::errInvalidDefinition},
        {"#undef", CMacroDefs::resultError, nullptr, CMacroDefs::errInvalidIdentifier},
        {"#ifdef", CMacroDefs::resultError, nullptr, CMacroDefs::errInvalidIdentifier},
        {"#endif", CMacroDefs::resultError, nullptr, CMacroDefs::errEndifWithoutIf},
        {"#else", CMacroDefs::resultError, nullptr, CMacroDefs::errMisplacedElse},
        {"#elif 1", CMacroDefs::resultError, nullptr, CMacroDefs::errMisplacedElif},
    };
    for (const Case& c : cases) {
        CMacroDefs macros;
        CString result;
        EXPECT_EQ(macros.ProcessString(c.line, result), c.answer) << c.line;
        EXPECT_EQ(macros.GetError(), c.error) << c.line;
        // The result is trimmed first, so blanks around the returned text are not checked.
        if (c.text) {
            result.Trim();
            EXPECT_EQ(std::string(result), c.text) << c.line;
        }
    }
}

TEST(MacroDefsTest, ErrorTextsNameEveryCode)
{
    // Codes outside the table, above or below it, all give "Unknown error".
    EXPECT_EQ(CMacroDefs::GetErrorString(0), "No error");
    EXPECT_EQ(CMacroDefs::GetErrorString(4), "#endif without matching #if");
    EXPECT_EQ(CMacroDefs::GetErrorString(20), "')' expected in expression");
    EXPECT_EQ(CMacroDefs::GetErrorString(21), "Conditional blocks nested too deeply");
    EXPECT_EQ(CMacroDefs::GetErrorString(99), "Unknown error");
    EXPECT_EQ(CMacroDefs::GetErrorString(-1), "Unknown error");
    CMacroDefs macros;
    CString result;
    // The instance GetErrorString reads the code left by the last ProcessString call.
    macros.ProcessString("#endif", result);
    EXPECT_EQ(macros.GetErrorString(), "#endif without matching #if");
}

TEST(MacroDefsTest, DefinitionBodiesAreSubstitutedWhenDefined)
{
    CMacroDefs macros;
    // B's body A+1 becomes 1+1 when B is defined, so after #undef A the line "A B" keeps A but
    // still gives 1+1 for B. E's empty body replaces only the whole name E, not the E inside xE or
    // yE.
    const Fed fed = Feed(macros, {"#define A 1", "#define B A+1", "B", "#undef A", "A B", "#define E", "xE yE E+z"});
    EXPECT_EQ(fed.error, 0);
    EXPECT_EQ(fed.output, "1+1|A 1+1|xE yE +z|");
}

TEST(MacroDefsTest, ValuesNamingLaterMacrosAreReadAgain)
{
    // A and P were defined before the macros they name, so only a later pass over
    // the line replaces those; a value naming nothing needs none.
    CMacroDefs macros;
    // In the line "A P N", A's stored B+1 is read again once B exists and gives 5+1, while P's
    // F(2) gives 2*2.
    const Fed fed = Feed(macros, {"#define A B+1", "#define P F(2)", "#define B 5", "#define F(x) x*x",
                                  "#define N 7", "A P N", "(N)N"});
    EXPECT_EQ(fed.error, 0);
    EXPECT_EQ(fed.output, "5+1 2*2 7|(7)7|");

    // A value used before and after the name it holds is defined or removed.
    CMacroDefs later;
    // After #undef B the stored value B+1 comes back unchanged, so it was never overwritten by
    // 5+1.
    const Fed again = Feed(later, {"#define A B+1", "A", "#define B 5", "A", "#undef B", "A", "#define B 6", "A"});
    EXPECT_EQ(again.error, 0);
    EXPECT_EQ(again.output, "B+1|5+1|B+1|6+1|");
}

TEST(MacroDefsTest, SelfReferenceIsRecursionButEachNameIsReplacedOncePerLine)
{
    CMacroDefs macros;
    // X is stored as X, so using it fails with errRecursion on the second line.
    Fed fed = Feed(macros, {"#define X X", "X"});
    EXPECT_EQ(fed.error, CMacroDefs::errRecursion);
    EXPECT_EQ(fed.failedLine, 2);

    CMacroDefs pair;
    // A is stored as B while B is still undefined. When B is defined, its body A is replaced by
    // A's body B, so B names itself and the third line fails.
    fed = Feed(pair, {"#define A B", "#define B A", "A"});
    EXPECT_EQ(Substitution(pair, "B"), "<failed>") << "B's body is B: substituting it fails";
    EXPECT_EQ(fed.error, CMacroDefs::errRecursion);

    CMacroDefs added;
    // AddMacro stores bodies as given without replacing names in them, so A and B can name each
    // other without failing here.
    ASSERT_TRUE(added.AddMacro("A", "B"));
    ASSERT_TRUE(added.AddMacro("B", "A"));
    // A becomes B and then A again. Since A was already replaced on this line it stays, giving
    // "A", and "A+B" gives "B+A" the same way.
    fed = Feed(added, {"A", "A+B"});
    EXPECT_EQ(fed.error, 0);
    EXPECT_EQ(fed.output, "A|B+A|");
}

TEST(MacroDefsTest, ParameterisedMacros)
{
    CMacroDefs macros;
    // In PATH's body "\\\\" is a doubled backslash and "\\x" a backslash before the parameter x.
    // The PATH(f) case shows the pair becomes one backslash and the backslash before x is dropped
    // when f is put in.
    ASSERT_EQ(Feed(macros, {"#define MAX(a, b) a>b", "#define SQ(x) ((x)*(x))", "#define PATH(x) C:\\\\dir\\x",
                            "#define NONE() 7"})
                  .error,
              0);
    struct Case {
        const char* line;
        const char* output;
        int error;
    };
    // Arguments are trimmed and split only at top-level commas, so (2,3) stays one argument, and
    // MAXa is another name left as written. MAX without arguments, with text before its
    // parenthesis, or without a closing parenthesis is errInvalidUse.
    const Case cases[] = {
        {"MAX(1,2)", "1>2", 0},
        {"MAX ( 1 , (2,3) )", "1>(2,3)", 0},
        {"MAX(MAX(1,2),3)", "1>2>3", 0},
        {"v=SQ(a+1);", "v=((a+1)*(a+1));", 0},
        {"bad MAXa(1,2)", "bad MAXa(1,2)", 0},
        {"PATH(f)", "C:\\dirf", 0},
        {"NONE()", "7", 0},
        {"MAX(1)", nullptr, CMacroDefs::errParameterCount},
        {"MAX(1,2,3)", nullptr, CMacroDefs::errParameterCount},
        {"NONE(1)", nullptr, CMacroDefs::errParameterCount},
        {"MAX", nullptr, CMacroDefs::errInvalidUse},
        {"MAX x (1,2)", nullptr, CMacroDefs::errInvalidUse},
        {"MAX(1,2", nullptr, CMacroDefs::errInvalidUse},
    };
    for (const Case& c : cases) {
        CString result;
        const int answer = macros.ProcessString(c.line, result);
        if (c.error) {
            EXPECT_EQ(answer, CMacroDefs::resultError) << c.line;
            EXPECT_EQ(macros.GetError(), c.error) << c.line;
        } else {
            EXPECT_EQ(answer, CMacroDefs::resultText) << c.line << ": " << macros.GetErrorString().GetString();
            EXPECT_EQ(std::string(result), c.output) << c.line;
        }
    }
    // A replacement far longer than its use is read again whole, with what
    // follows it on the line.
    const std::string wide(400, 'w');
    // AddMacro's name carries the parameter list.
    ASSERT_TRUE(macros.AddMacro("WIDE(x)", ("x " + wide + " x").c_str()));
    CString result;
    ASSERT_EQ(macros.ProcessString("WIDE(SQ(y)) MAX(1,2)", result), CMacroDefs::resultText);
    // SQ(y) in WIDE's argument is expanded wherever x appears. The MAX use after WIDE is still
    // found once the line has grown by more than 400 characters.
    EXPECT_EQ(std::string(result), "((y)*(y)) " + wide + " ((y)*(y)) 1>2");
}

TEST(MacroDefsTest, SubstitutionTellsUndefinedFromFailed)
{
    CMacroDefs macros;
    ASSERT_EQ(Feed(macros, {"#define F(x) x+1", "#define G 2"}).error, 0);
    CString result;
    EXPECT_EQ(macros.GetSubstitution("H", result), 0);
    EXPECT_EQ(macros.GetSubstitution("F", result), 1) << "defined, though its arguments are missing";
    EXPECT_EQ(macros.GetError(), CMacroDefs::errInvalidUse);
    EXPECT_EQ(macros.GetSubstitution("G", result), 1);
    EXPECT_EQ(macros.GetError(), 0) << "each call starts with no error";
    EXPECT_EQ(std::string(result), "2");
}

TEST(MacroDefsTest, MacroThatExpandsIntoItselfStopsWithAnError)
{
    CMacroDefs macros;
    // F(x) gives F(x) again and G(G) gives G(G). H(H) gives H(K), and K(y) gives H(y) again, so
    // each use loops. L repeats its argument ten times.
    ASSERT_EQ(Feed(macros, {"#define F(x) F(x)", "#define G(x) x(x)", "#define H(x) x(K)", "#define K(y) H(y)",
                            "#define L(x) x x x x x x x x x x"})
                  .error,
              0);
    for (const char* line : {"F(1)", "G(G)", "H(H)"}) {
        CString result;
        EXPECT_EQ(macros.ProcessString(line, result), CMacroDefs::resultError) << line;
        EXPECT_EQ(macros.GetError(), CMacroDefs::errRecursion) << line;
    }
    // Many honest uses on one long line are no recursion.
    std::string many;
    for (int i = 0; i < 3000; ++i)
        many += "P(1)+";
    CString expanded;
    ASSERT_TRUE(macros.AddMacro("P(x)", "[x]"));
    ASSERT_TRUE(macros.AddMacro("TWICE(x)", "x x"));
    EXPECT_EQ(macros.ProcessString(CString(many + "TWICE(TWICE(TWICE(2)))"), expanded), CMacroDefs::resultText)
        << macros.GetErrorString().GetString();
    // Each P(1)+ becomes [1]+, which is 4 characters. TWICE three deep gives eight 2s with seven
    // blanks, which is 15 characters.
    EXPECT_EQ(expanded.GetLength(), 3000 * 4 + 15);

    // Growth without end is stopped as well, before memory runs out.
    const std::string big(10000, 'q');
    CString result;
    // Four nested L uses multiply the 10000-character argument by 10 four times, giving 100000000
    // characters, and this must end in errExpansionTooLong.
    EXPECT_EQ(macros.ProcessString(("L(L(L(L(" + big + "))))").c_str(), result), CMacroDefs::resultError);
    EXPECT_EQ(macros.GetError(), CMacroDefs::errExpansionTooLong);
}

TEST(MacroDefsTest, ManyDefinitionsAndRemovalsKeepEveryNameFindable)
{
    // Names come and go in a mixed order, through the growth of the name
    // index and removals from the middle of its runs of neighbours.
    CMacroDefs macros;
    // A fixed seed makes the sequence of names the same on every run.
    std::mt19937 random(11);
    std::set<int> defined;
    for (int step = 0; step < 4000; ++step) {
        // Over 4000 steps on 600 names, a name already defined is removed and any other is added,
        // with the set tracking what should exist.
        const int n = static_cast<int>(random() % 600);
        const std::string name = "M" + std::to_string(n);
        if (defined.count(n)) {
            EXPECT_EQ(macros.RemoveMacro(name.c_str()), 1) << name;
            defined.erase(n);
        } else {
            ASSERT_EQ(macros.AddMacro(name.c_str(), std::to_string(n).c_str()), 1) << name;
            defined.insert(n);
        }
        // Every 500th step, all 600 names are looked up, defined or not.
        if (step % 500 != 499)
            continue;
        for (int i = 0; i < 600; ++i) {
            const std::string other = "M" + std::to_string(i);
            EXPECT_EQ(Substitution(macros, other.c_str()), defined.count(i) ? std::to_string(i) : "<undefined>")
                << other << " at step " << step;
        }
    }
    CMapStringToString list;
    // GetMacroList returns how many entries it filled, which must equal the number of names still
    // defined.
    EXPECT_EQ(macros.GetMacroList(list), static_cast<int>(defined.size()));
}

TEST(MacroDefsTest, RedefinitionRules)
{
    CMacroDefs macros;
    Fed fed = Feed(macros, {"#define A 1", "#define A 1", "#define  A   1  ", "#define B A+1", "#define B A+1",
                            "#define F(x) x*2", "#define F(x) x*2", "#define F(y) y*2", "#define A 2"});
    EXPECT_EQ(fed.error, CMacroDefs::errRedefinition);
    EXPECT_EQ(fed.failedLine, 9);
    EXPECT_EQ(Substitution(macros, "A"), "1") << "a failed definition changes nothing";
    // A differing definition of F is refused through AddMacro the same way.
    EXPECT_FALSE(macros.AddMacro("F", "x*3"));
    EXPECT_EQ(macros.GetError(), CMacroDefs::errRedefinition);
    // RemoveMacro returns true only when the name was defined.
    EXPECT_TRUE(macros.RemoveMacro("A"));
    EXPECT_FALSE(macros.RemoveMacro("A"));
    EXPECT_TRUE(macros.AddMacro("A", "2"));
    EXPECT_EQ(Substitution(macros, "A"), "2");
}

TEST(MacroDefsTest, ContinuationLinesJoinADefinition)
{
    CMacroDefs macros;
    // A line ending in a backslash continues on the next. The joined body keeps a newline at each
    // join and the next line's leading blanks. A directive may also be indented.
    const Fed fed = Feed(macros, {"#define A 1 \\", "  2", "   #define B first \\", "middle \\", "last", "A;B"});
    EXPECT_EQ(fed.error, 0);
    EXPECT_EQ(Substitution(macros, "A"), "1 \n  2");
    EXPECT_EQ(Substitution(macros, "B"), "first \nmiddle \nlast");
    EXPECT_EQ(fed.output, "1 \n  2;first \nmiddle \nlast|");
}

TEST(MacroDefsTest, ConditionalBlocks)
{
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        const char* output;
    };
    // DEFINED, NDEF and def are read regardless of case, and #ifdef may touch its name. In an
    // #elif chain only the first true branch is taken, and blocks nested inside a false block stay
    // closed whatever their own condition. A #define in a false block is skipped.
    const Case cases[] = {
        {"defined and ndef", {"#define A", "#if DEFINED(A) && NDEF(C)", "yes", "#else", "no", "#endif"}, "yes|"},
        {"def is case-blind", {"#define A", "#if def(A)", "yes", "#endif"}, "yes|"},
        {"ifdef", {"#define A", "#ifdef A", "a", "#endif", "#ifdef C", "c", "#endif"}, "a|"},
        {"ifdef glued", {"#define AX", "#ifdefAX", "glued", "#endif"}, "glued|"},
        {"ifndef", {"#ifndef C", "notc", "#else", "c", "#endif"}, "notc|"},
        {"elif chain", {"#define V 2", "#if V==1", "one", "#elif V==2", "two", "#elif V>1", "also", "#else", "other",
                        "#endif"}, "two|"},
        {"else after false elifs", {"#if 0", "a", "#elif 0", "b", "#else", "c", "#endif"}, "c|"},
        {"nested in false", {"#if 0", "#if 1", "inner", "#else", "innerelse", "#endif", "outer", "#endif", "after"},
         "after|"},
        {"nested in true", {"#if 1", "#if 0", "x", "#elif 1", "y", "#endif", "z", "#endif"}, "y|z|"},
        {"macros in conditions", {"#define N 5", "#if N*2 > 8", "big", "#endif"}, "big|"},
        {"defines in false blocks are dropped", {"#if 0", "#define Q 1", "#endif", "#ifdef Q", "q", "#endif"}, ""},
        {"hex and bits", {"#if ($F0 & $10) && !(1<<3 != 8)", "ok", "#endif"}, "ok|"},
    };
    for (const Case& c : cases) {
        CMacroDefs macros;
        const Fed fed = Feed(macros, c.lines);
        EXPECT_EQ(fed.error, 0) << c.name << ": line " << fed.failedLine;
        EXPECT_EQ(fed.output, c.output) << c.name;
        // No block may stay open after each case's final #endif.
        EXPECT_FALSE(macros.TextBlocked()) << c.name;
    }
}

TEST(MacroDefsTest, ConditionalErrors)
{
    struct Case {
        std::vector<std::string> lines;
        int error;
        int failedLine;
    };
    // Unknown directives are errors even inside a false block, and a name that no callback answers
    // is errSyntax.
    const Case cases[] = {
        {{"#if 1", "#else", "#else", "#endif"}, CMacroDefs::errMisplacedElse, 3},
        {{"#if 1", "#else", "#elif 1", "#endif"}, CMacroDefs::errMisplacedElif, 3},
        {{"#if 1", "#endif", "#endif"}, CMacroDefs::errEndifWithoutIf, 3},
        {{"#if 0", "#bogus", "#endif"}, CMacroDefs::errUnknownDirective, 2},
        {{"#define A", "#if DEFINED A"}, CMacroDefs::errOpenParenExpected, 2},
        {{"#if DEFINED(A"}, CMacroDefs::errCloseParenExpected, 1},
        {{"#if"}, CMacroDefs::errInvalidExpression, 1},
        {{"#if 1+"}, CMacroDefs::errSyntax, 1},
        {{"#if (1"}, CMacroDefs::errSyntax, 1},
        {{"#if 1e999"}, CMacroDefs::errNumeric, 1},
        {{"#if 5#2"}, CMacroDefs::errInvalidOperator, 1},
        {{"#if UNKNOWN"}, CMacroDefs::errSyntax, 1},
        {{"#if 0", "#elif 1+"}, CMacroDefs::errSyntax, 2},
    };
    for (const Case& c : cases) {
        CMacroDefs macros;
        const Fed fed = Feed(macros, c.lines);
        EXPECT_EQ(fed.error, c.error) << c.lines.back();
        EXPECT_EQ(fed.failedLine, c.failedLine) << c.lines.back();
    }
}

TEST(MacroDefsTest, AConditionThatFailsTakesNoBranch)
{
    CMacroDefs macros;
    const Fed fed = Feed(macros, {"#if 1+"});
    ASSERT_EQ(fed.error, CMacroDefs::errSyntax);
    // A block is still open after the failed #if: neither a nor b comes out, and #endif closes it
    // without error.
    EXPECT_EQ(Feed(macros, {"a", "#else", "b", "#endif", "c"}).output, "c|");
}

TEST(MacroDefsTest, NestingDeeperThanTheLevelStackIsAnError)
{
    for (const char* condition : {"#if 1", "#if 0", "#ifdef X"}) {
        CMacroDefs macros;
        // Up to kLevels-1 open blocks are allowed, whether their conditions are true or false.
        std::vector<std::string> lines(CMacroDefs::kLevels - 1, condition);
        EXPECT_EQ(Feed(macros, lines).error, 0) << condition;
        const Fed deeper = Feed(macros, {condition});
        // The refused open leaves the stack as it was, which the closes below prove.
        EXPECT_EQ(deeper.error, CMacroDefs::errNestingTooDeep) << condition;
        // The stack is intact: every open block still closes.
        const Fed close = Feed(macros, std::vector<std::string>(CMacroDefs::kLevels - 1, "#endif"));
        EXPECT_EQ(close.error, 0) << condition;
        // Exactly kLevels-1 blocks were open, so one more #endif has nothing to match.
        EXPECT_EQ(Feed(macros, {"#endif"}).error, CMacroDefs::errEndifWithoutIf) << condition;
    }
}

namespace {

// Answers REG(n) with n*10 for a number n, and the bare name LIMIT with 25.
class RegisterFunctions : public CExSolverCallBack {
public:
    int SolveExternalFunction(CString name, CString argument, double& value) override
    {
        // Only REG with an all-digit argument is solved, as that number times 10; anything else is
        // unknown.
        if (name != "REG" || argument.SpanIncluding("0123456789") != argument)
            return answerUnknown;
        value = std::atof(argument) * 10;
        return answerSolved;
    }
    int SolveExternalFunction(CString name, double& value) override
    {
        if (name == "REG")
            return answerTakesArgument;
        if (name == "LIMIT") {
            value = 25;
            return answerSolved;
        }
        return answerUnknown;
    }
};

}  // namespace

TEST(MacroDefsTest, ConditionsReachTheSolverCallback)
{
    RegisterFunctions functions;
    CMacroDefs macros;
    macros.SetSolverCB(&functions);
    // REG's argument is not substituted: N stays N inside it.
    const Fed fed = Feed(macros, {"#define N 3", "#if REG(2) < LIMIT && N == 3", "low", "#endif", "#if REG(N)",
                                  "never", "#endif"});
    EXPECT_EQ(fed.output, "low|");
    EXPECT_EQ(fed.failedLine, 5);
    EXPECT_EQ(fed.error, CMacroDefs::errInvalidFunction);
}

TEST(MacroDefsTest, CommentTokenAndMacroList)
{
    CMacroDefs macros;
    // With the comment token set to ', only lines starting with it are dropped, and ; becomes
    // ordinary text.
    macros.SetCommentToken('\'');
    const Fed fed = Feed(macros, {"' comment", "; not a comment now", "#define MAX(a, b) a>b", "#define ONE 1",
                                  "#define FLAG"});
    EXPECT_EQ(fed.output, "; not a comment now|");
    CMapStringToString list;
    // The list keys parameterised macros by the name with its parameters as written, and a macro
    // without a body maps to an empty string.
    EXPECT_EQ(macros.GetMacroList(list), 3);
    CString rest;
    ASSERT_TRUE(list.Lookup("MAX(a, b)", rest));
    EXPECT_EQ(rest, "a>b");
    ASSERT_TRUE(list.Lookup("ONE", rest));
    EXPECT_EQ(rest, "1");
    ASSERT_TRUE(list.Lookup("FLAG", rest));
    EXPECT_EQ(rest, "");
}

TEST(MacroDefsTest, ChildSharesTheDatabaseButNotTheBlocks)
{
    CMacroDefs parent;
    parent.SetCommentToken('!');
    ASSERT_EQ(Feed(parent, {"#if 0"}).error, 0);
    {
        // The child shares the parent's definitions and comment token but keeps its own open
        // blocks, so the parent's #if 0 does not hide the child's text. The child is destroyed
        // before the parent is checked.
        CMacroDefs child(&parent);
        EXPECT_EQ(Feed(child, {"#define SHARED 1", "! comment", "text"}).output, "text|");
    }
    EXPECT_EQ(Substitution(parent, "SHARED"), "1");
    // The parent's #if 0 is still open after the child is gone.
    EXPECT_TRUE(parent.TextBlocked());
}

TEST(MacroDefsTest, DatabaseArchivesAndReadsBack)
{
    TempDir dir;
    const std::string path = dir.File("macros.bin");
    CMacroDefs source;
    source.SetCommentToken('%');
    // B is stored as 1+1, since A was replaced when B was defined.
    ASSERT_EQ(Feed(source, {"#define A 1", "#define B A+1", "#define MAX(a,b) a>b", "#define FLAG"}).error, 0);
    {
        CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&file, CArchive::store);
        source.Serialize(ar);
        // The archive is closed before its file so its buffered bytes reach the file.
        ar.Close();
        file.Close();
    }
    CMacroDefs loaded;
    // Loading replaces the target's A and keeps KEEP, which the archive does not hold.
    ASSERT_TRUE(loaded.AddMacro("A", "old"));
    ASSERT_TRUE(loaded.AddMacro("KEEP", "k"));
    {
        CFile file(path.c_str(), CFile::modeRead);
        CArchive ar(&file, CArchive::load);
        loaded.Serialize(ar);
    }
    // The five entries are the four archived names plus KEEP, and the archived % comment token is
    // loaded too.
    EXPECT_EQ(Feed(loaded, {"% comment", "B MAX(3,4) FLAG. KEEP A"}).output, "1+1 3>4 . k 1|");
    CMapStringToString list;
    EXPECT_EQ(loaded.GetMacroList(list), 5);

    // The layout: the count, then each name and its object, the class named once.
    const std::string bytes = dir.Read("macros.bin");
    // Fixed bytes are checked at the start and a tag is searched for further in; the last byte is
    // the comment token.
    ASSERT_GE(bytes.size(), 30u);
    EXPECT_EQ(bytes.substr(0, 2), std::string("\x04\x00", 2));
    EXPECT_EQ(bytes.substr(2, 2), std::string("\x01" "A", 2));
    EXPECT_EQ(bytes.substr(4, 6), std::string("\xFF\xFF\x02\x00\x0E\x00", 6));
    EXPECT_EQ(bytes.substr(10, 14), "CMacroDefEntry");
    EXPECT_NE(bytes.find(std::string("\x01\x80", 2)), std::string::npos);
    EXPECT_EQ(bytes.back(), '%');
}

TEST(MacroDefsTest, MalformedArchiveThrowsAndChangesNothing)
{
    TempDir dir;
    CMacroDefs source;
    ASSERT_EQ(Feed(source, {"#define A 1", "#define B 2"}).error, 0);
    {
        CFile file(dir.File("good.bin").c_str(), CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&file, CArchive::store);
        source.Serialize(ar);
    }
    const std::string good = dir.Read("good.bin");
    std::string wrongClass = good;
    wrongClass.replace(wrongClass.find("CMacroDefEntry"), 14, "CSomethingElse");
    std::string badTag = good;
    // Only the byte after the tag's first byte is changed.
    badTag[badTag.find(std::string("\x01\x80", 2)) + 1] = 0x7F;
    // The first entry's kind: the int right after the class name, which stays whole.
    const size_t kindAt = good.find("CMacroDefEntry") + 14;
    std::string badKind = good;
    ASSERT_EQ(good.substr(kindAt, 4), std::string("\x02\x00\x00\x00", 4)) << "a name with a value";
    badKind[kindAt] = 9;
    // The six damaged inputs are: cut by one byte, cut to 12 bytes, a different class name, a
    // changed tag, an unknown kind, and a lone byte.
    const std::string broken[] = {good.substr(0, good.size() - 1), good.substr(0, 12), wrongClass, badTag, badKind,
                                  std::string("\x05", 1)};
    for (const std::string& bytes : broken) {
        dir.Write("bad.bin", bytes);
        CMacroDefs target;
        ASSERT_TRUE(target.AddMacro("A", "mine"));
        CFile file(dir.File("bad.bin").c_str(), CFile::modeRead);
        CArchive ar(&file, CArchive::load);
        EXPECT_THROW(target.Serialize(ar), CArchiveException) << bytes.size();
        // Each failed load leaves the target as it was: A keeps its own value and the archived B
        // is not added.
        EXPECT_EQ(Substitution(target, "A"), "mine");
        EXPECT_EQ(Substitution(target, "B"), "<undefined>");
    }
}

TEST(MacroDefsTest, CopyTakesDefinitionsAndCommentToken)
{
    CMacroDefs source;
    source.SetCommentToken('#');
    ASSERT_TRUE(source.AddMacro("A", "1"));
    ASSERT_TRUE(source.AddMacro("MAX(a,b)", "a>b"));
    CMacroDefs target;
    ASSERT_TRUE(target.AddMacro("A", "other"));
    // Copy replaces A in the target and brings over the comment token.
    ASSERT_TRUE(target.Copy(source));
    // Resetting the source afterwards leaves the target's definitions in place.
    source.ResetDatabase();
    EXPECT_EQ(Substitution(target, "A"), "1");
    // "#define X" is now dropped as a comment, so only MAX's text comes out.
    EXPECT_EQ(Feed(target, {"#define X", "MAX(1,2)"}).output, "1>2|") << "# is now the comment token";
}
