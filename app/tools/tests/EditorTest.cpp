// The program editor as a user drives it on the running program: typing,
// saving through the save dialog, opening, the recent files, the close
// questions, Find, and a transfer's busy mark refusing every close.
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "app/tests/AppTestFixture.h"
#include "app/tools/QvxEditorFrame.h"
#include "app/tools/QvxEditorFrameList.h"
#include "app/tools/QvxOpenWindowsListDlg.h"
#include "platform/ui/ListCtrl.h"
#include "resources/ids/OpenWindowsListIds.h"
#include "platform/core/SpecialFolders.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/Hook.h"
#include "platform/ui/MdiFrameWnd.h"
#include "platform/ui/Menu.h"
#include "testing/WindowShot.h"

namespace {
// Reads the file in binary mode, so CR LF comes back as two bytes and nothing is translated. A
// file that cannot be opened gives an empty string, because inserting the failed stream's buffer
// writes nothing.
std::string ReadBytes(const CString& path)
{
    std::ifstream file(path.GetString(), std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Writes in binary mode, replacing any earlier content. The temporary stream is flushed and closed
// at the end of the statement, so the file is complete before the caller opens it in the editor.
void WriteBytes(const CString& path, const std::string& bytes)
{
    std::ofstream(path.GetString(), std::ios::binary) << bytes;
}

// The window caption, which the tests compare as "Editor - <name>" with a trailing asterisk while
// the text is unsaved.
CString TitleOf(CWnd* window)
{
    CString title;
    window->GetWindowText(title);
    return title;
}

// Each test starts the application through the fixture, then reads Messages() once to discard
// whatever start-up showed. Later checks on Messages() therefore see only the boxes the test
// itself caused, and each later read drops what was already read.
class EditorTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        ASSERT_TRUE(Start());
        Messages();
    }
    CQvxEditorFrameList& Editors() { return Frame()->GetEditors(); }
    // Returns the tail frame only when the count grew by exactly one. If the menu item made no
    // window, the caller's ASSERT_NE fails instead of picking up an older editor.
    CQvxEditorFrame* NewEditor()
    {
        const int before = Editors().GetCount();
        EXPECT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|Editor|&New File"));
        return Editors().GetCount() == before + 1 ? Editors().GetTail() : nullptr;
    }
    // The answer must be queued before the menu item is chosen, because the Open command shows the
    // file dialog while the menu command runs and takes the queued answer there.
    CQvxEditorFrame* Open(const CString& path)
    {
        kvtest::QueueFileDialogAnswer(path);
        const int before = Editors().GetCount();
        EXPECT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|Editor|&Open"));
        return Editors().GetCount() == before + 1 ? Editors().GetTail() : nullptr;
    }
    // Builds the full path for `name` through m_home, as a CString that the editor and file-dialog
    // calls accept.
    CString File(const char* name) const { return m_home.File(name).c_str(); }
    // A file holding `bytes`, opened from the menu, with `typed` typed at its start.
    CQvxEditorFrame* OpenAndType(const CString& path, const std::string& bytes, const char* typed)
    {
        WriteBytes(path, bytes);
        CQvxEditorFrame* editor = Open(path);
        // If Open failed, nothing is typed, so the caller's null check reports the failure and no
        // typing is sent to a null pointer.
        if (editor)
            kvtest::TypeText(&editor->GetView(), typed);
        return editor;
    }
    // The view's bytes as held in the control; a newline typed through TypeText reads back as CR
    // LF, as the saved files and LoadTextFile checks show.
    static CString Text(CQvxEditorFrame* editor) { return editor->GetView().GetTextBytes(); }
    // Copies the recent-file list head to tail, which the tests expect newest first.
    std::vector<CString> Recent()
    {
        std::vector<CString> paths;
        for (POSITION pos = Editors().GetRecentFiles().GetHeadPosition(); pos;)
            paths.push_back(Editors().GetRecentFiles().GetNext(pos));
        return paths;
    }
};

// A stand-in for the backup engine: it marks the editor busy as a running transfer does.
class HoldingTransfers : public CQvxEditorTransfers {
public:
    int IsJobInProgress() override { return m_editor != nullptr; }
    // Kept so the test can check the help id the editor hands over before starting a transfer.
    void SetHelpId(int helpId) override { m_helpId = helpId; }
    int DownloadToEditor(CAmpBackupEditor* editor) override { return Hold(editor); }
    int UploadFromEditor(CAmpBackupEditor* editor) override { return Hold(editor); }
    int ReportToEditor(CAmpBackupEditor* editor) override { return Hold(editor); }
    int Hold(CAmpBackupEditor* editor)
    {
        m_editor = editor;
        editor->SetTransferBusy(1);
        return 1;
    }
    // Requires a held editor, so it may be called only after a transfer call. The text is loaded
    // with flag 1, which replaces the whole text, while the editor is still busy; only then is the
    // mark cleared and the editor released.
    void Finish(const CString& file)
    {
        m_editor->LoadTextFile(file, 1);
        m_editor->SetTransferBusy(0);
        m_editor = nullptr;
    }
    CAmpBackupEditor* m_editor = nullptr;
    int m_helpId = 0;
};
}  // namespace

