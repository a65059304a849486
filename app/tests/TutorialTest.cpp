// The tutorial window and setup wizard on a small fixture of its own files.
#include <string>
#include <vector>

#include "AppTestFixture.h"
#include "app/HtmlTutorialDlg.h"
#include "app/ScriptPlayerDlg.h"
#include "framework/tests/SampleDriveDlg.h"
#include "testing/WindowShot.h"

namespace {

// Flattens each page to title|url|windowName|pageId followed by ";", so a whole page list can be
// compared as one string; a page with only title A and URL a.htm gives "A|a.htm||;".
std::string Pages(const CTutorPageList& pages)
{
    std::string text;
    for (POSITION pos = pages.GetHeadPosition(); pos;) {
        const CTutorPage& page = pages.GetNext(pos);
        text += page.m_title.str() + "|" + page.m_url.str() + "|" + page.m_windowName.str() + "|" +
                page.m_pageId.str() + ";";
    }
    return text;
}

// Fixture with its own tutorial folder: an index mapping SAMPLEDRIVE to sample.htm, an intro page
// whose link closes the sample window, and two tutorial files.
class TutorialTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        m_files.Write("TutorIndex.dat", "SAMPLEDRIVE, sample.htm\n");
        m_files.Write("sample.htm", "<html><body><p>Sample page</p></body></html>");
        m_files.Write("intro.htm",
                      "<html><head><title>Intro</title></head><body><h2>Welcome</h2>"
                      "<p><a href=\"KVCLI:SAMPLEDRIVE.CLOSE\">close the window</a></p></body></html>");
        // Gives four pages: Intro with id one, Sample with the sample window and id two, Last A,
        // and a page with only a URL. The PAGEID line that stands alone makes no page; its id
        // "end" marks the page after it.
        m_files.Write("t.dat",
                      "; fixture\n"
                      "TOPIC=\"Fixture\"\n"
                      "PAGEID=\"one\" TITLE=\"Intro\" URL=\"intro.htm\"\n"
                      "TITLE=\"Sample\" DLGID=\"SAMPLEDRIVE\" PAGEID=\"two\"\n"
                      "PAGEID=\"end\"\n"
                      "TITLE=\"Last A\" URL=\"intro.htm\"\n"
                      "URL=\"intro.htm\"\n");
        m_files.Write("other.dat", "TITLE=\"Other\" URL=\"intro.htm\"\nPAGEID=\"o2\" TITLE=\"Other 2\" URL=\"intro.htm\"\n");
        ASSERT_TRUE(Start());
        CSampleDriveDlg::Register(*Frame()->GetDlgIdMap());
        // Requests are built by appending page names to this folder, as the expected URLs in the
        // tests show.
        Tutorial().SetTutorialFolder((m_files.File("")).c_str());
        ASSERT_EQ(1, Tutorial().LoadTutorIndex());
        // Help topics are recorded instead of shown, so HELPPAGE can be checked.
        Tutorial().SetHelpShower([this](int topic) { m_helpTopics.push_back(topic); });
    }
    void TearDown() override
    {
        // The script player is a separate window found through a static, so it is destroyed before
        // the application is torn down.
        if (CScriptPlayerDlg* player = CScriptPlayerDlg::GetPlayer())
            player->DestroyWindow();
        AppFixture::TearDown();
    }
    CHtmlTutorialDlg& Tutorial() { return Frame()->GetTutorial(); }
    void Command(const char* text)
    {
        // Queues the command and runs the queue at once: the same path that links and scripts
        // take, without waiting for the tutorial's timer.
        Tutorial().QueueCommand(text);
        Tutorial().RunQueuedCommands();
    }
    CString Caption()
    {
        CString text;
        Tutorial().GetWindowText(text);
        return text;
    }
    // Null when no window is attached, or when the attached one is not a sample window.
    CSampleDriveDlg* Attached() { return dynamic_cast<CSampleDriveDlg*>(Tutorial().GetOpenedWindow()); }

    TempDir m_files;
    std::vector<int> m_helpTopics;
};

}  // namespace

TEST(TutorFilesTest, IndexLinesAndTheirValues)
{
    TempDir dir;
    dir.Write("TutorIndex.dat",
              "\xEF\xBB\xBF; comment\n"
              "\n"
              "  MOTOR , motor.htm  \n"
              "GEAR,gear.htm\n"
              "MODE, old.htm\n"
              "MODE, mode.htm\n");
    CMapStringToString index;
    // Returns 1 when every line is read. The leading bytes, the ";" comment and the blank line are
    // skipped; blanks around the key and the value are trimmed.
    ASSERT_EQ(1, ReadTutorIndex(dir.File("TutorIndex.dat").c_str(), index));
    CString value;
    EXPECT_TRUE(index.Lookup("MOTOR", value));
    EXPECT_EQ("motor.htm", value);
    EXPECT_TRUE(index.Lookup("GEAR", value));
    EXPECT_EQ("gear.htm", value) << "no letter is lost when no blank follows the comma";
    EXPECT_TRUE(index.Lookup("MODE", value));
    EXPECT_EQ("mode.htm", value) << "a later line replaces";

    dir.Write("bad.dat", "A, a.htm\nno comma here\nB, b.htm\n");
    // A line without a comma makes the read return 0. The map is emptied first and reading stops
    // at that line, so only A remains from this file.
    EXPECT_EQ(0, ReadTutorIndex(dir.File("bad.dat").c_str(), index));
    EXPECT_EQ(1, index.GetCount());
    // A missing file returns 0.
    EXPECT_EQ(0, ReadTutorIndex(dir.File("missing.dat").c_str(), index));
}

