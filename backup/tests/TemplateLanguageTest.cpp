// The template language run as reports against a drive whose registers sit in a map.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

#include "backup/AmpBackupToolComputations.h"
#include "backup/tests/BackupTestSupport.h"
#include "distribution/AmpResponseToGui.h"
#include "distribution/parameters/GlobalParameterTable.h"

namespace {

// Fixture for running template text against FakeDriveLink, which stands in for the drive through a
// CDistManager. The engine reaches the manager only through the global install in SetUp. The
// program folder is the test's temporary directory, so templates and the files they include are
// written there.
class TemplateLanguageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The manager is installed for the whole test and removed again in TearDown, so no later
        // test can reach this fixture's manager after it is gone.
        CDistManager::Install(&m_dist);
        // The drive's identity is what a run reads first. Its traffic (four sends, one of them the
        // write "MDI 0") shows up in the tests that count writes and sends.
        m_drive.SetIdentity();
        m_engine.SetPauses(0);
        // Given with a trailing slash, the temporary directory is the folder where the engine
        // looks for the template files that tests write there.
        m_host.m_programFolder = (m_home.path() + "/").c_str();
    }
    void TearDown() override { CDistManager::Install(nullptr); }

    // Runs the text as a quiet report and gives what it wrote, with LF line ends.
    std::string Report(const std::string& text, const std::string& name = "t.dat")
    {
        // The template is rewritten on each call. Several Report calls in one test can therefore
        // reuse "t.dat" with different text.
        m_home.Write(name, text);
        const std::string out = m_home.File("out.txt");
        // Both possible outputs are deleted first. Whichever file exists after the run can then
        // only be this run's, not one left by an earlier Report in the same test.
        remove(out.c_str());
        remove(m_home.File("out - CONTAINS ERRORS.txt").c_str());
        m_engine.SetTemplateFile(m_home.File(name).c_str());
        // A return of 1 means the operation was started. RunToEnd below then waits for it to
        // finish before the output is read.
        EXPECT_EQ(m_engine.StartOperation(1, 1, out.c_str(), "", 1), 1);
        EXPECT_TRUE(RunToEnd(m_engine));
        std::string written = ReadFileText(out);
        // A run whose output was not written as out.txt is read from the " - CONTAINS ERRORS" name
        // instead. That is how the expected texts with ";*** ERROR" lines are obtained.
        if (written == "<missing>")
            written = ReadFileText(m_home.File("out - CONTAINS ERRORS.txt"));
        // Only CR that sits right before LF is dropped, so "a\r\nb\r\n" becomes "a\nb\n" while a
        // lone "\r" is kept. The expected strings can therefore be written with plain "\n".
        std::string lf;
        for (size_t i = 0; i < written.size(); ++i) {
            if (!(written[i] == '\r' && i + 1 < written.size() && written[i + 1] == '\n'))
                lf += written[i];
        }
        return lf;
    }

    TempDir m_home;
    FakeDriveLink m_drive;
    CDistManager m_dist{&m_drive};
    FakeHost m_host;
    CAmpBackupTool m_engine{&m_host};
};

// One row of a table test: name labels the failure through SCOPED_TRACE, text is the template,
// expected is the report after the CRLF conversion.
struct Case {
    const char* name;
    const char* text;
    const char* expected;
};

}  // namespace

