/*
 * Checks the process helpers with shell scripts. RunProcessCaptured must gather standard output
 * and error together with the exit code. PingHost is judged by a script named ping that
 * FakeProgram puts first on PATH. OpenInNotepad must launch whatever the VISUAL variable names,
 * with the file as a single argument.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "foundation/SystemHelpers.h"
#include "testing/TempDir.h"
#include "testing/WaitFor.h"

namespace {

// Puts a fake program first on the PATH for the life of the object.
class FakeProgram {
public:
    // Writes the script with a /bin/sh first line, makes it executable by its owner, and prepends
    // its folder to PATH; the destructor puts back the PATH it saved.
    FakeProgram(const TempDir& dir, const std::string& name, const std::string& script)
    {
        std::filesystem::create_directories(dir.File("bin"));
        dir.Write("bin/" + name, "#!/bin/sh\n" + script);
        std::filesystem::permissions(dir.File("bin/" + name), std::filesystem::perms::owner_all);
        m_oldPath = std::getenv("PATH");
        // Being first on PATH makes this script win over any system program of the same name.
        setenv("PATH", (dir.File("bin") + ":" + m_oldPath).c_str(), 1);
    }
    ~FakeProgram() { setenv("PATH", m_oldPath.c_str(), 1); }

private:
    std::string m_oldPath;
};

}  // namespace

// The output is caught in a file of no name: a link planted in the documents folder at
// the name such a file once had is never written through.
TEST(SystemHelpersTest, RunProcessCapturesOutputAndExitCode)
{
    TempDir dir;
    CString documents;
    ASSERT_EQ(GetDocumentsFolder(documents), 1);
    std::filesystem::create_directories(documents.GetString());
    dir.Write("mine.txt", "the user's own file\n");
    const std::string planted = std::string(documents) + "/__DExecShellTemp.txt";
    std::filesystem::create_symlink(dir.File("mine.txt"), planted);

    // Output starts as ">" and ends as ">out\nerr\n", so the captured text is appended, with the
    // error line arriving in the same text after the output line.
    CString output = ">";
    int exitCode = -1;
    ASSERT_EQ(RunProcessCaptured("echo out; echo err >&2; exit 3", output, exitCode), 1);
    EXPECT_EQ(output, ">out\nerr\n");
    EXPECT_EQ(exitCode, 3);
    EXPECT_EQ(dir.Read("mine.txt"), "the user's own file\n");
    // The documents folder lies outside the TempDir, so the link has to be removed by hand.
    std::filesystem::remove(planted);
}

TEST(SystemHelpersTest, PingJudgesExitCodeAndOutput)
{
    TempDir dir;
    struct Case {
        const char* script;
        int result;
    };
    // A "64 bytes from" line with exit 0 counts as reachable. Timeout or unreachable text fails
    // even with exit 0, and a nonzero exit fails too. $5 echoes the fifth argument, which is the
    // host.
    const Case cases[] = {
        {"echo \"64 bytes from $5\"; exit 0\n", 1},
        {"echo 'Request timed out.'; exit 0\n", 0},
        {"echo 'Destination Host unreachable'; exit 0\n", 0},
        {"exit 1\n", 0},
    };
    for (const Case& c : cases) {
        // Each pass rewrites bin/ping, and the object restores PATH when the pass ends.
        FakeProgram ping(dir, "ping", c.script);
        EXPECT_EQ(PingHost("192.0.2.1"), c.result) << c.script;
    }
    // The host is one argument, never shell text.
    FakeProgram ping(dir, "ping", "echo \"$#:$5\" > \"$(dirname \"$0\")/args\"\n");
    EXPECT_EQ(PingHost("x; touch hacked"), 1);
    // "5:" shows five arguments were passed, the last holding the whole host text without being
    // split.
    EXPECT_EQ(dir.Read("bin/args"), "5:x; touch hacked\n");
    EXPECT_FALSE(std::filesystem::exists(dir.File("hacked")));
}

TEST(SystemHelpersTest, NotepadOpensTheFileInTheUsersEditor)
{
    TempDir dir;
    const std::string marker = dir.File("opened");
    // In sh -c the first argument after the command text becomes $0, so the marker file receives
    // the path that was opened. The space and apostrophe in the file name test the quoting.
    const std::string editor = "sh -c 'echo \"$0\" > " + marker + "'";
    const char* oldVisual = std::getenv("VISUAL");
    const std::string savedVisual = oldVisual ? oldVisual : "";
    setenv("VISUAL", editor.c_str(), 1);
    EXPECT_EQ(OpenInNotepad(dir.File("my file's.txt").c_str()), 1);
    if (oldVisual)
        setenv("VISUAL", savedVisual.c_str(), 1);
    else
        unsetenv("VISUAL");
    // The launch is waited for, because the editor may still be starting when OpenInNotepad
    // returns.
    ASSERT_TRUE(WaitFor([&] { return dir.Read("opened").size() > 0; }));
    EXPECT_EQ(dir.Read("opened"), dir.File("my file's.txt") + "\n");
}
