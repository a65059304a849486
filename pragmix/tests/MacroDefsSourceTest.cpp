#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pragmix/Pragmix.h"
#include "testing/FileSizeLimit.h"
#include "testing/TempDir.h"

namespace {

// A source of lines and a record of everything the preprocessor tells it.
class Recorder : public CMacroDefsCallBack {
public:
    // With an include directory set, Include rewrites each file name to a path under it so
    // ProcessFile can open the included file; an empty directory leaves the name alone.
    explicit Recorder(std::vector<std::string> lines = {}, std::string includeDir = "")
        : m_lines(std::move(lines)), m_includeDir(std::move(includeDir))
    {
    }

    int WriteString(CString text) override
    {
        output += text.GetString();
        return 1;
    }
    int ReadLine(CString& text) override
    {
        // Returning 0 tells the preprocessor the source has ended.
        if (m_next >= m_lines.size())
            return 0;
        text = m_lines[m_next++].c_str();
        return 1;
    }
    int Include(CString& fileName) override
    {
        includes.push_back(fileName.GetString());
        if (!m_includeDir.empty())
            fileName = (m_includeDir + "/" + fileName.GetString()).c_str();
        return includeAnswer;
    }
    int Pragma(CString text) override
    {
        pragmas.push_back(text.GetString());
        return pragmaAnswer;
    }
    void ReportMessage(CString text) override { messages.push_back(text.GetString()); }
    void ReportError(CString text) override { errors.push_back(text.GetString()); }
    void ReportError(CString text, int line) override
    {
        // Errors that come with a line are kept as "text @line", so tests can check which line
        // failed.
        errors.push_back(std::string(text) + " @" + std::to_string(line));
    }
    int OpenSource() override
    {
        ++opened;
        return 1;
    }
    void CloseSource() override { ++closed; }
    int Status(CString sourceName, int line, float percent) override
    {
        statusSources.push_back(sourceName.GetString());
        lastPercent = percent;
        // Returning 0 from the status call aborts the run; the default abortAtLine of 1<<30 is
        // never reached by these sources.
        return line < abortAtLine ? 1 : 0;
    }

    std::string output;
    std::vector<std::string> includes, pragmas, messages, errors, statusSources;
    // With includeHandled the callback deals with the include itself, so the preprocessor does not
    // open the file.
    int includeAnswer = includeHandled;
    int pragmaAnswer = 1;
    int abortAtLine = 1 << 30;
    int opened = 0;
    int closed = 0;
    float lastPercent = -1;

private:
    std::vector<std::string> m_lines;
    std::string m_includeDir;
    size_t m_next = 0;
};

}  // namespace

TEST(MacroDefsSourceTest, ProcessRunsASourceThroughTheCallback)
{
    Recorder source({"#define GREETING hello\n", "GREETING world\n", "#pragma  setup \n", "#msg \"note\" one\n",
                     "#error \"bad\" thing\n", "; comment\n", "#include \"x.inc\"\n", "last\n"});
    CMacroDefs macros;
    EXPECT_EQ(macros.Process(&source, 1), 1);
    EXPECT_EQ(source.output, "hello world\nlast\n");
    EXPECT_EQ(source.pragmas, std::vector<std::string>{"setup"});
    EXPECT_EQ(source.messages, std::vector<std::string>{"note one"});
    EXPECT_EQ(source.errors, std::vector<std::string>{"bad thing"});
    EXPECT_EQ(source.includes, std::vector<std::string>{"x.inc"});
    EXPECT_EQ(source.opened, 1);
    EXPECT_EQ(source.closed, 1);
    // The eight source lines bring nine status calls.
    EXPECT_EQ(source.statusSources.size(), 9u);
}