TEST_F(TemplateLanguageTest, LinesProduceTheirOutput)
{
    m_drive.Set("ABC", 0xFFFF, 2);
    m_drive.Set("TLP", 100);
    // ABC is stored as 0xFFFF in two bytes, so it reads -1 signed and 65535 after !UNSIGNED. In
    // the !ENDIF case, the false outer !IF skips the inner one, and the first !ENDIF ends the
    // whole skip, so only "b" is logged. A failed line is written as ";***" followed by its
    // message, and the run goes on to the next line.
    const Case cases[] = {
        {"comment cut before !LOG", "!LOG:a ; b\n; whole line\n   \nTLP ; only the command is sent\n", "a ; b\n"},
        {"comment before !LOG removes it", "; !LOG:hidden\nTLP ;!LOG:hidden\n", ""},
        {"field", "!LOG:TLP={TLP} twice={TLP*2} again {TLP}\n", "TLP=100 twice=200 again 100\n"},
        {"define with a field", "#define TWICE {TLP*2}\n!LOG:{TWICE+1}\n", "201\n"},
        {"conditional blocks", "#define A 1\n#ifdef A\n!LOG:yes\n#else\n!LOG:no\n#endif\n#ifndef A\n!LOG:hidden\n#endif\n",
         "yes\n"},
        {"preprocessor message and pragma", "#pragma anything\n!LOG:after\n", "after\n"},
        {"#error is a failed line", "#error boom here\n!LOG:goes on\n", ";***  boom here\ngoes on\n"},
        {"!ENDIF does not nest", "!IF (CS=99)\n!IF (CS=21)\n!LOG:a\n!ENDIF\n!LOG:b\n", "b\n"},
        {"preprocessor works inside a skipped block", "!IF (CS=99)\n#define SEEN 5\n!ENDIF\n!LOG:{SEEN}\n", "5\n"},
        {"digits 3", "!DIGITS: 3\n!LOG:{2.5}\n", "2.500\n"},
        {"digits -4", "!DIGITS:-4\n!LOG:{2.5} {1/3}\n", "2.5 0.3333\n"},
        {"signed by default", "!LOG:{ABC}\n", "-1\n"},
        {"unsigned", "!UNSIGNED\n!LOG:{ABC}\n!SIGNED\n!LOG:{ABC}\n", "65535\n-1\n"},
        {"signed with a comment", "!UNSIGNED ; read raw\n!SIGNED ; back\n!LOG:{ABC}\n", "-1\n"},
        {"signed with text is unknown", "!SIGNEDX\n", ";*** ERROR in line 1 of template file \"t.dat\": Unknown command or syntax error.\n"},
        {"unknown directive", "!FOO\n", ";*** ERROR in line 1 of template file \"t.dat\": Unknown command or syntax error.\n"},
        {"error of an earlier backup", "!LOG:x *** ERROR y\n",
         ";*** ERROR in line 1 of template file \"t.dat\": Encountered error from previous backup.\n"},
        {"missing brace", "!LOG:{1+2\n", ";*** ERROR in line 1 of template file \"t.dat\": Syntax error - Missing '}'.\n"},
        {"numeric error", "!LOG:{1e999}\n", ";*** ERROR in line 1 of template file \"t.dat\": Numeric error.\n"},
        {"unknown register", "!LOG:{XYZ}\n", ";*** ERROR in line 1 of template file \"t.dat\": Invalid command \"XYZ\".\n"},
        {"unknown name", "!LOG:{2 * FOO_BAR}\n",
         ";*** ERROR in line 1 of template file \"t.dat\": Unknown name \"FOO_BAR\" in expression.\n"},
        {"empty line after preprocessing", "#define E\nE\n!LOG:x\n", "\nx\n"},
        {"no external processor", "!EXTPROC:row 1\n", ";***  No external line processor\n"},
    };
    for (const Case& c : cases) {
        // Names the case in any failure message, since all the cases share one loop and one
        // fixture.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Report(c.text), c.expected);
    }
}

TEST_F(TemplateLanguageTest, IfConditionsCompareWithTheDrive)
{
    // Firmware 115 is compared as 1.15, configuration as 21 and part number as 10-123, as the
    // cases below show.
    m_drive.SetIdentity(115, 21, 123, 10);
    struct IfCase {
        const char* condition;
        int wellFormed;
        int result;
    };
    const IfCase cases[] = {
        {"(FW=1.15)", 1, 1},   // cut, 1.15 * 100 would be 114
        {"(FW>=1.16)", 1, 0},  {"(fw < 2)", 1, 1},   {"(FW!=1.15)", 1, 0}, {"(FW<=1.15)", 1, 1},
        {"(PN=10-123)", 1, 1}, {"(PN>10-122)", 1, 1}, {"(PN=100123)", 0, 0}, {"(CS=21)", 1, 1},
        {"(CS>21)", 1, 0},     {"  (CS = 21)  ", 1, 1},
        {"CS=21", 0, 0},       {"()", 0, 0},          {"(=21)", 0, 0},       {"(CS=", 0, 0},
        {"(CS 21)", 0, 0},     {"(XX=1)", 0, 0},      {"", 0, 0},            {"(", 0, 0},
    };
    for (const IfCase& c : cases) {
        SCOPED_TRACE(c.condition);
        int result = -1;
        // The return tells whether the condition was well formed. The result is checked only then,
        // because a malformed condition leaves it with no meaning to compare.
        EXPECT_EQ(m_engine.EvaluateIfCondition(c.condition, result), c.wellFormed);
        if (c.wellFormed) {
            EXPECT_EQ(result, c.result);
        }
    }
    EXPECT_EQ(Report("!IF (PN=10-123\n!LOG:kept\n!IF FW=1\n"),
              "kept\n;*** ERROR in line 3 of template file \"t.dat\": Invalid !IF expression.\n");
}