// A new editor is numbered KVEdit1 and has a save-as name in a subfolder of the documents folder.
// Typing adds the asterisk; the first Save has no file name, so it takes the queued save-dialog
// answer.
TEST_F(EditorTest, TypingMarksTheTitleAndSaveOnANewEditorGoesToSaveAsInTheDocumentsFolder)
{
    CQvxEditorFrame* editor = NewEditor();
    ASSERT_NE(nullptr, editor);
    EXPECT_EQ(CString("Editor - KVEdit1.txt"), TitleOf(editor));
    EXPECT_EQ(AfxGetSpecialFolder(CSIDL_PERSONAL) + "/Korvane/KVEdit1.txt", editor->GetSaveAsName());
    ASSERT_EQ(&editor->GetView(), CWnd::GetFocus()) << "a new editor takes the keyboard at once";
    // The key goes to whatever holds the focus, which was just checked to be the view, so the text
    // becomes "P"; backspace removes it again before the real text is typed.
    kvtest::PressKey(CWnd::GetFocus(), 'P', false, true);
    EXPECT_EQ("P", Text(editor));
    kvtest::PressKey(CWnd::GetFocus(), VK_BACK);
    kvtest::TypeText(&editor->GetView(), "PROG 1\nMOVE 20");
    EXPECT_EQ(CString("Editor - KVEdit1.txt*"), TitleOf(editor));
    Screenshot(Frame(), "editor");

    const CString path = File("first.txt");
    kvtest::QueueFileDialogAnswer(path);
    editor->SendMessage(WM_COMMAND, ID_EDITOR_SAVE);
    // The newline typed into the view lands on disk as CR LF. The title then drops the asterisk
    // and switches to the chosen name, and the path becomes the only recent entry.
    EXPECT_EQ("PROG 1\r\nMOVE 20", ReadBytes(path));
    EXPECT_EQ(CString("Editor - first.txt"), TitleOf(editor));
    EXPECT_FALSE(editor->IsUntitled());
    EXPECT_EQ(std::vector<CString>{path}, Recent());
    EXPECT_TRUE(Messages().empty());

    // Saved once, the Save command writes the file without asking.
    kvtest::TypeText(&editor->GetView(), "!");
    editor->SendMessage(WM_COMMAND, ID_EDITOR_SAVE);
    EXPECT_EQ("PROG 1\r\nMOVE 20!", ReadBytes(path));
}

TEST_F(EditorTest, AFileOpensInAFramedWindowTitledByItsNameAtItsFirstLine)
{
    // 300 lines are more than the view shows, so checking that the first visible line is 0 proves
    // the view did not scroll to the end.
    std::string lines;
    for (int i = 1; i <= 300; ++i)
        lines += "LINE " + std::to_string(i) + "\r\n";
    const CString path = File("long.txt");
    WriteBytes(path, lines);
    CQvxEditorFrame* editor = Open(path);
    ASSERT_NE(nullptr, editor);
    // Lets queued window messages run before the frame's visibility and layout are checked.
    AfxPumpMessages();
    EXPECT_TRUE(editor->IsWindowVisible());
    EXPECT_EQ("Editor - long.txt", TitleOf(editor));
    long start = -1, end = -1;
    editor->GetView().GetSel(start, end);
    EXPECT_EQ(0, start);
    EXPECT_EQ(0, end);
    EXPECT_EQ(0, editor->GetView().GetFirstVisibleLine());
    // The frame's border and caption lie outside its client area.
    CRect window, client;
    editor->GetWindowRect(&window);
    editor->GetClientRect(&client);
    // A client area at least 10 pixels shorter than the window shows there is a caption and border
    // above and around the view, not a bare view.
    EXPECT_LT(client.Height(), window.Height() - 10);
    EXPECT_LT(client.Width(), window.Width());
    Screenshot(editor, "editor-framed");
}

