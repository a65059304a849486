/*
 * Exercises CExSolver, which evaluates one expression text to a double using arithmetic, unary,
 * 32-bit hexadecimal and bitwise operators, comparisons and logic, and resolves names through a
 * CExSolverCallBack. Most tests go through ExpectCases, which checks either the value or the error
 * code for each case. ExpectCases gives each case a fresh solver, so no state from one text
 * reaches the next. A failing Solve must return 0, set GetError and leave the caller's result
 * variable untouched. TestFunctions acts as the callback and records every call that carries an
 * argument, so a test can check which text the solver hands over.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "pragmix/Pragmix.h"

namespace {

// Functions for the tests: F takes an argument (its value is the argument's
// length), PI is a bare name, BAD fails, the rest is unknown.
class TestFunctions : public CExSolverCallBack {
public:
    // Records each call as name(argument) before answering. Only F is solved, with the argument's
    // length, so F(1+(2)) gives 5. Every other name gets 3, which the G(1) case expects to surface
    // as errFunction.
    int SolveExternalFunction(CString name, CString argument, double& value) override
    {
        calls.push_back(std::string(name) + "(" + std::string(argument) + ")");
        if (name == "F") {
            value = argument.GetLength();
            return answerSolved;
        }
        return 3;
    }
    // Answers names met without an argument. F and G must be followed by a parenthesised argument,
    // PI and drv:Gain resolve to 3.5, and BAD gets 7, which is expected to surface as errFunction.
    // Anything else is unknown.
    int SolveExternalFunction(CString name, double& value) override
    {
        if (name == "F" || name == "G")
            return answerTakesArgument;
        if (name == "PI" || name == "drv:Gain") {
            value = 3.5;
            return answerSolved;
        }
        if (name == "BAD")
            return 7;
        return answerUnknown;
    }
    std::vector<std::string> calls;
};

struct Case {
    const char* text;
    double value;  // used when error is 0
    // 0 means success; otherwise it is the CExSolver code that GetError must report.
    int error;
};

void ExpectCases(const std::vector<Case>& cases, CExSolverCallBack* callback)
{
    for (const Case& c : cases) {
        CExSolver solver;
        // The sentinel shows whether Solve wrote the result; a failed solve must leave it at
        // -12345.
        double result = -12345.0;
        // Solve returns 1 on success and 0 on failure, with the reason in GetError.
        const int ok = solver.Solve(c.text, result, callback);
        if (c.error == 0) {
            EXPECT_EQ(ok, 1) << c.text << " error " << solver.GetError();
            EXPECT_EQ(result, c.value) << c.text;
        } else {
            EXPECT_EQ(ok, 0) << c.text << " gave " << result;
            EXPECT_EQ(solver.GetError(), c.error) << c.text;
            EXPECT_EQ(result, -12345.0) << c.text << ": a failure leaves the result alone";
        }
    }
}

}  // namespace

TEST(ExSolverTest, ArithmeticPrecedenceAndAssociativity)
{
    // "1-2-3" giving -4 and "8/2/2" giving 2 prove left associativity: (1-2)-3 and (8/2)/2.
    ExpectCases({
                    {"1+2*3", 7, 0},
                    {"1-2*3+4", -1, 0},
                    {"1-2-3", -4, 0},
                    {"8/2/2", 2, 0},
                    {"2*(3+4)", 14, 0},
                    {"((2))", 2, 0},
                    {"  1 +\t2 ", 3, 0},
                    {"49/49", 1, 0},
                    {"1/4", 0.25, 0},
                    {"7-2-1", 4, 0},
                    {"1.5e3", 1500, 0},
                    {"1e3", 1000, 0},
                    {".5+.25", 0.75, 0},
                    {"+5", 5, 0},
                },
                nullptr);
}

TEST(ExSolverTest, DecimalsReadAsStrtodReadsThem)
{
    // Short decimals are read without strtod; the value must be the same to
    // the last bit, on both sides of where that shortcut ends.
    const char* const texts[] = {"0.1",  "4.35",  "123.456", "0.000001234", "+2.5",   "1e22",
                                 "1e23", "7e-22", "7e-23",   "1.5e-3",      "0.3e-5", "9007199254740992",
                                 "9007199254740993", "123456789012345678", "12345678901234567890.5",
                                 "0.1234567890123456789", "00000000000000000000001.5"};
    for (const char* text : texts) {
        CExSolver solver;
        double result = 0.0;
        ASSERT_EQ(solver.Solve(text, result), 1) << text;
        // The comparison is exact, with no tolerance, so any rounding difference from strtod
        // fails.
        EXPECT_EQ(result, std::strtod(text, nullptr)) << text;
    }
}

TEST(ExSolverTest, UnaryForms)
{
    // "~0" is 4294967295, so ~ works on a 32-bit unsigned value, and "~-1" is 0 because -1 becomes
    // all 32 bits set. "-~0" and "~1+1" show that unary operators bind tighter than binary ones.
    ExpectCases({
                    {"2*-3", -6, 0},
                    {"-(2+3)", -5, 0},
                    {"1--2*3", 7, 0},
                    {"--4", 4, 0},
                    {"!0", 1, 0},
                    {"!5", 0, 0},
                    {"!!7", 1, 0},
                    {"~0", 4294967295.0, 0},
                    {"2*~1", 2 * 4294967294.0, 0},
                    {"~1+1", 4294967295.0, 0},
                    {"!0*5", 5, 0},
                    {"-~0", -4294967295.0, 0},
                    {"~-1", 0, 0},
                    {"!-1", 0, 0},
                },
                nullptr);
}

TEST(ExSolverTest, HexadecimalBitwiseAndShiftOn32Bits)
{
    // "1<<33" is 2, so the shift count wraps at 32. "$80000000<<1" is 0 and "-1>>28" is 15, so
    // bits past 32 are lost and right shifts fill with zeros. "5.9&7" is 5 because fractions are
    // cut before bitwise work, and the nine-digit "$123456789" yields 4294967295.
    ExpectCases({
                    {"$FF", 255, 0},
                    {"$ff+1", 256, 0},
                    {"$", 0, 0},
                    {"$123456789", 4294967295.0, 0},
                    {"-1&255", 255, 0},
                    {"$F0|$0F", 255, 0},
                    {"$FF&$0F", 15, 0},
                    {"1<<4", 16, 0},
                    {"1<<33", 2, 0},
                    {"1<<31", 2147483648.0, 0},
                    {"$80000000<<1", 0, 0},
                    {"256>>4", 16, 0},
                    {"-1>>28", 15, 0},
                    {"5.9&7", 5, 0},
                    {"1e300&1", 0, 0},
                },
                nullptr);
}

TEST(ExSolverTest, ComparisonsAndLogic)
{
    // "1||0&&0" is 1, which fits && binding tighter than ||: 1||(0&&0).
    ExpectCases({
                    {"3>=3", 1, 0}, {"3>3", 0, 0},   {"2<3", 1, 0},     {"3<=2", 0, 0},
                    {"2==2", 1, 0}, {"2!=2", 0, 0},  {"1&&0", 0, 0},    {"2&&3", 1, 0},
                    {"0||0", 0, 0}, {"0||4", 1, 0},  {"1+1==2", 1, 0},  {"1||0&&0", 1, 0},
                    {"1==1&&2>1", 1, 0},
                },
                nullptr);
}

TEST(ExSolverTest, DeepAndLongTextsOutgrowTheRoomKeptInTheSolver)
{
    std::string parens;  // 300 levels of parentheses
    for (int i = 0; i < 300; ++i)
        parens += "(";
    parens += "2";
    for (int i = 0; i < 300; ++i)
        parens += ")";
    // Each round wraps the previous value v as 1+2*v. Starting at 1 this gives 3, 7, 15 and so on,
    // so after 100 rounds the value is 2^101-1, which chainValue recomputes the same way.
    std::string chain = "1";  // 1+2*(1+2*(... : 200 operators and numbers waiting
    for (int i = 0; i < 100; ++i)
        chain += "+2*(1";
    chain += std::string(100, ')');
    std::string spaced;  // longer than the room for the text without its blanks
    for (int i = 0; i < 400; ++i)
        spaced += i ? " + 1" : "1";
    double chainValue = 1;
    for (int i = 0; i < 100; ++i)
        chainValue = 1 + 2 * chainValue;
    ExpectCases({{parens.c_str(), 2, 0}, {chain.c_str(), chainValue, 0}, {spaced.c_str(), 400, 0}}, nullptr);

    // A NUL inside a text is no operator: the reading stops there.
    CExSolver solver;
    double result = 0;
    // The explicit length 4 keeps the NUL, the blank and the 2 after it inside the CString.
    EXPECT_EQ(solver.Solve(CString(std::string("1\0 2", 4)), result, nullptr), 0);
    EXPECT_EQ(solver.GetError(), CExSolver::errOperator);
}

TEST(ExSolverTest, DivisionByZeroGivesInfinityNotAnError)
{
    CExSolver solver;
    double result = 0;
    // Division follows IEEE rules: 1/0 is infinity and 0/0 is NaN, and both count as success.
    ASSERT_TRUE(solver.Solve("1/0", result, nullptr));
    EXPECT_TRUE(std::isinf(result));
    // A second solver keeps the NaN case independent of state left by the first solve.
    CExSolver other;
    ASSERT_TRUE(other.Solve("0/0", result, nullptr));
    EXPECT_TRUE(std::isnan(result));
}

TEST(ExSolverTest, MalformedExpressionsAreErrors)
{
    // Without a callback any name is a syntax error, including nan and inf, which strtod would
    // read. "0x10" fails on x as an operator after 0, and "(1)(2)" fails on the missing operator
    // between the groups.
    ExpectCases({
                    {"", 0, CExSolver::errEmpty},
                    {"  \t ", 0, CExSolver::errEmpty},
                    {"1e999", 0, CExSolver::errNumeric},
                    {"5#2", 0, CExSolver::errOperator},
                    {"*2", 0, CExSolver::errSyntax},
                    {"1+", 0, CExSolver::errSyntax},
                    {"~", 0, CExSolver::errSyntax},
                    {"(1+2", 0, CExSolver::errSyntax},
                    {"1+2)", 0, CExSolver::errSyntax},
                    {"1+(2", 0, CExSolver::errSyntax},
                    {"()", 0, CExSolver::errSyntax},
                    {"(1)(2)", 0, CExSolver::errOperator},
                    {"1~2", 0, CExSolver::errSyntax},
                    {"1!2", 0, CExSolver::errSyntax},
                    {"x", 0, CExSolver::errSyntax},
                    {"nan", 0, CExSolver::errSyntax},
                    {"inf", 0, CExSolver::errSyntax},
                    {"0x10", 0, CExSolver::errOperator},
                },
                nullptr);
}

TEST(ExSolverTest, ExternalFunctionsAndNames)
{
    TestFunctions functions;
    // "F+1" fails with errOpenParen because F answered that it takes an argument; "F(1" lacks its
    // closing parenthesis.
    ExpectCases({
                    {"PI*2", 7, 0},
                    {"drv:Gain", 3.5, 0},
                    {"F(1+(2))", 5, 0},  // the value is the argument's length
                    {"F(1+(2))*2", 10, 0},
                    {"F 1", 0, CExSolver::errSyntax},  // blanks go first: the name is F1, unknown
                    {"F+1", 0, CExSolver::errOpenParen},
                    {"F(1", 0, CExSolver::errCloseParen},
                    {"BAD", 0, CExSolver::errFunction},
                    {"G(1)", 0, CExSolver::errFunction},
                    {"x", 0, CExSolver::errSyntax},
                    {"1e3", 1000, 0},
                },
                &functions);
}

TEST(ExSolverTest, FunctionGetsItsArgumentTextWithInnerParentheses)
{
    TestFunctions functions;
    CExSolver solver;
    double result = 0;
    // Blanks are removed before the argument is handed over while its inner parentheses stay, and
    // F is asked only once.
    ASSERT_TRUE(solver.Solve("F( 1 + (2) )", result, &functions));
    ASSERT_EQ(functions.calls.size(), 1u);
    EXPECT_EQ(functions.calls[0], "F(1+(2))");
}

TEST(ExSolverTest, ASolverCanBeUsedAgainAfterAFailure)
{
    CExSolver solver;
    double result = 0;
    // The failure sets an error; the next successful Solve must clear it back to errNone.
    EXPECT_FALSE(solver.Solve("1+(2", result, nullptr));
    ASSERT_TRUE(solver.Solve("5", result, nullptr));
    EXPECT_EQ(result, 5);
    EXPECT_EQ(solver.GetError(), CExSolver::errNone);
}