TEST_F(TemplateLanguageTest, FieldsNeverWriteToTheDrive)
{
    m_drive.Set("ACC", 7);
    // ACC2 is not a register the fake knows, XYZ is not a command, and ACC holds 7. The output
    // shows each line's fate in order.
    const std::string out = Report("!LOG:{ACC2}\n!LOG:{ACC}\n!LOG:{XYZ}\n");
    // A failed read tells its own error, which marks the line; the expression is not blamed besides.
    EXPECT_EQ(out, ";*** ERROR in line 1 of template file \"t.dat\": Unknown name \"ACC2\" in expression.\n7\n"
                   ";*** ERROR in line 3 of template file \"t.dat\": Invalid command \"XYZ\".\n");
    // The log has a header naming the report template and uses CRLF line ends, unlike the
    // converted report text.
    EXPECT_EQ(m_engine.GetErrorLog(), "Error log for report template file \"t.dat\":\r\n\r\n"
                                      "ERROR in line 1 of template file \"t.dat\": Unknown name \"ACC2\" in expression.\r\n"
                                      "ERROR in line 3 of template file \"t.dat\": Invalid command \"XYZ\".\r\n");
    // The identity's "MDI 0" is the only write.
    EXPECT_EQ(m_drive.Writes(), std::vector<CString>{"MDI 0"});
    // Reading ACC through a field leaves the stored 7 untouched.
    EXPECT_EQ(m_drive.Get("ACC"), 7);
}

TEST_F(TemplateLanguageTest, OverlongLineIsOneFailedLineAndNothingIsSent)
{
    m_drive.Set("ACC", 7);
    // "!LOG:" (5 characters) plus 995 x's gives 1000 characters, one over the 999 the error names.
    std::string text = "!LOG:" + std::string(995, 'x') + "\nACC 5\n";
    // Taken before Report, so the difference below includes the identity exchange as well as the
    // template's own sends.
    const size_t sentBefore = m_drive.SentCount();
    const std::string out = Report(text);
    EXPECT_EQ(out, ";*** ERROR in line 1 of template file \"t.dat\": Line longer than 999 characters.\n");
    EXPECT_EQ(m_drive.Writes(), (std::vector<CString>{"MDI 0", "ACC 5"}));
    EXPECT_EQ(m_drive.SentCount() - sentBefore, 4u + 1u + 1u);  // the identity (MDI 0 MDL is two), then ACC 5
}

TEST_F(TemplateLanguageTest, ElifWithAFieldDecidesItsBranch)
{
    m_drive.Set("TLP", 3);
    // With TLP at 3, #if 0 falls through to the #elif field test, which picks "b". In the second
    // template #if 1 is taken, so the #elif is never decided and only "a" appears.
    EXPECT_EQ(Report("#if 0\n!LOG:a\n#elif {TLP} == 3\n!LOG:b\n#else\n!LOG:c\n#endif\n"), "b\n");
    EXPECT_EQ(Report("#if 1\n!LOG:a\n#elif {TLP} == 3\n!LOG:b\n#endif\n"), "a\n");
}

// What an expansion logs on the way is taken back where it must not count: an
// expansion a window asks for, a line of a block not taken. The run's own
// errors before it stay.
TEST_F(TemplateLanguageTest, ExpansionsThatDoNotCountLeaveTheLogAsItWas)
{
    Report("!BAD\n#if 0\n#if {FOO_BAR} == 1\n#endif\n#endif\n");
    const std::string log = m_engine.GetErrorLog().GetString();
    EXPECT_NE(log.find("line 1 of template file"), std::string::npos) << log;
    EXPECT_EQ(log.find("FOO_BAR"), std::string::npos) << log;
    CString out;
    // The last two arguments are 0 and 1 here. An unknown name makes the expansion return 0, yet
    // the log must stay as captured above.
    EXPECT_EQ(m_engine.ExpandText("{FOO_BAR}", out, 0, 1), 0);
    EXPECT_EQ(std::string(m_engine.GetErrorLog().GetString()), log);
}

TEST_F(TemplateLanguageTest, IncludedTemplateErrorsNameThatFile)
{
    m_home.Write("inc.dat", "!LOG:in include\n!BAD\n");
    const std::string out = Report("!LOG:main\n#include \"inc.dat\"\n!LOG:after\n#include \"gone.dat\"\n!BAD\n");
    EXPECT_EQ(out,
              "main\nin include\n;*** ERROR in line 2 of template file \"inc.dat\": Unknown command or syntax error.\n"
              "after\n;*** ERROR in line 4 of template file \"t.dat\": Could not open template file \"gone.dat\".\n"
              ";*** ERROR in line 5 of template file \"t.dat\": Unknown command or syntax error.\n");
}