TEST_F(EditorTest, AFileIsWrittenBackWithItsOwnBytesAndLineEnds)
{
    // CR LF, bare LF, non-ASCII bytes in two arrangements, and an empty file. Save must write each
    // one back byte for byte, so loading and saving neither convert line ends nor re-encode text.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"crlf.txt", "A 1\r\nB 2\r\n"},
        {"lf.txt", "A 1\nB 2\n"},
        {"degree.txt", "T=20\xB0\r\n"},
        {"utf8.txt", "T=20\xC2\xB0 \xC3\xA9t\xC3\xA9\r\n"},
        {"empty.txt", ""},
    };
    for (const Case& c : cases) {
        const CString path = File(c.name);
        WriteBytes(path, c.bytes);
        CQvxEditorFrame* editor = Open(path);
        ASSERT_NE(nullptr, editor) << c.name;
        EXPECT_EQ(CString("Editor - ") + c.name, TitleOf(editor));
        EXPECT_EQ(1, editor->Save()) << c.name;
        EXPECT_EQ(c.bytes, ReadBytes(path)) << c.name;
        // Each editor is closed before the next case. An unchanged editor closes without a
        // question, so the message log stays empty across all the cases.
        editor->SendMessage(WM_CLOSE);
    }
    EXPECT_TRUE(Messages().empty());
}

TEST_F(EditorTest, SaveKeepsABackupFilesTypeAndSaveAsTakesTheChosenOne)
{
    const CString backup = File("drive.bk");
    WriteBytes(backup, "P 1\r\n");
    CQvxEditorFrame* editor = Open(backup);
    ASSERT_NE(nullptr, editor);
    // Opening a .bk file gives the backup type, and a plain Save keeps it. Save As to a .txt name
    // switches both the type and the file name the editor holds.
    EXPECT_EQ(kEditorFileBackup, editor->GetFileType());
    editor->Save();
    EXPECT_EQ(kEditorFileBackup, editor->GetFileType());
    kvtest::QueueFileDialogAnswer(File("copy.txt"));
    editor->SendMessage(WM_COMMAND, ID_EDITOR_SAVE_AS);
    EXPECT_EQ(kEditorFileText, editor->GetFileType());
    EXPECT_EQ(File("copy.txt"), editor->GetFileName());
}

TEST_F(EditorTest, AFailedSaveKeepsTheOldFileNameAndState)
{
    const CString path = File("kept.txt");
    CQvxEditorFrame* editor = OpenAndType(path, "OLD\r\n", "NEW ");
    ASSERT_NE(nullptr, editor);
    // A folder that does not exist makes the write fail. SaveAs returns 0 and shows one error with
    // the system's reason. The editor keeps its old name and asterisk, and the old file is left
    // untouched.
    const CString missing = File("no such folder/x.txt");
    kvtest::QueueFileDialogAnswer(missing);
    EXPECT_EQ(0, editor->SaveAs());
    EXPECT_EQ(std::vector<CString>{"ERROR: Could not save file \"" + missing + "\" (No such file or directory)."},
              Messages());
    EXPECT_EQ(path, editor->GetFileName());
    EXPECT_EQ(CString("Editor - kept.txt*"), TitleOf(editor));
    EXPECT_EQ("OLD\r\n", ReadBytes(path));
}

TEST_F(EditorTest, RecentFilesKeepSixMoveAReopenedOneUpAndSurviveARestart)
{
    std::vector<CString> paths;
    // Seven files opened in order. The list keeps six, newest first: f7, f6, f5, f4, f3, f2. f1
    // falls out, so its menu item is absent (-1), while f7's is enabled (1).
    for (int i = 1; i <= 7; ++i) {
        CString name;
        name.Format("f%d.txt", i);
        paths.push_back(File(name));
        WriteBytes(paths.back(), "x");
        ASSERT_NE(nullptr, Open(paths.back()));
    }
    const std::vector<CString> six = {paths[6], paths[5], paths[4], paths[3], paths[2], paths[1]};
    EXPECT_EQ(six, Recent());
    EXPECT_EQ(1, kvtest::MenuItemState(Frame(), "&File|Editor|Recent Files|" + paths[6]));
    EXPECT_EQ(-1, kvtest::MenuItemState(Frame(), "&File|Editor|Recent Files|" + paths[0]));

    // Reopened from the menu, an entry moves to the top once.
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|Editor|Recent Files|" + paths[3]));
    EXPECT_EQ(paths[3], Editors().GetTail()->GetFileName());
    // Reopening f4 moves it to the top and leaves the others in order: f4, f7, f6, f5, f3, f2.
    // There is no duplicate entry.
    const std::vector<CString> moved = {paths[3], paths[6], paths[5], paths[4], paths[2], paths[1]};
    EXPECT_EQ(moved, Recent());

    // A file gone since: the error, no window, the entry stays.
    std::remove(paths[1].GetString());
    const int open = Editors().GetCount();
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|Editor|Recent Files|" + paths[1]));
    EXPECT_EQ(std::vector<CString>{"ERROR: \"" + paths[1] + "\" cannot be opened (No such file or directory)."},
              Messages());
    EXPECT_EQ(open, Editors().GetCount());
    EXPECT_EQ(moved, Recent());

    // What the next start reads.
    CQvxRecentEditorFiles next;
    next.Load();
    std::vector<CString> loaded;
    for (POSITION pos = next.GetHeadPosition(); pos;)
        loaded.push_back(next.GetNext(pos));
    EXPECT_EQ(moved, loaded);
}