TEST(MacroDefsSourceTest, FailuresStopTheRunWithTheirLine)
{
    {
        Recorder source({"ok\n", "#define A 1\n", "#define A 2\n", "never\n"});
        CMacroDefs macros;
        EXPECT_EQ(macros.Process(&source, 1), 0);
        EXPECT_EQ(source.output, "ok\n");
        // The differing redefinition on the third line stops the run before "never", yet
        // CloseSource is still called once.
        EXPECT_EQ(source.errors, std::vector<std::string>{"Re-definition different from previous definition @3"});
        EXPECT_EQ(source.closed, 1);
    }
    {
        Recorder source({"a\n", "b\n"});
        source.abortAtLine = 2;
        CMacroDefs macros;
        EXPECT_EQ(macros.Process(&source, 1), 0);
        EXPECT_EQ(source.output, "a\n");
        EXPECT_EQ(source.messages, std::vector<std::string>{"Load aborted."});
    }
    {
        Recorder source({"#pragma stop\n", "never\n"});
        source.pragmaAnswer = 0;
        CMacroDefs macros;
        EXPECT_EQ(macros.Process(&source, 1), 0);
        EXPECT_EQ(source.output, "");
    }
    {
        Recorder source({"#include \"x\"\n", "never\n"});
        // includeStop ends the run at the #include, before any later line is written.
        source.includeAnswer = CMacroDefsCallBack::includeStop;
        CMacroDefs macros;
        EXPECT_EQ(macros.Process(&source, 1), 0);
        EXPECT_EQ(source.output, "");
    }
}

TEST(MacroDefsSourceTest, AnOpenBlockOrDefinitionAtTheEndIsAFailure)
{
    for (const char* last : {"#if 1\n", "#ifdef X\n", "#define LONG \\\n"}) {
        Recorder source({"text\n", last});
        CMacroDefs macros;
        EXPECT_EQ(macros.Process(&source, 1), 0) << last;
        EXPECT_EQ(source.errors, std::vector<std::string>{"Unexpected end of source @3"}) << last;
    }
}

TEST(MacroDefsSourceTest, FilesWithIncludesRunThroughOwnStreams)
{
    TempDir dir;
    // Every line in the expected output ends in CR LF, even those from a.inc, whose own lines end
    // in LF alone.
    dir.Write("main.txt", "#define BASE 10\r\n#include \"a.inc\"\r\nmain FROM_A FROM_B\r\n#ifdef IN_A\r\nseen\r\n#endif\r\n");
    // The #include inside #if 0 is skipped, so b.inc is opened once and listed once in includes.
    dir.Write("a.inc", "#define FROM_A BASE+1\n#if 0\n#include <b.inc>\n#endif\n#include <b.inc>\na says FROM_A\n#define IN_A\n");
    // b.inc ends without a line end, so its last text runs straight into a.inc's next line in the
    // output.
    dir.Write("b.inc", "#define FROM_B 2\nb says FROM_B");
    Recorder user({}, dir.path());
    user.includeAnswer = CMacroDefsCallBack::includeProcess;
    CMacroDefs macros;
    ASSERT_EQ(macros.ProcessFile(dir.File("main.txt").c_str(), dir.File("out.txt").c_str(), &user), 1)
        << (user.errors.empty() ? "" : user.errors[0]);
    // IN_A, defined inside a.inc, is still defined when main's #ifdef reads it after the include.
    EXPECT_EQ(dir.Read("out.txt"), "b says 2a says 10+1\r\nmain 10+1 2\r\nseen\r\n");
    EXPECT_EQ(user.includes, (std::vector<std::string>{"a.inc", "b.inc"}));
    EXPECT_TRUE(user.errors.empty());
    // Status calls name the included file by the full path the callback built.
    EXPECT_NE(std::find(user.statusSources.begin(), user.statusSources.end(), dir.File("b.inc")),
              user.statusSources.end());
    EXPECT_FLOAT_EQ(user.lastPercent, 100.0f) << "the last status comes with the main file read to its end";
    // The four entries are main.txt, a.inc, b.inc and out.txt.
    EXPECT_EQ(dir.CountEntries(), 4) << "no temporary file is left behind";
}

TEST(MacroDefsSourceTest, IncludedFilesOfACallbackSourceWriteThroughTheCallback)
{
    TempDir dir;
    dir.Write("part.inc", "#define P 5\npart P\n");
    // Main lines come from the Recorder while part.inc is opened from the directory. Its text
    // still goes to WriteString, and P stays defined after the include ends.
    Recorder source({"#include \"part.inc\"\n", "main P\n"}, dir.path());
    source.includeAnswer = CMacroDefsCallBack::includeProcess;
    CMacroDefs macros;
    EXPECT_EQ(macros.Process(&source, 1), 1);
    EXPECT_EQ(source.output, "part 5\nmain 5\n");
}