TEST_F(TemplateLanguageTest, DirectivesWithoutTheirComputationsFail)
{
    const std::string out = Report(
        "!SOLVEFILTER: 1, 2, 3, 4, 5, 6, {1000*2}, 1\n!LOG:#FILTERTYPE #FILTERTYPENUM {FILTERARG1}\n"
        "!CALCCURRLOOPBW: 1.5, 2, 3, 4, 5, 6\n!LOG:{CURRLOOPBW}\n"
        "!SOLVEFILTER: 1, 2\n");
    // With no computations, the filter macros read "Invalid filter coefficients", 0 and 0, and
    // CURRLOOPBW reads 0, while the errors go to the log.
    EXPECT_EQ(out, "#Invalid filter coefficients #0 0\n0\n");
    const std::string log = m_engine.GetErrorLog().GetString();
    EXPECT_NE(log.find("line 1 of template file \"t.dat\": Could not calculate filter arguments."), std::string::npos)
        << log;
    EXPECT_NE(log.find("line 3 of template file \"t.dat\": Could not calculate current loop bandwidth."),
              std::string::npos);
    // The parser's own text follows the colon after one blank, as every other error text does.
    const size_t parse = log.find("line 5 of template file \"t.dat\": ");
    ASSERT_NE(parse, std::string::npos) << log;
    // The character right after ": " must not be a second blank.
    EXPECT_NE(log[parse + std::string("line 5 of template file \"t.dat\": ").size()], ' ') << log;
    // Before the first !SOLVEFILTER the two names are plain text and are logged as written. After
    // it, they are replaced even without computations.
    EXPECT_EQ(Report("!LOG:FILTERTYPE/FILTERTYPENUM\n!SOLVEFILTER: 1,2,3,4,5,6,2000,1\n!LOG:FILTERTYPE/FILTERTYPENUM\n"),
              "FILTERTYPE/FILTERTYPENUM\nInvalid filter coefficients/0\n");
}

namespace {

// The computations as the I/O, tuning and filter subsystems will give them.
class StandInComputations : public CAmpBackupToolComputations {
public:
    // Records the variant and marks the side as receiving. A real query for TLP then goes out
    // through the receiver, so its answer arrives through the distribution manager like a real I/O
    // reply.
    bool StartIoDefinitions(int side, int drive, int variant, CDistMngrResponseReceiver& receiver) override
    {
        m_variant = variant;
        m_receiving[side] = true;
        // The pin assignments come back through the engine's response list.
        return receiver.SendQuery(static_cast<BYTE>(drive), static_cast<WORD>(MnemonicToCode("TLP")), 0,
                                  kQryOneShot | kQryDefault) >= 0;
    }
    bool IsIoReceiving(int side) override { return m_receiving[side]; }
    int HandleIoResponse(int side, const CAmpResponseToGui&) override
    {
        // The answer ends the receiving state the engine polls through IsIoReceiving. The value 2
        // is simply passed back.
        m_receiving[side] = false;
        return 2;
    }
    CString BuildIoFunctionList(int side) override { return side == kInputs ? "    IN1 --> Enable" : "    OUT1 --> Fault"; }
    double CalcCurrentLoopBandwidth(int masterGain, int resistance, int inductance, int proportionalGain, int busVolts,
                                    double currentGain) override
    {
        // Each argument gets its own decimal place. For "!CALCCURRLOOPBW: 0.5, 1, 2, 3, 4, 5" the
        // result 52341.5 shows that 1 became masterGain, 4 resistance, 3 inductance, 2
        // proportionalGain, 5 busVolts and 0.5 currentGain.
        return masterGain + resistance * 10 + inductance * 100 + proportionalGain * 1000 + busVolts * 10000 +
               currentGain;
    }
    bool GetDriveFilterType(int, int filter, int& type) override
    {
        // Lets the test check which filter number the directive asked about.
        m_filterAsked = filter;
        type = 3;
        return true;
    }
    bool CalcFilterArgsFromCoefficients(int type, const int coefficients[6], int guess, double fs,
                                        FilterSolution& out) override
    {
        out.type = type;
        // With TLP 4 as the first coefficient and 6 as the last, args[0] is 10. args[1] echoes the
        // sample rate and args[3] is fixed at 0.25, so every printed field can be traced back to
        // where it came from.
        out.args[0] = coefficients[0] + coefficients[5];
        out.args[1] = fs;
        out.args[2] = guess;
        out.args[3] = 0.25;
        return true;
    }
    CString GetFilterTypeCode(int type) override { return type == 3 ? "LOWPASS" : "?"; }

    // Indexed by side, with kInputs as one of the two indexes. A flag set by StartIoDefinitions
    // stays true until HandleIoResponse clears it.
    bool m_receiving[2] = {false, false};
    int m_variant = -1;
    int m_filterAsked = -1;
};

}  // namespace