TEST_F(EditorTest, AnEmptyRecentListShowsOneGreyedItem)
{
    // State 0 means the item exists but is greyed; the tests use 1 for enabled and -1 for absent.
    EXPECT_EQ(0, kvtest::MenuItemState(Frame(), "&File|Editor|Recent Files|<no recent files>"));
}

TEST_F(EditorTest, CloseAsksAboutUnsavedTextAndYesOnAnUntitledEditorGoesToSaveAs)
{
    CQvxEditorFrame* editor = NewEditor();
    ASSERT_NE(nullptr, editor);
    // An unchanged editor closes at once with no question, which also makes the `editor` pointer
    // stale until it is reassigned below.
    editor->SendMessage(WM_COMMAND, ID_EDITOR_CLOSE);  // unchanged: no question
    EXPECT_EQ(0, Editors().GetCount());
    EXPECT_TRUE(Messages().empty());

    editor = NewEditor();
    kvtest::TypeText(&editor->GetView(), "X");
    const CString name = editor->GetShortName();
    // Cancel on the question keeps the editor. Exactly one box is shown, naming the editor's short
    // name.
    AfxQueueScriptedAnswer(IDCANCEL);
    editor->SendMessage(WM_COMMAND, ID_EDITOR_CLOSE);
    EXPECT_EQ(1, Editors().GetCount());
    EXPECT_EQ(std::vector<CString>{"Save file \"" + name + "\"?"}, Messages());

    // Yes, then Save As cancelled: the editor stays and nothing is written.
    AfxQueueScriptedAnswer(IDYES);
    // An empty file-dialog answer cancels Save As, so the Yes leads to no save and the editor
    // stays. The read of Messages() afterwards discards that close's question.
    kvtest::QueueFileDialogAnswer("");
    editor->SendMessage(WM_CLOSE);
    EXPECT_EQ(1, Editors().GetCount());
    Messages();

    const CString path = File("saved.txt");
    AfxQueueScriptedAnswer(IDYES);
    kvtest::QueueFileDialogAnswer(path);
    editor->SendMessage(WM_CLOSE);
    EXPECT_EQ(0, Editors().GetCount());
    EXPECT_EQ("X", ReadBytes(path));
    // Yes with a chosen path writes "X" there and closes the editor. No file is created under the
    // untitled editor's short name.
    EXPECT_FALSE(CFile::Exists(name));

    editor = NewEditor();
    kvtest::TypeText(&editor->GetView(), "Y");
    // No discards the text and the editor closes with no dialog.
    AfxQueueScriptedAnswer(IDNO);
    editor->SendMessage(WM_CLOSE);
    EXPECT_EQ(0, Editors().GetCount());
}

TEST_F(EditorTest, ABusyEditorRefusesEveryCloseAndStopsCloseAllAndTheProgramsClose)
{
    // The transfers object is installed before the editors are made, and it is removed at the end
    // of the test, since it lives on this test's stack.
    HoldingTransfers transfers;
    Editors().SetTransfers(&transfers);
    CQvxEditorFrame* first = NewEditor();
    CQvxEditorFrame* busy = NewEditor();
    ASSERT_NE(nullptr, busy);
    // Transfers need the link.
    EXPECT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|&Demo"));
    busy->SendMessage(WM_COMMAND, ID_EDITOR_DOWNLOAD);
    ASSERT_EQ(busy, transfers.m_editor);
    // The help id the download passes is checked exactly as given.
    EXPECT_EQ(-1758, transfers.m_helpId);
    EXPECT_EQ(1, busy->IsBusy());
    Messages();

    // Both the editor's own Close command and WM_CLOSE are refused, with one box each.
    busy->SendMessage(WM_COMMAND, ID_EDITOR_CLOSE);
    busy->SendMessage(WM_CLOSE);
    EXPECT_EQ(std::vector<CString>(2, "Cannot close window"), Messages());
    // The program's close is refused too and the main frame keeps its window, with a single box
    // from the busy editor.
    Frame()->SendMessage(WM_CLOSE);
    EXPECT_TRUE(Frame()->GetSafeHwnd());
    EXPECT_EQ(std::vector<CString>({"Cannot close window"}), Messages()) << "the editor's own word is enough";
    // Last, so that no answer the program's close took back clears what these leave.
    EXPECT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|Editor|Close All"));
    // Close All, first from the menu and then called directly, closes the unchanged first editor
    // and keeps the busy one. It returns 0 because not every editor closed, and shows one box per
    // attempt.
    EXPECT_EQ(0, Editors().CloseAll());
    EXPECT_FALSE(Editors().Contains(first));
    EXPECT_TRUE(Editors().Contains(busy));
    EXPECT_EQ(std::vector<CString>(2, "Cannot close window"), Messages());

    // The finished download fills the editor and lets it go.
    const CString result = File("result.txt");
    WriteBytes(result, "SETTINGS\r\n");
    // After Finish, the editor holds the loaded file and is no longer busy. The loaded text counts
    // as unsaved, so the one question box is answered No and CloseAll now succeeds with 1.
    transfers.Finish(result);
    EXPECT_EQ(CString("SETTINGS\r\n"), Text(busy));
    AfxQueueScriptedAnswer(IDNO);  // the loaded text is unsaved
    EXPECT_EQ(1, Editors().CloseAll());
    EXPECT_EQ(1u, Messages().size()) << "the closes refused before agree to nothing now: the text is asked about";
    EXPECT_EQ(0, Editors().GetCount());
    Editors().SetTransfers(nullptr);
}