TEST(MacroDefsSourceTest, ErrorsInFilesNameTheFileAndLine)
{
    TempDir dir;
    dir.Write("main.txt", "one\n#include \"bad.inc\"\nnever\n");
    dir.Write("bad.inc", "fine\n#bogus\n");
    dir.Write("out.txt", "previous output");
    Recorder user({}, dir.path());
    user.includeAnswer = CMacroDefsCallBack::includeProcess;
    CMacroDefs macros;
    EXPECT_EQ(macros.ProcessFile(dir.File("main.txt").c_str(), dir.File("out.txt").c_str(), &user), 0);
    // An error inside an included file names that file's full path and its own line number, not
    // the line of the #include in main.txt.
    EXPECT_EQ(user.errors,
              std::vector<std::string>{"ERROR in file \"" + dir.File("bad.inc") + "\", line 2: Unknown directive."});
    EXPECT_EQ(dir.Read("out.txt"), "previous output") << "a failed run keeps the old output";
    // The three entries are main.txt, bad.inc and out.txt, so no other file remains.
    EXPECT_EQ(dir.CountEntries(), 3);
}

TEST(MacroDefsSourceTest, ErrorDirectiveInAFileReachesTheUser)
{
    TempDir dir;
    dir.Write("main.txt", "#error \"unsupported\"\n#msg done\n");
    Recorder user;
    CMacroDefs macros;
    // #error reports its text without quotes but does not fail the run, which goes on to #msg. An
    // empty output name is accepted.
    EXPECT_EQ(macros.ProcessFile(dir.File("main.txt").c_str(), "", &user), 1);
    EXPECT_EQ(user.errors, std::vector<std::string>{"unsupported"});
    EXPECT_EQ(user.messages, std::vector<std::string>{"done"});
}

TEST(MacroDefsSourceTest, IncludesThatIncludeThemselvesStop)
{
    TempDir dir;
    dir.Write("self.inc", "x\n#include \"self.inc\"\n");
    dir.Write("a.inc", "#include \"b.inc\"\n");
    dir.Write("b.inc", "#include \"c.inc\"\n");
    // "./a.inc" names the same file as a.inc with different text, and the chain a, b, c must still
    // count as recursive.
    dir.Write("c.inc", "#include \"./a.inc\"\n");
    for (const char* top : {"self.inc", "a.inc"}) {
        Recorder user({}, dir.path());
        user.includeAnswer = CMacroDefsCallBack::includeProcess;
        CMacroDefs macros;
        // Each top file gives exactly one error, so the run stops at the first repeated include.
        EXPECT_EQ(macros.ProcessFile(dir.File(top).c_str(), "", &user), 0) << top;
        ASSERT_EQ(user.errors.size(), 1u) << top;
        EXPECT_NE(user.errors[0].find("Recursive include not allowed"), std::string::npos) << user.errors[0];
    }
}

TEST(MacroDefsSourceTest, IncludeChainsDeeperThanTheLimitStop)
{
    TempDir dir;
    // The kMaxIncludeDepth+2 files, each including the next, form a chain longer than the limit.
    // The last names a file that is never written, yet only the depth error is reported, so the
    // limit is reached first.
    for (int i = 0; i < CMacroDefs::kMaxIncludeDepth + 2; ++i)
        dir.Write("f" + std::to_string(i) + ".inc", "#include \"f" + std::to_string(i + 1) + ".inc\"\n");
    Recorder user({}, dir.path());
    user.includeAnswer = CMacroDefsCallBack::includeProcess;
    CMacroDefs macros;
    EXPECT_EQ(macros.ProcessFile(dir.File("f0.inc").c_str(), "", &user), 0);
    ASSERT_EQ(user.errors.size(), 1u);
    EXPECT_NE(user.errors[0].find("Includes nested too deeply"), std::string::npos) << user.errors[0];
}

TEST(MacroDefsSourceTest, LongLinesAreReadWhole)
{
    TempDir dir;
    const std::string padding(5000, 'p');
    // The first 5000-character line uses END, the next names a macro 5000 characters long, and the
    // last line uses that macro alone.
    dir.Write("long.txt", "#define END done\n" + padding + " END\n#define " + padding + " 1\n" + padding + "\n");
    Recorder user;
    CMacroDefs macros;
    ASSERT_EQ(macros.ProcessFile(dir.File("long.txt").c_str(), "", &user), 1);
    // The long macro's use is replaced by its value 1, and define lines write nothing.
    EXPECT_EQ(user.output, padding + " done\n1\n");
}