TEST_F(TemplateLanguageTest, DirectivesCallTheirComputations)
{
    StandInComputations computations;
    m_engine.SetComputations(&computations);
    // The fake answers submitted jobs and the manager is started. Both are needed for the I/O
    // query to come back to the engine.
    m_drive.m_answerJobs = true;
    ASSERT_TRUE(m_dist.Start());
    m_drive.Set("TLP", 4);
    const std::string out = Report(
        "!SOLVEFILTER: {TLP}, 2, 3, 4, 5, 6, 2000.5, 2\n!DIGITS:2\n!LOG:FILTERTYPE FILTERTYPENUM {FILTERARG1} "
        "{FILTERARG2} {FILTERARG3} {FILTERARG4}\n"
        "!CALCCURRLOOPBW: 0.5, 1, 2, 3, 4, 5\n!LOG:{CURRLOOPBW}\n"
        "!BUILDTAVROIOLIST\n!LOG:TAVROINPUTDEFS|TAVROOUTPUTDEFS\n");
    // The third filter argument prints 0.00, so the guess that reached
    // CalcFilterArgsFromCoefficients was 0. The I/O lists are trimmed of their leading blanks.
    EXPECT_EQ(out, "LOWPASS 3 10.00 2000.50 0.00 0.25\n52341.50\nIN1 --> Enable|OUT1 --> Fault\n");
    EXPECT_EQ(computations.m_filterAsked, 1);
    m_dist.Stop();
}

TEST_F(TemplateLanguageTest, IoListsFailWithoutTheirDefinitions)
{
    // Without computations, each list macro becomes an "ERROR:" text in the output, not a ";***"
    // failed line.
    EXPECT_EQ(Report("!BUILDTAVROIOLIST\n!LOG:TAVROINPUTDEFS\n!LOG:TAVROOUTPUTDEFS\n"),
              "ERROR: Could not build input list\nERROR: Could not build output list\n");
}

namespace {

class Processor : public CAmpBackupToolExtProcessorCB {
public:
    // Every line is recorded, even a refused one. A line containing "bad" is refused with an error
    // text of its own.
    int ProcessExtLine(const char* text) override
    {
        m_lines.push_back(text);
        if (CString(text).Find("bad") >= 0) {
            SetErrorString("row refused");
            return 0;
        }
        return 1;
    }
    void OnErrorLine(const char* text) override { m_errors.push_back(text); }
    void OnOperationComplete(int success, const char* text) override
    {
        m_completed = success;
        m_completion = text;
    }
    void OnProgress(double percent) override { m_lastPercent = percent; }
    int SendCommand(const CAmpQryCmdFromGui& query, CAmpResponseToGui& response) override
    {
        // Only KNW gets an answer; any other code returns 0 as unanswered.
        if (CodeToMnemonic(query.m_code) != "KNW")
            return 0;
        // The query's message fields are copied into the response first, so the answer carries the
        // asked address and code. Then the value 0xFFFE is set in two bytes.
        static_cast<CAmpMsg&>(response) = query;
        response.SetValue(0xFFFE, 2);
        return 1;
    }
    int GetNamedValue(const char* name, double& value) override
    {
        if (CString(name) != "ROWVALUE")
            return 0;
        value = 4.25;
        return 1;
    }

    std::vector<CString> m_lines, m_errors;
    int m_completed = -1;
    CString m_completion;
    double m_lastPercent = -1;
};

}  // namespace

TEST_F(TemplateLanguageTest, ExternalProcessorTakesItsLinesAndAnswersExpansions)
{
    Processor processor;
    m_engine.SetExtProcessor(&processor);
    // The refused row becomes a ";***" line with the processor's text, yet the run goes on and
    // logs "x".
    EXPECT_EQ(Report("!EXTPROC:row 1\n!EXTPROC:bad row\n!LOG:x\n"), ";*** row refused\nx\n");
    EXPECT_EQ(processor.m_lines, (std::vector<CString>{"row 1", "bad row"}));
    EXPECT_EQ(processor.m_completed, 1);  // not counted as an error
    EXPECT_EQ(processor.m_completion, "Report successfully created.");

    CString out;
    // In ExpandText, the third argument is the number of decimals and the fourth chooses signed
    // reading. With 2 and 1, KNW's 0xFFFE reads as -2.00 and ROWVALUE comes from GetNamedValue.
    EXPECT_EQ(m_engine.ExpandText("{KNW} {ROWVALUE}", out, 2, 1), 1);
    EXPECT_EQ(out, "-2.00 4.25");
    // With 0 decimals and unsigned reading, the same 0xFFFE reads 65534.
    EXPECT_EQ(m_engine.ExpandText("{KNW}", out, 0, 0), 1);
    EXPECT_EQ(out, "65534");
    m_engine.SetMacro("_X", "2.500000");
    // The macro's 2.5 doubled, with one decimal, gives "5.0".
    EXPECT_EQ(m_engine.ExpandText("{_X*2}", out, 1, 1), 1);
    EXPECT_EQ(out, "5.0");
    // Nothing but the processor answers an expansion: the drive is never asked.
    const size_t sent = m_drive.SentCount();
    EXPECT_EQ(m_engine.ExpandText("{TLP}", out, 0, 1), 0);
    EXPECT_EQ(m_drive.SentCount(), sent);
}