TEST_F(EditorTest, LoadTextFileInsertsAtTheCaretAsOneUndoStep)
{
    CQvxEditorFrame* editor = NewEditor();
    ASSERT_NE(nullptr, editor);
    // With the caret between A and B, loading with flag 0 inserts at the caret: "A" + "1\r\n2\r\n"
    // + "B". A single Undo restores "AB", so the insert is one undo step.
    kvtest::TypeText(&editor->GetView(), "AB");
    editor->GetView().SetSel(1, 1);
    const CString file = File("part.txt");
    WriteBytes(file, "1\r\n2\r\n");
    EXPECT_EQ(1, editor->LoadTextFile(file, 0));
    EXPECT_EQ(CString("A1\r\n2\r\nB"), Text(editor));
    editor->GetView().Undo();
    EXPECT_EQ(CString("AB"), Text(editor));
    // Flag 1 replaces the whole text. A missing file returns 0 and leaves the text as it was.
    EXPECT_EQ(1, editor->LoadTextFile(file, 1));
    EXPECT_EQ(CString("1\r\n2\r\n"), Text(editor));
    EXPECT_EQ(0, editor->LoadTextFile(File("missing.txt"), 1));
    EXPECT_EQ(CString("1\r\n2\r\n"), Text(editor));
}

// The backup engine's exchange file has the program's own name: a link planted at it
// is replaced by the editor's text, and the file it named keeps its own.
TEST_F(EditorTest, TheExchangeFileReplacesALinkAtItsNameInsteadOfWritingThroughIt)
{
    CQvxEditorFrame* editor = NewEditor();
    ASSERT_NE(nullptr, editor);
    kvtest::TypeText(&editor->GetView(), "TLP 5");
    WriteBytes(File("mine.txt"), "the user's own file\n");
    const CString exchange = File("$$ULDLTEMP.txt");
    // The exchange name is made a symbolic link to the user's file before the save.
    ASSERT_EQ(0, symlink(File("mine.txt"), exchange));
    EXPECT_EQ(1, editor->SaveExchangeFile(exchange));
    EXPECT_EQ("the user's own file\n", ReadBytes(File("mine.txt")));
    struct stat info {};
    // lstat looks at the name itself, not at what it points to. A regular file there shows that
    // the link was replaced, and the target above keeps its bytes.
    ASSERT_EQ(0, lstat(exchange, &info));
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ("TLP 5", ReadBytes(exchange));
}

// The view taking the focus with the mouse over its text puts the caret under
// the mouse; with the mouse elsewhere the caret stays.
TEST_F(EditorTest, TheCaretGoesToTheMouseWhenTheViewGetsTheFocus)
{
    CQvxEditorFrame* editor = NewEditor();
    ASSERT_NE(nullptr, editor);
    CQvxRichEditView& view = editor->GetView();
    CString lines;
    for (int line = 1; line <= 80; ++line)
        lines.AppendFormat("line %d\r\n", line);
    // Eighty lines are inserted so that the middle of the view lies on a line below the first.
    view.ReplaceSelBytes(lines);  // more lines than the view shows
    const long end = view.GetTextLength();
    constexpr long kInFirstLine = 3;
    view.SetSel(kInFirstLine, kInFirstLine);  // the first line shows at the top
    // Returns -1 when a range is selected, so a selection is never taken for a caret position.
    const auto caret = [&view] {
        long start = 0, stop = 0;
        view.GetSel(start, stop);
        return start == stop ? start : -1;
    };
    // Moves the mouse, then takes the focus away and waits until the view has lost it. Without
    // that, SetFocus on a view that still had the focus would change nothing, and the focus-gain
    // handling would not run.
    const auto refocus = [&](CPoint clientPoint) {
        CPoint screen = clientPoint;
        view.ClientToScreen(&screen);
        SetCursorPos(screen.x, screen.y);
        Frame()->SetFocus();
        ASSERT_TRUE(Wait([&] { return CWnd::GetFocus() != &view; }));
        view.SetFocus();
        ASSERT_TRUE(Wait([&] { return CWnd::GetFocus() == &view; }));
    };
    CRect client;
    view.GetClientRect(&client);

    // Two pixels in from the left at mid height, the caret must land at a line start below the
    // first line. That is checked through the newline just before it.
    refocus(CPoint(client.left + 2, client.CenterPoint().y));
    const long middle = caret();
    EXPECT_GT(middle, kInFirstLine);
    EXPECT_LT(middle, end);
    EXPECT_EQ('\n', view.GetTextBytes()[static_cast<int>(middle) - 1]) << "the start of a line further down";
    refocus(CPoint(client.left + 2, client.top + 2));
    EXPECT_EQ(0, caret()) << "the first character lies under the mouse";

    view.SetSel(kInFirstLine, kInFirstLine);
    // Forty pixels right of the view, the mouse is off it, so the caret set at offset 3 must stay.
    refocus(CPoint(client.right + 40, client.top + 2));
    EXPECT_EQ(kInFirstLine, caret()) << "the mouse off the view moves nothing";
}

