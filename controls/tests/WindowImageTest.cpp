/*
 * Tests that drive the window-image export dialog through scripted modal handlers, then check the
 * exported file, the clipboard image, the capture callbacks and the message-box log. CScope paints
 * blue normally and yellow between a BeginImageCapture for printing and the next EndImageCapture,
 * so a pixel's colour shows which scheme was captured. Each fixture test queues a handler with
 * kvtest::OnNextModal before calling ExportWindowImage, then reads the boxes shown through Log.
 * Separate tests check that CBitBlitter keeps its bitmap across saves at an unchanged size, and
 * that window shots leave the message-box log, serial and queued answers as they were.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>
#include <vector>

#include "controls/BitBlitter.h"
#include "controls/WindowImageExport.h"
#include "resources/ids/ExportWindowImageIds.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/PaintDC.h"
#include "platform/ui/UserInput.h"
#include "platform/ui/WinApp.h"
#include "testing/TempDir.h"
#include "testing/UiPrinters.h"
#include "testing/WindowShot.h"

namespace {

// A window that paints itself blue, or yellow while captured for printing.
class CScope : public CWnd, public CSaveWindowImageCB {
public:
    // Each callback is recorded as a string so a test can compare the exact sequence; a "begin"
    // entry lists x, y, width, height and the printing flag, so "begin 0 0 64 48 1" is a 64 by 48
    // capture for printing.
    std::vector<CString> calls;
    // Read by OnPaint; set only from a BeginImageCapture with nonzero forPrinting until the next
    // EndImageCapture.
    bool printing = false;
    // The 120 by 80 rectangle is what the dialog offers as the default size, and what gets
    // exported when the size fields are left alone.
    CScope() { CreateEx(0, nullptr, "Scope", WS_POPUP | WS_VISIBLE, CRect(0, 0, 120, 80), nullptr, 0); }
    void BeginImageCapture(int x, int y, int width, int height, int forPrinting) override
    {
        CString call;
        call.Format("begin %d %d %d %d %d", x, y, width, height, forPrinting);
        calls.push_back(call);
        printing = forPrinting != 0;
    }
    void EndImageCapture() override
    {
        calls.push_back("end");
        printing = false;
    }

protected:
    void OnPaint()
    {
        CPaintDC dc(this);
        // The rectangle is larger than every size these tests capture, so the whole image is a
        // single colour.
        dc.FillSolidRect(CRect(0, 0, 2000, 2000), printing ? RGB(255, 255, 0) : RGB(0, 0, 255));
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CScope, CWnd)
    ON_WM_PAINT()
END_MESSAGE_MAP()

void SetEdit(CWnd* dialog, int id, const char* text) { dialog->SetDlgItemText(id, text); }

class WindowImageTest : public ::testing::Test {
protected:
    // Discards boxes left by earlier tests, so each Log call holds only boxes shown since the last
    // take.
    void SetUp() override { AfxTakeScriptedMessageLog(); }
    std::vector<CString> Log() { return AfxTakeScriptedMessageLog(); }
    TempDir m_dir;
};
}  // namespace

TEST_F(WindowImageTest, ExportedPngLoadsBackAtTheAskedSize)
{
    CScope scope;
    const std::string path = m_dir.File("scope.png");
    CString shownWidth, shownHeight;
    // The handler runs on the shown dialog: it reads the offered size first, then changes the
    // fields and presses OK.
    kvtest::OnNextModal([&](CWnd* d) {
        d->GetDlgItemText(IDC_EXPORT_WIDTH, shownWidth);
        d->GetDlgItemText(IDC_EXPORT_HEIGHT, shownHeight);
        SetEdit(d, IDC_EXPORT_WIDTH, "64");
        SetEdit(d, IDC_EXPORT_HEIGHT, "48");
        kvtest::Click(d->GetDlgItem(IDC_EXPORT_PNG));
        // The default is not for printing, as the later "begin ... 0" entries show, so this click
        // turns printing on.
        kvtest::Click(d->GetDlgItem(IDC_EXPORT_FOR_PRINTING));
        SetEdit(d, IDC_EXPORT_PATH, path.c_str());
        kvtest::Click(d->GetDlgItem(IDOK));
    });
    // Returns 1 for a completed export; passing the window as the callback produces the begin/end
    // pair checked below.
    EXPECT_EQ(ExportWindowImage(&scope, &scope), 1);
    EXPECT_EQ(shownWidth, "120") << "the window's client size is offered";
    EXPECT_EQ(shownHeight, "80");
    EXPECT_EQ(scope.calls, (std::vector<CString>{"begin 0 0 64 48 1", "end"}));
    CBitmap back;
    ASSERT_TRUE(back.LoadImage(path.c_str()));
    EXPECT_EQ(back.GetBitmapDimension(), CSize(64, 48));
    // Yellow at (10, 10) proves the picture was painted while printing was set, that is, between
    // begin and end.
    EXPECT_EQ(back.GetPixel(10, 10), RGB(255, 255, 0)) << "captured in the printing scheme";
    const auto log = Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], CString("MSGBOX:Image successfully exported to \"") + path.c_str() + "\".");
    // Only scope.png remains in the directory.
    EXPECT_EQ(m_dir.CountEntries(), 1) << "no temporary file is left";
}

TEST_F(WindowImageTest, GifThroughGiflib)
{
    CScope scope;
    const std::string path = m_dir.File("scope.gif");
    // A link where a fixed temporary name would be must not be written through.
    m_dir.Write("victim", "untouched");
    // The victim's contents are checked at the end to show the GIF reached its path without
    // writing through this link.
    ASSERT_EQ(symlink(m_dir.File("victim").c_str(), (path + ".kvtmp").c_str()), 0);
    kvtest::OnNextModal([&](CWnd* d) {
        kvtest::Click(d->GetDlgItem(IDC_EXPORT_GIF));
        SetEdit(d, IDC_EXPORT_PATH, path.c_str());
        kvtest::Click(d->GetDlgItem(IDOK));
    });
    // With a null callback no capture calls are made, so the window is captured in its normal
    // blue.
    ASSERT_EQ(ExportWindowImage(&scope, nullptr), 1);
    // Every GIF file starts with the "GIF8" signature.
    EXPECT_EQ(m_dir.Read("scope.gif").substr(0, 4), "GIF8");
    CBitmap back;
    ASSERT_TRUE(back.LoadImage(path.c_str()));
    EXPECT_EQ(back.GetBitmapDimension(), CSize(120, 80));
    const COLORREF middle = back.GetPixel(60, 40);
    // Pure blue is (0, 0, 255); the limits of 240 and 16 allow for the small shift that palette
    // reduction can cause.
    EXPECT_GT(GetBValue(middle), 240) << "blue, within what 256 colours keep";
    EXPECT_LT(GetRValue(middle) + GetGValue(middle), 16);
    EXPECT_EQ(m_dir.Read("victim"), "untouched");
}

TEST_F(WindowImageTest, ClipboardTargetDisablesTheFileControlsAndOwnsItsImage)
{
    CScope scope;
    // Each flag starts opposite to the value expected, so a handler that never ran fails every
    // check.
    bool okEnabledWithoutPath = false, okEnabledForFileWithoutPath = true, typeEnabled = true, browseEnabled = true,
         widthEnabled = false;
    kvtest::OnNextModal([&](CWnd* d) {
        // Read before the clipboard is chosen: with a file target and an empty path, OK is
        // disabled.
        okEnabledForFileWithoutPath = d->GetDlgItem(IDOK)->IsWindowEnabled();
        kvtest::Click(d->GetDlgItem(IDC_EXPORT_TO_CLIPBOARD));
        okEnabledWithoutPath = d->GetDlgItem(IDOK)->IsWindowEnabled();
        typeEnabled = d->GetDlgItem(IDC_EXPORT_BMP)->IsWindowEnabled() || d->GetDlgItem(IDC_EXPORT_GIF)->IsWindowEnabled();
        browseEnabled = d->GetDlgItem(IDC_EXPORT_BROWSE)->IsWindowEnabled() || d->GetDlgItem(IDC_EXPORT_PATH)->IsWindowEnabled();
        widthEnabled = d->GetDlgItem(IDC_EXPORT_WIDTH)->IsWindowEnabled();
        kvtest::Click(d->GetDlgItem(IDOK));
    });
    ASSERT_EQ(ExportWindowImage(&scope, nullptr), 1);
    EXPECT_FALSE(okEnabledForFileWithoutPath);
    EXPECT_TRUE(okEnabledWithoutPath);
    EXPECT_FALSE(typeEnabled);
    EXPECT_FALSE(browseEnabled);
    EXPECT_TRUE(widthEnabled) << "the size stays editable for the clipboard";
    EXPECT_EQ(Log(), std::vector<CString>{"MSGBOX:Image successfully exported to clipboard"});

    // A second export of the same size reuses the exporter's bitmap; the clipboard's copy stays whole.
    kvtest::OnNextModal([&](CWnd* d) {
        kvtest::Click(d->GetDlgItem(IDC_EXPORT_TO_CLIPBOARD));
        kvtest::Click(d->GetDlgItem(IDOK));
    });
    // Same 120 by 80 size as the first export.
    ASSERT_EQ(ExportWindowImage(&scope, nullptr), 1);
    CBitmap pasted;
    // A full-size blue image shows the clipboard holds its own picture, not the exporter's reused
    // bitmap.
    ASSERT_TRUE(GetClipboardImage(pasted));
    EXPECT_EQ(pasted.GetBitmapDimension(), CSize(120, 80));
    EXPECT_EQ(pasted.GetPixel(5, 5), RGB(0, 0, 255));
}

TEST_F(WindowImageTest, CancelExportsNothingAndCallsNoCallback)
{
    CScope scope;
    // Cancel makes ExportWindowImage return 0.
    kvtest::OnNextModal([](CWnd* d) { kvtest::Click(d->GetDlgItem(IDCANCEL)); });
    EXPECT_EQ(ExportWindowImage(&scope, &scope), 0);
    // No begin is recorded, so the capture starts only after OK.
    EXPECT_TRUE(scope.calls.empty());
    EXPECT_TRUE(Log().empty());
}

TEST_F(WindowImageTest, EveryFailingStepIsReportedAndTheCaptureAlwaysEnds)
{
    CScope scope;
    // Reused for two runs, each failing at a different step.
    auto toClipboard = [](CWnd* d) {
        kvtest::Click(d->GetDlgItem(IDC_EXPORT_TO_CLIPBOARD));
        SetEdit(d, IDC_EXPORT_WIDTH, "33");  // a new size: the bitmap must be made
        kvtest::Click(d->GetDlgItem(IDOK));
    };
    // The next bitmap creation fails; the calls still show the begin matched by an end.
    kvtest::FailNextBitmap();
    kvtest::OnNextModal(toClipboard);
    EXPECT_EQ(ExportWindowImage(&scope, &scope), 0);
    EXPECT_EQ(scope.calls, (std::vector<CString>{"begin 0 0 33 80 0", "end"}));
    EXPECT_EQ(Log(), std::vector<CString>{"MSGBOX:Error exporting image"});

    // A clipboard that won't open gives the same generic message as a failed bitmap.
    kvtest::FailNextClipboardOpen();
    kvtest::OnNextModal(toClipboard);
    EXPECT_EQ(ExportWindowImage(&scope, &scope), 0);
    EXPECT_EQ(Log(), std::vector<CString>{"MSGBOX:Error exporting image"});

    // A missing folder fails the file write; the message quotes the path and the system's error
    // text.
    kvtest::OnNextModal([&](CWnd* d) {
        SetEdit(d, IDC_EXPORT_PATH, m_dir.File("no/such/folder/x.png").c_str());
        kvtest::Click(d->GetDlgItem(IDOK));
    });
    EXPECT_EQ(ExportWindowImage(&scope, nullptr), 0);
    const CString refused = ("MSGBOX:Error exporting image to \"" + m_dir.File("no/such/folder/x.png") +
                             "\" (No such file or directory).")
                                .c_str();
    EXPECT_EQ(Log(), std::vector<CString>{refused});
    // Four entries: a begin/end pair from each of the two clipboard runs, since the file run
    // passed no callback.
    EXPECT_EQ(scope.calls.size(), 4u) << "one begin and one end for each capture";
}

TEST_F(WindowImageTest, SizesOutsideTheRangeAreRefusedAndBrowseFillsThePath)
{
    CScope scope;
    kvtest::OnNextModal([&](CWnd* d) {
        // 0 is below the allowed range and 10001 above it; each is refused with a box and the
        // dialog stays open.
        SetEdit(d, IDC_EXPORT_WIDTH, "0");
        SetEdit(d, IDC_EXPORT_PATH, "x.png");
        kvtest::Click(d->GetDlgItem(IDOK));
        EXPECT_TRUE(d->IsWindowVisible());
        SetEdit(d, IDC_EXPORT_WIDTH, "10001");
        kvtest::Click(d->GetDlgItem(IDOK));
        SetEdit(d, IDC_EXPORT_WIDTH, "50");
        // With the path cleared, Browse takes its path from the queued file-dialog answer, and OK
        // becomes enabled again.
        SetEdit(d, IDC_EXPORT_PATH, "");
        kvtest::QueueFileDialogAnswer(m_dir.File("picked.bmp").c_str());
        kvtest::Click(d->GetDlgItem(IDC_EXPORT_BROWSE));
        CString path;
        d->GetDlgItemText(IDC_EXPORT_PATH, path);
        EXPECT_EQ(path, m_dir.File("picked.bmp").c_str());
        EXPECT_TRUE(d->GetDlgItem(IDOK)->IsWindowEnabled());
        kvtest::Click(d->GetDlgItem(IDOK));
    });
    EXPECT_EQ(ExportWindowImage(&scope, nullptr), 1);
    const auto log = Log();
    // Two range refusals plus the success box for picked.bmp.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], "MSGBOX:Please enter an integer between 1 and 10000.");
    EXPECT_EQ(log[1], "MSGBOX:Please enter an integer between 1 and 10000.");
    CBitmap back;
    ASSERT_TRUE(back.LoadImage(m_dir.File("picked.bmp").c_str()));
    // The width comes from the edited 50; the height keeps the default 80.
    EXPECT_EQ(back.GetBitmapDimension(), CSize(50, 80));
}

TEST(BitBlitterTest, SameSizeKeepsTheBitmapThroughSaves)
{
    TempDir dir;
    CBitBlitter blitter;
    ASSERT_TRUE(blitter.Create(nullptr, CRect(0, 0, 16, 8)));
    const void* first = blitter.GetBitmap().GetSafeHandle();
    blitter.GetDC()->FillSolidRect(CRect(0, 0, 16, 8), RGB(9, 8, 7));
    ASSERT_TRUE(blitter.SaveToFile(dir.File("a.png").c_str()));
    ASSERT_TRUE(blitter.Create(nullptr, CRect(0, 0, 16, 8)));
    // The same handle shows that Create at an unchanged size keeps the bitmap instead of making a
    // new one.
    EXPECT_EQ(blitter.GetBitmap().GetSafeHandle(), first);
    EXPECT_EQ(blitter.GetBitmap().GetPixel(3, 3), RGB(9, 8, 7)) << "the kept bitmap is whole after saving";
    ASSERT_TRUE(blitter.SaveToFile(dir.File("b.jpg").c_str()));
    // A new width of 20 gives a bitmap of 20 by 8.
    ASSERT_TRUE(blitter.Create(nullptr, CRect(0, 0, 20, 8)));
    EXPECT_EQ(blitter.GetBitmap().GetBitmapDimension(), CSize(20, 8));
    // SaveToFile returns false for the .tiff extension.
    EXPECT_FALSE(blitter.SaveToFile(dir.File("c.tiff").c_str()));
}

// A shot is unseen by the boxes of the window under test: a case that counts its
// window's boxes, or has queued the answer of the next, runs alike with shots on.
TEST(WindowShotTest, AnyWindowSavesAsPngThroughTheExportUnseenByItsBoxes)
{
    TempDir dir;
    CScope scope;
    AfxTakeScriptedMessageLog();
    AfxQueueScriptedAnswer(IDNO);
    // Counts the message boxes shown; it must not change while shots are taken.
    const unsigned boxes = AfxGetMessageBoxSerial();
    // SaveWindowPng must neither show a box nor use up the queued IDNO.
    ASSERT_TRUE(SaveWindowPng(&scope, dir.File("shot.png")));
    CBitmap back;
    ASSERT_TRUE(back.LoadImage(dir.File("shot.png").c_str()));
    EXPECT_EQ(back.GetBitmapDimension(), CSize(120, 80));
    EXPECT_EQ(AfxTakeScriptedMessageLog(), std::vector<CString>{});
    EXPECT_EQ(AfxGetMessageBoxSerial(), boxes);

    // With the folder set, Screenshot() leaves its picture there, as unseen.
    const char* kept = std::getenv("KORVANE_SCREENSHOTS");
    // The previous value is saved so the variable can be put back, or removed if it was unset,
    // once the shot is taken.
    const std::string before = kept ? kept : "";
    setenv("KORVANE_SCREENSHOTS", dir.path().c_str(), 1);
    // With the variable set, the picture goes to named.png in that folder.
    Screenshot(&scope, "named");
    if (kept)
        setenv("KORVANE_SCREENSHOTS", before.c_str(), 1);
    else
        unsetenv("KORVANE_SCREENSHOTS");
    EXPECT_TRUE(back.LoadImage(dir.File("named.png").c_str()));
    EXPECT_EQ(AfxGetMessageBoxSerial(), boxes);

    // The IDNO queued before the shots still answers this box, proving neither shot used it.
    EXPECT_EQ(AfxMessageBox("Go on?", MB_YESNO), IDNO) << "the queued answer is still the window's";
    EXPECT_EQ(AfxTakeScriptedMessageLog(), std::vector<CString>{"MSGBOX:Go on?"});
}