TEST(TutorFilesTest, TutorialLinesMakePagesAndPageIds)
{
    CMapStringToString index;
    index.SetAt("MODE", "mode.htm");
    CTutorPageList pages;
    // Each line is read separately against an index that knows only MODE.
    for (const char* line : {"TOPIC=\"T\"", "PAGEID=\"end\"", "TITLE=\"A\" URL=\"a.htm\"", "DLGID=\"MODE\"",
                             "DLGID=\"NONE\" TITLE=\"N\"", "TITLE=\"unclosed URL=\"x", "URL=a.htm TITLE=\"Q\""})
        pages.ReadLine(line, index);
    EXPECT_EQ("T", pages.m_topic);
    // A value runs from the first quote after its name: an unquoted URL takes the next field's.
    EXPECT_EQ("A|a.htm||;|mode.htm|MODE|;N||NONE|;unclosed URL=|||;Q|Q||;", Pages(pages));
    // The id "end" points at page 0, the page made after it; the lookup is case-sensitive.
    EXPECT_EQ(0, pages.FindPageId("end"));
    EXPECT_EQ(-1, pages.FindPageId("End"));
}

TEST_F(TutorialTest, PagesCommandsAndTheAttachedWindow)
{
    ASSERT_EQ(1, Tutorial().RunTutorial("t.dat"));
    EXPECT_TRUE(Tutorial().IsWindowVisible());
    EXPECT_EQ(4, Tutorial().GetPageCount());
    EXPECT_EQ("Intro", Caption());
    // The first page's request carries intutor=1 and lastpage=-None-; later requests name the
    // previous page's id.
    EXPECT_EQ(m_files.File("") + "intro.htm?intutor=1&lastpage=-None-", Tutorial().GetBrowser().GetLastRequest().str());
    EXPECT_NE(std::string::npos, Tutorial().GetBrowser().GetControl().GetDocumentText().str().find("Welcome"));
    // Existing comment covers this.
    EXPECT_EQ(&Tutorial().GetBrowser(), Tutorial().GetDlgItem(CHtmlTutorialDlg::kBrowserPlace))
        << "the browser took its static's place, so the tutorial window hears its notifications";
    // Prev is disabled on the first page.
    EXPECT_FALSE(Tutorial().GetDlgItem(CHtmlTutorialDlg::kPrev)->IsWindowEnabled());
    EXPECT_TRUE(Tutorial().GetDlgItem(CHtmlTutorialDlg::kNext)->IsWindowEnabled());

    // The page with a window opens it beside the tutorial.
    Command("NEXTPAGE");
    EXPECT_EQ(1, Tutorial().GetPageIndex());
    EXPECT_EQ(m_files.File("") + "sample.htm?intutor=1&lastpage=one", Tutorial().GetBrowser().GetLastRequest().str());
    CSampleDriveDlg* sample = Attached();
    ASSERT_TRUE(sample);
    CRect tutorialRect;
    CRect sampleRect;
    Tutorial().GetWindowRect(&tutorialRect);
    sample->GetWindowRect(&sampleRect);
    // The sample window opens level with the tutorial and 10 pixels to its right, within 4 pixels.
    // The side-by-side check runs only when the window was not pulled back to stay 20 pixels
    // inside a 1280-pixel screen.
    EXPECT_NEAR(tutorialRect.top, sampleRect.top, 4);
    EXPECT_LE(sampleRect.right, 1280 - 20) << "kept on screen";
    if (sampleRect.right < 1280 - 20) {
        EXPECT_NEAR(tutorialRect.right + 10, sampleRect.left, 4);
    }

    // A window with unsent settings holds the user on the page when asked to stay.
    sample->m_unsentSettings = 1;
    Messages();
    AfxQueueScriptedAnswer(IDNO);
    Command("NEXTPAGE");
    EXPECT_EQ(1, Tutorial().GetPageIndex());
    EXPECT_EQ(1u, Messages().size());
    sample->m_unsentSettings = 0;

    // SETPAGE to a line with only a page id goes to the page after it; the window closes.
    Command("SETPAGE/end");
    EXPECT_EQ(2, Tutorial().GetPageIndex());
    EXPECT_EQ("Last A", Caption());
    EXPECT_FALSE(Tutorial().GetOpenedWindow());
    // An unknown id leaves the page as it is.
    Command("SETPAGE/nowhere");
    EXPECT_EQ(2, Tutorial().GetPageIndex());
    Command("NEXTPAGE");
    EXPECT_EQ("Fixture", Caption()) << "a page without title shows the topic";
    Command("NEXTPAGE");
    EXPECT_EQ(3, Tutorial().GetPageIndex()) << "Next on the last page does nothing";

    // LASTPAGE toggles between two pages.
    Command("LASTPAGE");
    EXPECT_EQ(2, Tutorial().GetPageIndex());
    Command("LASTPAGE");
    EXPECT_EQ(3, Tutorial().GetPageIndex());

    // The number after HELPPAGE goes to the help shower as the topic.
    Command("HELPPAGE/250");
    EXPECT_EQ(std::vector<int>{250}, m_helpTopics);

    // A new tutorial, then a page of it, queued in one period: both in that order.
    Tutorial().QueueCommand("RUNTUTOR/other.dat");
    Tutorial().QueueCommand("SETPAGE/o2");
    Tutorial().RunQueuedCommands();
    EXPECT_EQ("Other 2", Caption());
    EXPECT_EQ(1, Tutorial().GetPageIndex());

    Messages();
    // A missing tutorial file returns 0 and shows one error.
    EXPECT_EQ(0, Tutorial().RunTutorial("missing.dat"));
    EXPECT_EQ(std::vector<CString>{"ERROR: Could not run tutorial."}, Messages());
}