TEST_F(TemplateLanguageTest, ConversionParameterWaitEndsAtCancelAndExpandTextNeverWaits)
{
    // The table's drive is never answered. Any value the engine wants from it can only come at the
    // end of its wait.
    CGlobalParameterTable table;  // its queries are never answered here
    table.SetDistManager(&m_dist);
    table.AddDrive(1);
    m_host.m_parameters = &table;
    CString out;
    const auto before = std::chrono::steady_clock::now();
    // An expansion from outside a run must return at once, well under the run's 5 s parameter
    // wait.
    EXPECT_EQ(m_engine.ExpandText("{GPD_VER}", out, 0, 1), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));

    // Cancel is pressed once the run has asked for the table on line 2, so it is in the wait
    // (a cancel seen before that line would end the run before the wait).
    m_drive.Set("ACC", 7);
    m_home.Write("p.dat", "@1:ACC 9\n!LOG:{GPD_VER}\n");
    m_engine.SetTemplateFile(m_home.File("p.dat").c_str());
    const int asked = m_host.m_parameterTableAsked;
    ASSERT_EQ(m_engine.StartOperation(1, 1, m_home.File("p.txt").c_str(), "", 0), 1);
    ASSERT_TRUE(WaitFor([&] { return m_drive.Get("ACC") == 9 && m_host.m_parameterTableAsked > asked; },
                        std::chrono::seconds(4)));
    m_host.m_cancelPressed = 1;
    // The 4 s bound is under the 5 s parameter deadline, so finishing in time shows that cancel,
    // not the deadline, ended the wait.
    ASSERT_TRUE(RunToEnd(m_engine, std::chrono::seconds(4)));  // well before the 5 s bound
    EXPECT_GE(m_engine.GetErrorLog().Find(
                  "ERROR in line 2 of template file \"p.dat\": No value for conversion parameter GPD_VER."),
              0)
        << m_engine.GetErrorLog().GetString();
    EXPECT_EQ(m_host.m_boxes.back(), "Report cancelled.");
    // Detached before the table on this frame is destroyed, so the host no longer points at it.
    m_host.m_parameters = nullptr;
    table.RemoveAllDrives();
}

namespace {

using Clock = std::chrono::steady_clock;

// Lets the drive's held answers go once the condition holds, from a thread of its own,
// while the test's thread is in the wait.
std::thread ReleaseAnswersWhen(FakeDriveLink& drive, std::function<bool()> condition)
{
    // The drive is captured by reference, so the caller must join the thread while the drive still
    // exists. If the condition never holds, WaitFor gives up after 10 s and the answers are
    // released anyway.
    return std::thread([&drive, condition] {
        WaitFor(condition, std::chrono::seconds(10));
        drive.m_holdAnswers = false;
    });
}

}  // namespace

TEST_F(TemplateLanguageTest, AnAnswerWaitEndsWhenTheAnswerComesAndGivesUpAtItsDeadline)
{
    m_drive.m_answerJobs = true;
    m_drive.m_holdAnswers = true;
    ASSERT_TRUE(m_dist.Start());
    m_drive.Set("ACC", 7);
    const int submitted = m_drive.m_jobsSubmitted;
    // Answers are released only once a new job has been submitted, so the expansion below must
    // really wait for the drive.
    std::thread release = ReleaseAnswersWhen(m_drive, [&] { return m_drive.m_jobsSubmitted > submitted; });
    CString out;
    Clock::time_point started = Clock::now();
    EXPECT_EQ(m_engine.ExpandText("{ACC}", out, 0, 1), 1);
    // Under 1 s against a 1.2 s deadline shows the answer, not the deadline, ended the wait.
    EXPECT_LT(Clock::now() - started, std::chrono::milliseconds(1000)) << "the deadline is 1.2 s";
    release.join();
    EXPECT_EQ(out, "7");

    m_drive.m_holdAnswers = true;
    started = Clock::now();
    EXPECT_EQ(m_engine.ExpandText("{ACC}", out, 0, 1), 0);
    // With no release thread, the answer never comes. At least 1150 ms shows the wait ran to its
    // deadline before returning 0.
    EXPECT_GE(Clock::now() - started, std::chrono::milliseconds(1150));
    m_dist.Stop();
}