TEST_F(EditorTest, FindSelectsTheNextMatchAndSaysWhenThereIsNone)
{
    CQvxEditorFrame* editor = NewEditor();
    ASSERT_NE(nullptr, editor);
    // In the view each newline takes two characters: "move a" is offsets 0-5, the line end 6-7,
    // "MOVE" starts at 8, and "mover" starts at 16.
    kvtest::TypeText(&editor->GetView(), "move a\nMOVE b\nmover");
    editor->GetView().SetSel(0, 0);
    editor->SendMessage(WM_COMMAND, ID_EDITOR_FIND);
    CFindReplaceDialog* find = editor->GetFindDialog();
    ASSERT_NE(nullptr, find);
    EXPECT_EQ(CString("Find - KVEdit1.txt"), TitleOf(find));
    Screenshot(find, "editor-find");
    find->SetDlgItemText(CFindReplaceDialog::kFindText, "MOVE");
    // With Match Case on, the search from offset 0 skips "move" and selects "MOVE" at 8.
    kvtest::Click(find->GetDlgItem(CFindReplaceDialog::kMatchCase));
    kvtest::Click(find->GetDlgItem(IDOK));
    EXPECT_EQ(CString("MOVE"), editor->GetView().GetSelText());
    long start = 0, end = 0;
    editor->GetView().GetSel(start, end);
    EXPECT_EQ(8, start);

    kvtest::Click(find->GetDlgItem(CFindReplaceDialog::kMatchCase));
    kvtest::Click(find->GetDlgItem(CFindReplaceDialog::kWholeWord));
    // The search continues after 8-12. "mover" at 16 fails the whole-word test, so the search
    // wraps to "move" at 0.
    kvtest::Click(find->GetDlgItem(IDOK));  // "mover" is no whole word: around to the first
    editor->GetView().GetSel(start, end);
    EXPECT_EQ(0, start);

    find->SetDlgItemText(CFindReplaceDialog::kFindText, "JUMP");
    // No match shows one box. Cancel destroys the dialog, and the editor then reports no Find
    // dialog.
    kvtest::Click(find->GetDlgItem(IDOK));
    EXPECT_EQ(std::vector<CString>{"Could not find text"}, Messages());
    kvtest::Click(find->GetDlgItem(IDCANCEL));
    EXPECT_EQ(nullptr, editor->GetFindDialog());

    // A selection is the next search's text.
    editor->GetView().SetSel(8, 14);  // a line end counts two
    editor->SendMessage(WM_COMMAND, ID_EDITOR_FIND);
    ASSERT_NE(nullptr, editor->GetFindDialog());
    CString text;
    editor->GetFindDialog()->GetDlgItemText(CFindReplaceDialog::kFindText, text);
    EXPECT_EQ(CString("MOVE b"), text);
}