TEST(MacroDefsSourceTest, SourcesLongerThanAReadBlockKeepEveryLine)
{
    // The first line's "\r\n" straddles the 64 KiB read block; a later line is
    // longer than a block; the output is larger than its stream buffer.
    const std::string first(65535, 'a');
    const std::string huge(100000, 'h');
    std::string source = "#define V value\r\n" + first + "\r\n";
    std::string expected = first + "\r\n";
    for (int i = 0; i < 3000; ++i) {
        // Line lengths cycle through 50 sizes so that line ends fall at many offsets within the
        // read blocks.
        const std::string line = std::to_string(i) + " V " + std::string(static_cast<size_t>(i % 50), 'x');
        source += line + "\r\n";
        expected += std::to_string(i) + " value " + std::string(static_cast<size_t>(i % 50), 'x') + "\r\n";
        if (i == 1500) {
            source += huge + " V\r\n";
            expected += huge + " value\r\n";
        }
    }
    source += "last V";  // no line end
    expected += "last value";
    TempDir dir;
    dir.Write("big.txt", source);
    Recorder user;
    CMacroDefs macros;
    ASSERT_EQ(macros.ProcessFile(dir.File("big.txt").c_str(), dir.File("big.out").c_str(), &user), 1);
    EXPECT_TRUE(user.errors.empty());
    EXPECT_EQ(dir.Read("big.out"), expected);
    // The float is compared exactly, so the final percent must be 100 with no rounding left.
    EXPECT_EQ(user.lastPercent, 100.0f) << "the last line's progress counts every byte";
}

// The file system refuses the output past a few kilobytes: whether the refusal
// comes while lines are written or when the file is closed, the run fails, says
// so, and the output file from before stays as it was.
TEST(MacroDefsSourceTest, AnOutputTheDiskRefusesFailsTheRunAndKeepsTheOldFile)
{
    for (const int lines : {300, 20000}) {  // a little over the limit; well past a write block
        TempDir dir;
        std::string source = "#define V value\n";
        for (int i = 0; i < lines; ++i)
            source += "line " + std::to_string(i) + " V\n";
        dir.Write("in.txt", source);
        dir.Write("out.txt", "old");
        Recorder user;
        CMacroDefs macros;
        int result = 0;
        {
            // The size limit lives only for this scope, so the TempDir writes before it and reads
            // after it are not refused.
            const FileSizeLimit full(4096);
            result = macros.ProcessFile(dir.File("in.txt").c_str(), dir.File("out.txt").c_str(), &user);
        }
        EXPECT_EQ(result, 0) << lines;
        EXPECT_EQ(user.errors,
                  std::vector<std::string>{"ERROR: Could not write output file: \"" + dir.File("out.txt") + "\"."})
            << lines;
        EXPECT_EQ(dir.Read("out.txt"), "old") << lines;
        // The two entries are in.txt and out.txt.
        EXPECT_EQ(dir.CountEntries(), 2) << lines << ": no temporary file is left behind";
    }
}

TEST(MacroDefsSourceTest, FilesThatCannotBeOpenedAreReported)
{
    TempDir dir;
    dir.Write("in.txt", "x\n");
    {
        Recorder user;
        CMacroDefs macros;
        // A missing input file gives one error naming its full path, and the run returns 0.
        EXPECT_EQ(macros.ProcessFile(dir.File("missing.txt").c_str(), "", &user), 0);
        EXPECT_EQ(user.errors,
                  std::vector<std::string>{"ERROR: Could not open input file: \"" + dir.File("missing.txt") + "\"."});
    }
    {
        Recorder user;
        CMacroDefs macros;
        // The output's directory does not exist, so the output file cannot be opened.
        const std::string out = dir.File("no/such/dir/out.txt");
        EXPECT_EQ(macros.ProcessFile(dir.File("in.txt").c_str(), out.c_str(), &user), 0);
        EXPECT_EQ(user.errors, std::vector<std::string>{"ERROR: Could not open output file: \"" + out + "\"."});
    }
    {
        dir.Write("main.txt", "#include \"gone.inc\"\n");
        Recorder user({}, dir.path());
        user.includeAnswer = CMacroDefsCallBack::includeProcess;
        CMacroDefs macros;
        // An include that cannot be found is reported as an input file that could not be opened,
        // under the path the callback built.
        EXPECT_EQ(macros.ProcessFile(dir.File("main.txt").c_str(), "", &user), 0);
        EXPECT_EQ(user.errors,
                  std::vector<std::string>{"ERROR: Could not open input file: \"" + dir.File("gone.inc") + "\"."});
    }
}