TEST_F(TemplateLanguageTest, AConversionParameterWaitEndsWhenTheValueComesAndGivesUpAtItsDeadline)
{
    m_drive.m_answerJobs = true;
    ASSERT_TRUE(m_dist.Start());
    m_home.Write("p.dat", "!LOG:{GPD_VER}\n");
    // Each pass builds its own table and sets it on the host before the run, then detaches it at
    // the end of the pass.
    for (bool answered : {true, false}) {
        SCOPED_TRACE(answered ? "answered" : "never answered");
        m_engine.SetTemplateFile(m_home.File("p.dat").c_str());
        CGlobalParameterTable table;
        table.SetDistManager(&m_dist);
        table.AddDrive(1);
        m_host.m_parameters = &table;
        m_drive.m_holdAnswers = true;
        const int asked = m_host.m_parameterTableAsked;
        std::thread release;
        if (answered)
            release = ReleaseAnswersWhen(m_drive, [&] { return m_host.m_parameterTableAsked > asked; });
        const std::string path = m_home.File(answered ? "answered.txt" : "unanswered.txt");
        const Clock::time_point started = Clock::now();
        ASSERT_EQ(m_engine.StartOperation(1, 1, path.c_str(), "", 1), 1);
        ASSERT_TRUE(RunToEnd(m_engine, std::chrono::seconds(10)));
        const auto took = Clock::now() - started;
        if (release.joinable())
            release.join();
        double version = 0;
        if (answered) {
            EXPECT_LT(took, std::chrono::seconds(4)) << "the deadline is 5 s";
            ASSERT_TRUE(table.GetParameterValue(1, 19, version));
            // The report holds the table's value for drive 1, rounded to a whole number, followed
            // by CRLF.
            EXPECT_EQ(ReadFileText(path), std::to_string(std::lround(version)) + "\r\n");
        } else {
            // Just under 5 s, so this allows for timer slack while still showing the run waited
            // out the full deadline.
            EXPECT_GE(took, std::chrono::milliseconds(4950));
            EXPECT_GE(m_engine.GetErrorLog().Find("No value for conversion parameter GPD_VER"), 0)
                << m_engine.GetErrorLog().GetString();
        }
        m_host.m_parameters = nullptr;
        table.RemoveAllDrives();
    }
    m_drive.m_holdAnswers = false;
    m_dist.Stop();
}

TEST_F(TemplateLanguageTest, AnIoListWaitEndsWhenTheListComesOrAtCancel)
{
    StandInComputations computations;
    m_engine.SetComputations(&computations);
    m_drive.m_answerJobs = true;
    m_drive.m_holdAnswers = true;
    ASSERT_TRUE(m_dist.Start());
    m_drive.Set("TLP", 4);
    // Any submitted job releases the answers. Here that is the I/O query made by
    // StartIoDefinitions.
    std::thread release = ReleaseAnswersWhen(m_drive, [&] { return m_drive.m_jobsSubmitted > 0; });
    const Clock::time_point started = Clock::now();
    EXPECT_EQ(Report("!BUILDTAVROIOLIST\n!LOG:TAVROINPUTDEFS|TAVROOUTPUTDEFS\n"), "IN1 --> Enable|OUT1 --> Fault\n");
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(4)) << "the deadline is 5 s";
    release.join();

    // Never answered: cancel ends the wait at once.
    m_drive.m_holdAnswers = true;
    m_home.Write("io.dat", "!BUILDTAVROIOLIST\n");
    m_engine.SetTemplateFile(m_home.File("io.dat").c_str());
    ASSERT_EQ(m_engine.StartOperation(1, 1, m_home.File("io.txt").c_str(), "", 0), 1);
    // Cancel is pressed only after the inputs side is marked receiving. It then lands inside the
    // I/O wait rather than before the directive runs.
    ASSERT_TRUE(WaitFor([&] {
        m_engine.UpdateStatus();
        return computations.m_receiving[0];
    }));
    m_host.m_cancelPressed = 1;
    ASSERT_TRUE(RunToEnd(m_engine, std::chrono::seconds(4)));
    // A cancelled I/O wait still logs that the input assignments never came.
    EXPECT_GE(m_engine.GetErrorLog().Find("No input assignments from the drive"), 0)
        << m_engine.GetErrorLog().GetString();
    m_drive.m_holdAnswers = false;
    m_dist.Stop();
}