TEST_F(EditorTest, TheContextMenuGreysWhatCannotBeDone)
{
    CQvxEditorFrame* editor = NewEditor();
    ASSERT_NE(nullptr, editor);
    // Builds the context menu anew on each call and collects the text of every enabled item.
    // Separators have empty text and are skipped.
    const auto states = [&]() {
        CMenu menu;
        editor->GetView().BuildContextMenu(menu);
        std::vector<CString> enabled;
        for (int i = 0; i < menu.GetMenuItemCount(); ++i) {
            CString text;
            menu.GetMenuString(static_cast<UINT>(i), text, MF_BYPOSITION);
            if (!text.IsEmpty() && !(menu.GetMenuState(static_cast<UINT>(i), MF_BYPOSITION) & MF_GRAYED))
                enabled.push_back(text);
        }
        return enabled;
    };
    for (const CString& text : states())
        EXPECT_TRUE(text == "Paste") << text.GetString();  // an empty text: at most Paste
    kvtest::TypeText(&editor->GetView(), "ab cd");
    editor->GetView().SetSel(0, 2);
    std::vector<CString> enabled = states();
    for (const char* text : {"Undo", "Cut", "Copy", "Delete", "Select All"})
        EXPECT_NE(enabled.end(), std::find(enabled.begin(), enabled.end(), CString(text))) << text;
    // The Delete command removes the selected "ab", leaving " cd"; one Undo brings back "ab cd".
    EXPECT_TRUE(editor->GetView().RunEditCommand(CQvxRichEditView::kDeleteCommand));
    EXPECT_EQ(CString(" cd"), Text(editor));
    editor->GetView().Undo();
    EXPECT_EQ(CString("ab cd"), Text(editor));
    // A typed blank ends an undo step: undo takes back the last word only.
    editor->GetView().Undo();
    EXPECT_EQ(CString("ab"), Text(editor));
}

TEST_F(EditorTest, TheWindowMenuListsEditorsFirst)
{
    CQvxEditorFrame* editor = NewEditor();
    ASSERT_NE(nullptr, editor);
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|&Demo"));
    // The command id is sent as given, after the Demo item has opened a drive window.
    Frame()->SendMessage(WM_COMMAND, 32799);
    EXPECT_EQ(1, kvtest::MenuItemState(Frame(), "&Window|&1 Editor - KVEdit1.txt"));
    // The editor is item 1 of the Window menu although the drive window was opened after it.
    // Choosing the item makes it the active MDI child.
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Window|&1 Editor - KVEdit1.txt"));
    EXPECT_EQ(editor, Frame()->MDIGetActive());
}

TEST_F(EditorTest, TheWindowsListShowsEditorsAfterDriveWindowsAndAnEditorThatRefusesStays)
{
    CQvxEditorFrame* editor = NewEditor();
    ASSERT_NE(nullptr, editor);
    kvtest::TypeText(&editor->GetView(), "unsaved");
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|&Demo"));
    Frame()->SendMessage(WM_COMMAND, 32799);
    // The drive window's title is read from the first entry of the frame's update list, to match
    // the list's first row.
    CString terminal;
    Frame()->GetUpdateList()->GetHead()->GetWnd()->GetWindowText(terminal);
    // The callback is registered before the command is sent, because the command blocks in the
    // dialog's modal loop and the callback runs inside it.
    kvtest::OnNextModal([&](CWnd* window) {
        auto* dialog = static_cast<CQvxOpenWindowsListDlg*>(window);
        CListCtrl& list = dialog->GetList();
        ASSERT_EQ(2, list.GetItemCount());
        EXPECT_EQ(terminal, list.GetItemText(0, 0));
        EXPECT_EQ(CString("Editor - KVEdit1.txt*"), list.GetItemText(1, 0));
        list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
        // Cancel on the unsaved-text question refuses the close. Both rows stay, the selection is
        // cleared, and the editor is still open after OK.
        AfxQueueScriptedAnswer(IDCANCEL);  // keep the unsaved text
        kvtest::Click(dialog->GetDlgItem(IDC_OPEN_WINDOWS_CLOSE));
        EXPECT_EQ(2, list.GetItemCount());
        EXPECT_EQ(0, list.GetSelectedCount());
        kvtest::Click(dialog->GetDlgItem(IDOK));
    });
    Frame()->SendMessage(WM_COMMAND, 16000);
    EXPECT_TRUE(Editors().Contains(editor));
}

TEST_F(EditorTest, SaveAllSavesEachEditorAndSendsANewOneToSaveAs)
{
    const CString opened = File("opened.txt");
    WriteBytes(opened, "A\r\n");
    CQvxEditorFrame* first = Open(opened);
    CQvxEditorFrame* second = NewEditor();
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    kvtest::TypeText(&first->GetView(), "1");
    kvtest::TypeText(&second->GetView(), "2");
    const CString chosen = File("new.txt");
    kvtest::QueueFileDialogAnswer(chosen);
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|Editor|Save All"));
    // Typing at the opened file's start gives "1A\r\n". The new editor has no name, so Save All
    // sends it to Save As, which takes the queued answer.
    EXPECT_EQ("1A\r\n", ReadBytes(opened));  // an opened file is shown from its start, the caret there
    EXPECT_EQ("2", ReadBytes(chosen));
    EXPECT_EQ(CString("Editor - new.txt"), TitleOf(second));
    // The newly named file goes on top of the list, ahead of the file that was opened earlier.
    const std::vector<CString> recent = {chosen, opened};
    EXPECT_EQ(recent, Recent());
}