TEST_F(TutorialTest, LinksAndScriptLinesReachTheirQueues)
{
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|&Demo"));
    ASSERT_EQ(1, Tutorial().RunTutorial("t.dat"));
    CString reply;
    // The sample window is opened through the command line, as a tutorial link's KVCLI command
    // would.
    m_app->ExecuteCommandLine("OPENGUI(\"SAMPLEDRIVE\")", reply);
    ASSERT_EQ(1, Frame()->GetUpdateList()->GetOpenCount("CSampleDriveDlg"));
    ASSERT_TRUE(kvtest::ClickBrowserLink(Tutorial().GetBrowser().GetControl(), "KVCLI:SAMPLEDRIVE.CLOSE"));
    // The link's command waits in m_clientCommands and runs later, so the page is not replaced
    // while it handles its own click.
    EXPECT_EQ(1, Tutorial().GetBrowser().m_clientCommands.GetCount()) << "queued, not run inside the link";
    EXPECT_NE(std::string::npos, Tutorial().GetBrowser().GetControl().GetDocumentText().str().find("Welcome"))
        << "the page stays";
    EXPECT_TRUE(Wait([&] { return Frame()->GetUpdateList()->GetOpenCount("CSampleDriveDlg") == 0; }));

    // A script's "WIZ:" line goes to the tutorial's queue through the router.
    CScriptPlayerDlg* player = CScriptPlayerDlg::OpenScriptPlayer(Frame());
    ASSERT_TRUE(player);
    CScriptSection section;
    // The WIZ: prefix routes the rest of the line to the tutorial's queue.
    section.m_script = "WIZ:SETPAGE/end\r\n";
    player->RunSection(&section);
    EXPECT_EQ(1, Tutorial().GetBrowser().m_tutorialCommands.GetCount());
    EXPECT_TRUE(Wait([&] { return Tutorial().GetPageIndex() == 2; })) << "the tutorial's timer runs it: page "
                                                                     << Tutorial().GetPageIndex() << " queue "
                                                                     << Tutorial().GetBrowser().m_tutorialCommands.GetCount();
}

TEST_F(TutorialTest, CloseHidesAndReleasesTheWindowAndTheWizardCommand)
{
    ASSERT_EQ(1, Tutorial().RunTutorial("t.dat"));
    Command("SETPAGE/two");
    CSampleDriveDlg* sample = Attached();
    ASSERT_TRUE(sample);
    Screenshot(&Tutorial(), "Tutorial_PageWithWindow");
    // Cancel hides the tutorial and lets go of the attached window; the window stays open and no
    // longer names an opener.
    kvtest::Click(Tutorial().GetDlgItem(IDCANCEL));
    EXPECT_FALSE(Tutorial().IsWindowVisible());
    EXPECT_FALSE(Tutorial().GetOpenedWindow());
    EXPECT_EQ(1, Frame()->GetUpdateList()->GetOpenCount("CSampleDriveDlg")) << "the window stays open";
    EXPECT_FALSE(sample->GetOpener());

    // The menu command runs the wizard of the program's own files.
    Tutorial().SetTutorialFolder("");
    ASSERT_EQ(1, Tutorial().LoadTutorIndex());
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Tools|Setup &Wizard..."));
    EXPECT_TRUE(Tutorial().IsWindowVisible());
    EXPECT_EQ("Welcome", Caption());
    EXPECT_EQ(2, Tutorial().GetPageCount());
    Screenshot(&Tutorial(), "Tutorial_SetupWizard");
}