TEST_F(TemplateLanguageTest, DestroyingTheEngineEndsAWaitUnderWay)
{
    CGlobalParameterTable table;  // its queries are never answered here
    table.SetDistManager(&m_dist);
    table.AddDrive(1);
    m_host.m_parameters = &table;
    m_home.Write("p.dat", "!LOG:{GPD_VER}\n");
    // A separate engine owned by the test, so it can be destroyed while its run is in the wait.
    auto engine = std::make_unique<CAmpBackupTool>(&m_host);
    engine->SetPauses(0);
    engine->SetTemplateFile(m_home.File("p.dat").c_str());
    const int asked = m_host.m_parameterTableAsked;
    ASSERT_EQ(engine->StartOperation(1, 1, m_home.File("p.txt").c_str(), "", 1), 1);
    ASSERT_TRUE(WaitFor([&] { return m_host.m_parameterTableAsked > asked; }));
    const Clock::time_point started = Clock::now();
    engine.reset();
    // Destroying the engine must end its 5 s parameter wait. Returning in under 2 s shows that it
    // does.
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(2)) << "the wait's deadline is 5 s";
    m_host.m_parameters = nullptr;
    table.RemoveAllDrives();
}

TEST_F(TemplateLanguageTest, AMalformedAddressPrefixIsAnInvalidCommandAndNothingIsSent)
{
    m_drive.Set("ACC", 7);
    // Each prefix is wrong in its own way: a non-digit, an empty number, trailing letters, 256, no
    // colon and a blank. Each is refused, and ACC keeps 7 to show nothing was sent.
    for (const char* command : {"@x:ACC 43", "@:ACC 1", "@1x:ACC 2", "@256:ACC 4", "@ACC 5", "@ 1:ACC 6"}) {
        SCOPED_TRACE(command);
        const std::string out = Report(std::string(command) + "\n");
        EXPECT_EQ(out, std::string(";*** ERROR in line 1 of template file \"t.dat\": Invalid drive command: \"") + command +
                           "\".\n");
        EXPECT_EQ(m_drive.Get("ACC"), 7);
    }
    // The same command with the well-formed prefix "@1:" reaches drive 1 and sets ACC to 9.
    Report("@1:ACC 9\n");
    EXPECT_EQ(m_drive.Get("ACC"), 9) << "a well-formed prefix is sent";
}

TEST_F(TemplateLanguageTest, ExpandTextWithoutAProcessorAsksTheDrive)
{
    // With no processor, expansions go to the drive through the manager. It must be started, and
    // the fake must answer jobs.
    m_drive.m_answerJobs = true;
    ASSERT_TRUE(m_dist.Start());
    m_drive.Set("ACC", 7);
    m_drive.Set("KNW", 0xFFFE, 2);
    CString out;
    EXPECT_EQ(m_engine.ExpandText("{ACC}", out, 0, 1), 1);
    EXPECT_EQ(out, "7");
    // One decimal and unsigned reading: ACC*2 gives 14.0, and KNW's 0xFFFE gives 65534.0.
    EXPECT_EQ(m_engine.ExpandText("{ACC*2} {KNW}", out, 1, 0), 1);
    EXPECT_EQ(out, "14.0 65534.0");
    EXPECT_EQ(m_engine.ExpandText("{ACC2}", out, 0, 1), 0) << "a register the drive refuses";
    m_dist.Stop();
}

// With a processor set, success or failure reaches OnOperationComplete, so no message box or
// progress window may be opened, whether or not the run had errors.
TEST_F(TemplateLanguageTest, WithAProcessorItsCallbacksReplaceTheMessageBoxes)
{
    Processor processor;
    m_engine.SetExtProcessor(&processor);
    const struct {
        const char* text;
        int success;
        const char* completion;
    } cases[] = {
        {"!LOG:fine\n", 1, "Report successfully created."},
        {"!BAD\n", 0, "Report completed with errors.  View error log?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        m_home.Write("t.dat", c.text);
        m_engine.SetTemplateFile(m_home.File("t.dat").c_str());
        ASSERT_EQ(m_engine.StartOperation(1, 1, m_home.File("out.txt").c_str(), "", 0), 1);
        ASSERT_TRUE(RunToEnd(m_engine));
        // A run with errors reports success 0 and the text that would otherwise have been a box's
        // question.
        EXPECT_EQ(processor.m_completed, c.success);
        EXPECT_EQ(processor.m_completion, c.completion);
        EXPECT_TRUE(m_host.m_boxes.empty()) << m_host.m_boxes.front().GetString();
        EXPECT_EQ(m_host.m_progressOpened, 0);
    }
}