TEST_F(EditorTest, ADownloadThroughTheBackupEngineFillsTheEditorWhichRefusesToCloseMeanwhile)
{
    CQvxEditorFrame* editor = NewEditor();
    ASSERT_NE(nullptr, editor);
    // The toolbar state is refreshed before each read; without a link the download button is
    // greyed, and after Demo it is enabled.
    editor->UpdateToolBar();
    EXPECT_FALSE(editor->GetToolBar().IsButtonEnabled(ID_EDITOR_DOWNLOAD)) << "no link";
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|&Demo"));
    editor->UpdateToolBar();
    EXPECT_TRUE(editor->GetToolBar().IsButtonEnabled(ID_EDITOR_DOWNLOAD));
    Messages();
    // OK is clicked on the dialog the download shows, and the transfer then runs in the real
    // engine.
    kvtest::OnNextModal([&](CWnd* dialog) { kvtest::Click(dialog->GetDlgItem(IDOK)); });
    editor->SendMessage(WM_COMMAND, ID_EDITOR_DOWNLOAD);
    ASSERT_EQ(1, editor->IsBusy());
    editor->SendMessage(WM_CLOSE);
    EXPECT_TRUE(Editors().Contains(editor));
    // Waits up to 60000 ms for the download to end. The editor then holds the file's text and
    // counts it as unsaved, so No is queued for the close question.
    ASSERT_TRUE(Wait([&] { return !editor->IsBusy(); }, 60000));
    EXPECT_NE(-1, Text(editor).Find("; KORVANE BACKUP FILE")) << Text(editor).Left(200).GetString();
    EXPECT_EQ(CString("Editor - KVEdit1.txt*"), TitleOf(editor));
    AfxQueueScriptedAnswer(IDNO);
    editor->SendMessage(WM_CLOSE);
    EXPECT_FALSE(Editors().Contains(editor));
}

// The editor menu's Save As (and its key, Ctrl+Shift+S) saves the editor in front under the name
// chosen, leaving the file it was opened from as it was; Ctrl+S saves it where it is.
TEST_F(EditorTest, SaveAsFromTheMenuAndItsKeyWritesTheNewFileAndKeepsTheOld)
{
    OpenDemo();
    const CString opened = File("program.txt");
    CQvxEditorFrame* editor = OpenAndType(opened, "A\r\n", "1");
    ASSERT_NE(nullptr, editor);
    const CString copy = File("copy.txt");
    kvtest::QueueFileDialogAnswer(copy);
    // The editor takes the new name, so the key presses after it act on copy.txt, not on
    // program.txt.
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|Editor|Save &As..."));
    EXPECT_EQ("1A\r\n", ReadBytes(copy));
    EXPECT_EQ("A\r\n", ReadBytes(opened));
    EXPECT_EQ(CString("Editor - copy.txt"), TitleOf(editor));

    kvtest::TypeText(&editor->GetView(), "2");
    const CString second = File("second.txt");
    kvtest::QueueFileDialogAnswer(second);
    kvtest::PressKey(&editor->GetView(), 'S', true, true);
    // The second Save As leaves copy.txt at its earlier "1A\r\n". Ctrl+S then writes second.txt
    // without a dialog.
    EXPECT_EQ("12A\r\n", ReadBytes(second));
    EXPECT_EQ("1A\r\n", ReadBytes(copy));
    kvtest::TypeText(&editor->GetView(), "3");
    kvtest::PressKey(&editor->GetView(), 'S', true);
    EXPECT_EQ("123A\r\n", ReadBytes(second));
    EXPECT_EQ(CString("Editor - second.txt"), TitleOf(editor));
    EXPECT_EQ(std::vector<CString>{}, Messages());
}

// The commands for the editors are offered only while an editor is open.
TEST_F(EditorTest, TheEditorsCommandsAreEnabledOnlyWhileAnEditorIsOpen)
{
    OpenDemo();
    const char* const commands[] = {"&File|Editor|&Save", "&File|Editor|Save &As...", "&File|Editor|Save All",
                                    "&File|Editor|Close All", "&Window|Close All Editor Windows"};
    // State 0 is greyed, 1 enabled. All five commands are greyed before an editor exists, enabled
    // with one unchanged editor, and greyed again after closing it, which asks nothing.
    for (const char* command : commands)
        EXPECT_EQ(0, kvtest::MenuItemState(Frame(), command)) << command << ", no editor";
    CQvxEditorFrame* editor = NewEditor();
    ASSERT_NE(nullptr, editor);
    for (const char* command : commands)
        EXPECT_EQ(1, kvtest::MenuItemState(Frame(), command)) << command << ", an editor open";
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Window|Close All Editor Windows"));
    ASSERT_TRUE(Editors().IsEmpty());
    for (const char* command : commands)
        EXPECT_EQ(0, kvtest::MenuItemState(Frame(), command)) << command << ", the editor closed";
}
