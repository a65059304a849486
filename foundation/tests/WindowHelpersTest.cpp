/*
 * Checks the window helpers on visible popup frames. Covered are saving and restoring window
 * placement through archives and the profile, with rescaling to the present screen, and chains of
 * window-procedure handlers. Also covered are moving windows onto the screen, font setup, groups
 * of dialog controls, and the list, combo, text, gradient and folder-dialog helpers. ScreenOf sets
 * the reported screen size for its scope, and TempDir, ReplacedFiles and queued file-dialog
 * answers supply the files, write counts and dialog replies.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/DWinProcHandler.h"
#include "foundation/DlgControlGroupList.h"
#include "foundation/WindowBoundHelpers.h"
#include "foundation/WindowHelpers.h"
#include "foundation/WindowPlacement.h"
#include "testing/UiPrinters.h"
#include "platform/core/Archive.h"
#include "platform/core/File.h"
#include "platform/core/Profile.h"
#include "platform/core/SpecialFolders.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/Button.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/UserInput.h"
#include "platform/ui/WinApp.h"
#include "testing/ReplacedFiles.h"
#include "testing/TempDir.h"

namespace {

// A visible popup at the given screen rectangle. Its class name is what puts saved places under
// the "WINDOWPOS.CTestFrame" section checked below.
class CTestFrame : public CWnd {
public:
    CTestFrame(int x = 100, int y = 50, int w = 400, int h = 300)
    {
        CreateEx(0, nullptr, "Frame", WS_POPUP | WS_VISIBLE, CRect(x, y, x + w, y + h), nullptr, 0);
    }
};

class ScreenOf {
public:
    // Sets the screen size and monitor count the code under test sees; the destructor passes all
    // zeros, which ends the setting.
    ScreenOf(int w, int h, int monitors = 1) { kvtest::OverrideScreen(w, h, monitors); }
    ~ScreenOf() { kvtest::OverrideScreen(0, 0, 0); }
};

CRect RectOf(CWnd& wnd)
{
    CRect r;
    wnd.GetWindowRect(&r);
    return r;
}

// Appends its tag on WM_USER + 5, and can detach another handler from inside dispatch. It always
// returns 0.
class CRecorder : public CDWinProcHandler {
public:
    explicit CRecorder(std::vector<int>* order, int tag) : m_order(order), m_tag(tag) {}
    CDWinProcHandler* detachOnMessage = nullptr;
    LRESULT HandleWindowMessage(HWND, UINT message, WPARAM, LPARAM) override
    {
        if (message == WM_USER + 5) {
            m_order->push_back(m_tag);
            if (detachOnMessage)
                detachOnMessage->DetachFromWindow();
        }
        return 0;
    }

private:
    std::vector<int>* m_order;
    int m_tag;
};

}  // namespace

TEST(WindowPlacementTest, LayoutArchiveRescalesToThePresentScreen)
{
    TempDir dir;
    const std::string path = dir.File("layout.bin");
    {
        // Saving happens inside a scope, so the archive and file are closed before the file is
        // read back.
        ScreenOf hd(1920, 1080);
        CTestFrame frame(100, 60, 400, 300);
        CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&file, CArchive::store);
        EXPECT_TRUE(SaveWindowPlacement(&ar, &frame));
        // The archive is closed before the file so that its buffer reaches the file.
        ar.Close();
        file.Close();
    }
    ScreenOf uhd(3840, 2160);
    CTestFrame frame(0, 0, 10, 10);
    CFile file(path.c_str(), CFile::modeRead);
    CArchive ar(&file, CArchive::load);
    // 1 asks for rescaling: 3840 / 1920 = 2, so the origin (100, 60) becomes (200, 120) while the
    // 400 × 300 size stays.
    ASSERT_TRUE(RestoreWindowPlacement(&ar, &frame, 1));
    EXPECT_EQ(RectOf(frame), CRect(200, 120, 600, 420)) << "moved by the screen's scale, same size";
}

TEST(WindowPlacementTest, ProfileRoundTripAndAnUnsavedClassMovesNothing)
{
    TempDir dir;
    CTestFrame frame(30, 40, 300, 200);
    // A null archive means the profile. The right and bottom keys are stored as edges, so bottom =
    // 40 + 200 = 240.
    EXPECT_TRUE(SaveWindowPlacement(nullptr, &frame));
    EXPECT_EQ(AfxGetProfileInt("WINDOWPOS.CTestFrame", "NormalPosition_left", -1), 30u);
    EXPECT_EQ(AfxGetProfileInt("WINDOWPOS.CTestFrame", "NormalPosition_bottom", -1), 240u);
    frame.MoveWindow(0, 0, 50, 50);
    ASSERT_TRUE(RestoreWindowPlacement(nullptr, &frame, 0));
    EXPECT_EQ(RectOf(frame), CRect(30, 40, 330, 240));

    CWindowPlacement other;
    // A name never saved reads back as zeros; the call still returns true, but the window does not
    // move.
    ASSERT_TRUE(other.RestoreFromProfile(FALSE, &frame, "never saved", TRUE));
    EXPECT_EQ(CRect(other.rcNormalPosition), CRect(0, 0, 0, 0));
    EXPECT_EQ(RectOf(frame), CRect(30, 40, 330, 240)) << "an all-zero rectangle is not applied";
    other.RestoreFromProfile(TRUE, &frame, "never saved", TRUE);
    EXPECT_EQ(RectOf(frame), CRect(30, 40, 330, 240)) << "nor with keep size: no window goes to the corner";

    // Left 500 past right 100 makes an inverted rectangle.
    AfxWriteProfileInt("WINDOWPOS.CTestFrame.bad", "NormalPosition_left", 500);
    AfxWriteProfileInt("WINDOWPOS.CTestFrame.bad", "NormalPosition_right", 100);
    other.RestoreFromProfile(FALSE, &frame, "bad", TRUE);
    EXPECT_EQ(RectOf(frame), CRect(30, 40, 330, 240)) << "a damaged rectangle is not applied either";
    // Coordinates no screen has: their width once overflowed (the layout fuzzer's find).
    AfxWriteProfileInt("WINDOWPOS.CTestFrame.far", "NormalPosition_left", -2147483422);
    AfxWriteProfileInt("WINDOWPOS.CTestFrame.far", "NormalPosition_right", 576);
    AfxWriteProfileInt("WINDOWPOS.CTestFrame.far", "ScreenSize_x", 1);
    AfxWriteProfileInt("WINDOWPOS.CTestFrame.far", "ScreenSize_y", 1);
    AfxWriteProfileInt("WINDOWPOS.CTestFrame.far", "MonitorCnt", 1);
    CWindowPlacement far;
    far.m_rescale = 1;  // as a layout's placement is
    // 576 − (−2147483422) = 2147483998, which is above the int maximum of 2147483647.
    far.RestoreFromProfile(FALSE, &frame, "far", TRUE);
    EXPECT_EQ(RectOf(frame), CRect(30, 40, 330, 240)) << "a rectangle beyond every screen is not applied";

    CWindowPlacement keep;
    AfxWriteProfileInt("WINDOWPOS.CTestFrame.keep", "NormalPosition_left", 5);
    AfxWriteProfileInt("WINDOWPOS.CTestFrame.keep", "NormalPosition_top", 6);
    // Keep size takes only left and top from the profile (5, 6) and adds the window's current 300
    // × 200.
    keep.RestoreFromProfile(TRUE, &frame, "keep", TRUE);
    EXPECT_EQ(RectOf(frame), CRect(5, 6, 305, 206)) << "keep size takes the window's present size";
}

// Every window's close saves its place: one write of the profile for all its
// keys, and none when the place is as saved.
TEST(WindowPlacementTest, ASaveWritesTheProfileOnceAndAnUnchangedPlaceNotAtAll)
{
    TempDir dir;
    CTestFrame frame(30, 40, 300, 200);
    // The watcher counts replacements of profile.ini, and each Take returns the count since the
    // previous call.
    ReplacedFiles writes(AfxGetConfigFolder().GetString());
    ASSERT_TRUE(writes.IsWatching());
    ASSERT_TRUE(CWindowPlacement().SaveToProfile(&frame, "count"));
    EXPECT_EQ(writes.Take("profile.ini"), 1);
    ASSERT_TRUE(CWindowPlacement().SaveToProfile(&frame, "count"));
    EXPECT_EQ(writes.Take("profile.ini"), 0) << "the same place again";
    // Moving x to 60 changes the place, so the next save writes again.
    frame.MoveWindow(60, 40, 300, 200);
    ASSERT_TRUE(CWindowPlacement().SaveToProfile(&frame, "count"));
    EXPECT_EQ(writes.Take("profile.ini"), 1);

    CWindowPlacement back;
    back.RestoreFromProfile(FALSE, &frame, "count", FALSE);
    EXPECT_EQ(CRect(back.rcNormalPosition), CRect(60, 40, 360, 240));
    // The screen width and monitor count at save time are stored beside the rectangle and read
    // back with it.
    EXPECT_EQ(back.m_savedScreenWidth, GetSystemMetrics(SM_CXVIRTUALSCREEN));
    EXPECT_EQ(back.m_savedMonitorCount, GetSystemMetrics(SM_CMONITORS));
}

TEST(WindowPlacementTest, ShortOrOldArchives)
{
    TempDir dir;
    CTestFrame frame(10, 10, 100, 100);
    // Twenty bytes are too short for a placement record: loading fails, and the window stays where
    // it was.
    dir.Write("short.bin", std::string(20, '\1'));
    {
        CFile file(dir.File("short.bin").c_str(), CFile::modeRead);
        CArchive ar(&file, CArchive::load);
        CWindowPlacement placement;
        EXPECT_FALSE(placement.LoadFromArchive(FALSE, &frame, ar, 1, TRUE));
    }
    EXPECT_EQ(RectOf(frame), CRect(10, 10, 110, 110));

    WINDOWPLACEMENT old{};
    old.rcNormalPosition = RECT{70, 80, 170, 180};
    // Four zero bytes followed by a bare WINDOWPLACEMENT, with no screen fields after it.
    std::string bytes(4, '\0');
    bytes.append(reinterpret_cast<const char*>(&old), sizeof old);
    dir.Write("v0.bin", bytes);
    CFile file(dir.File("v0.bin").c_str(), CFile::modeRead);
    CArchive ar(&file, CArchive::load);
    ASSERT_TRUE(RestoreWindowPlacement(&ar, &frame, 0));
    EXPECT_EQ(RectOf(frame), CRect(70, 80, 170, 180)) << "an old layout has no screen data: nothing to rescale";
}

TEST(WinProcHandlerTest, HandlersSeeMessagesInOrderOnceEachAndGiveTheProcedureBack)
{
    CTestFrame a;
    CTestFrame b;
    // The original procedure is kept so its return can be checked after the last handler detaches.
    const LONG_PTR original = GetWindowLongPtr(&a, GWL_WNDPROC);
    std::vector<int> order;
    CRecorder first(&order, 1), second(&order, 2);
    EXPECT_TRUE(first.AttachToWindow(&a));
    EXPECT_TRUE(second.AttachToWindow(&a));
    EXPECT_TRUE(first.AttachToWindow(&a));  // attached twice: listed once, now last
    a.SendMessage(WM_USER + 5);
    // 2 comes before 1 because the second attach moved the first handler to the end.
    EXPECT_EQ(order, (std::vector<int>{2, 1}));
    EXPECT_NE(GetWindowLongPtr(&a, GWL_WNDPROC), original);

    order.clear();
    second.AttachToWindow(&b);
    a.SendMessage(WM_USER + 5);
    b.SendMessage(WM_USER + 5);
    // Attaching second to b took it off a, so a reaches only 1 and b only 2.
    EXPECT_EQ(order, (std::vector<int>{1, 2}));

    first.DetachFromWindow();
    EXPECT_EQ(GetWindowLongPtr(&a, GWL_WNDPROC), original) << "the last handler gone, the procedure is back at once";
    EXPECT_FALSE(first.IsAttached());
    EXPECT_EQ(second.GetAttachedWindow(), &b);
}

TEST(WinProcHandlerTest, HookMayDetachHandlersAndAWindowThatGoesDetachesItsHandlers)
{
    std::vector<int> order;
    // The frame is on the heap so that it can be destroyed and deleted while the handlers live on.
    auto* frame = new CTestFrame;
    CRecorder first(&order, 1), second(&order, 2);
    first.AttachToWindow(frame);
    second.AttachToWindow(frame);
    // The first handler detaches the second during the same dispatch.
    first.detachOnMessage = &second;
    frame->SendMessage(WM_USER + 5);
    EXPECT_EQ(order, std::vector<int>{1}) << "a handler detached by an earlier one is not called";
    EXPECT_FALSE(second.IsAttached());
    frame->DestroyWindow();
    delete frame;
    // Destroying the window detached its remaining handler.
    EXPECT_FALSE(first.IsAttached());
}

TEST(WindowHelpersTest, MoveOntoScreenAndChildrenBounds)
{
    // The screen is 1000 × 800 for the checks below.
    ScreenOf screen(1000, 800);
    CTestFrame tall(100, 50, 200, 900);
    MoveWindowOntoScreen(&tall);
    EXPECT_EQ(RectOf(tall), CRect(100, 0, 300, 900)) << "taller than the screen: top at 0";
    CTestFrame wide(100, -20, 1200, 100);
    MoveWindowOntoScreen(&wide);
    EXPECT_EQ(RectOf(wide), CRect(-200, 0, 1000, 100)) << "wider: right edge on the screen's";
    CTestFrame low(50, 750, 100, 100);
    MoveWindowOntoScreen(&low);
    // A bottom of 850 lies 50 past the screen, so the window moves up 50 to 700.
    EXPECT_EQ(RectOf(low), CRect(50, 700, 150, 800));

    CTestFrame frame(100, 100, 300, 300);
    // With no children the result is this fixed rectangle, not a zero one.
    EXPECT_EQ(GetChildrenBoundingRect(&frame), CRect(-100, -100, -100, -100));
    CButton one, two;
    one.Create("1", WS_CHILD | WS_VISIBLE, CRect(10, 20, 50, 40), &frame, 1);
    two.Create("2", WS_CHILD | WS_VISIBLE, CRect(30, 60, 90, 70), &frame, 2);
    // The union of the two children in client coordinates: (10, 20) to (90, 70).
    EXPECT_EQ(GetChildrenBoundingRect(&frame), CRect(10, 20, 90, 70));
    // TRUE leaves the children hidden and FALSE shows them.
    ShowChildWindows(&frame, TRUE);
    EXPECT_FALSE(one.IsWindowVisible());
    ShowChildWindows(&frame, FALSE);
    EXPECT_TRUE(two.IsWindowVisible());
}

TEST(WindowHelpersTest, LogFontForPointSize)
{
    CTestFrame frame;
    LOGFONT lf;
    // Filling with 0x55 exposes any field the helper leaves unset; lfWidth must come back 0.
    std::memset(&lf, 0x55, sizeof lf);
    MakeLogFontForPointSize(&lf, &frame, "A face name far longer than thirty-one characters", 10, 600);
    // 10 points at 96 dpi is 10 × 96 / 72 = 13.3, truncated to 13. The sign is negative, so it is
    // a character height.
    EXPECT_EQ(lf.lfHeight, -13);
    EXPECT_EQ(lf.lfWeight, 600);
    EXPECT_EQ(lf.lfQuality, 5);
    EXPECT_EQ(lf.lfWidth, 0);
    // The long face name is cut to 31 characters plus its terminator, which fits the 32-byte
    // field.
    EXPECT_EQ(std::strlen(lf.lfFaceName), 31u);
}

TEST(DlgControlGroupListTest, StackedGroupsHideShowAndEnable)
{
    CTestFrame dialog(0, 0, 400, 400);
    CButton a, b, c;
    a.Create("a", WS_CHILD | WS_VISIBLE, CRect(200, 200, 260, 220), &dialog, 11);
    b.Create("b", WS_CHILD | WS_VISIBLE, CRect(270, 210, 300, 250), &dialog, 12);
    c.Create("c", WS_CHILD | WS_VISIBLE, CRect(100, 100, 140, 130), &dialog, 13);
    // Groups map a group number to control IDs and are shown in the order added: 2, then 1.
    CDlgControlGroupList groups(&dialog);
    groups.AddValue(1, 11);
    groups.AddValue(1, 12);
    groups.AddValue(2, 13);
    groups.AddShownGroup(2);
    groups.AddShownGroup(1);
    groups.HideAllGroups();
    EXPECT_FALSE(a.IsWindowVisible());
    // Group 2 is c alone (40 × 30), so it lands at (5, 7)–(45, 37). Group 1 spans a and b, (200,
    // 200)–(300, 250) or 100 × 50, so it lands 10 below 37, from 47 to 97.
    groups.ShowGroupsStacked(5, 7);
    CRect r;
    ASSERT_TRUE(groups.GetGroupRect(2, r));
    EXPECT_EQ(r, CRect(5, 7, 45, 37));
    ASSERT_TRUE(groups.GetGroupRect(1, r));
    EXPECT_EQ(r, CRect(5, 47, 105, 97)) << "10 pixels under the group before, offsets kept";
    EXPECT_TRUE(b.IsWindowVisible());
    EXPECT_TRUE(groups.IsControlInShownGroup(12));
    EXPECT_FALSE(groups.IsControlInShownGroup(99));
    EXPECT_TRUE(groups.EnableGroup(1, FALSE));
    EXPECT_FALSE(a.IsWindowEnabled());
    // Control 77 does not exist in the dialog.
    groups.AddValue(1, 77);
    EXPECT_FALSE(groups.EnableGroup(1, TRUE)) << "a missing control is reported";
    EXPECT_FALSE(groups.EnableGroup(9, TRUE));
}

TEST(WindowBoundHelpersTest, ListColumnsTextsCombosAndGradients)
{
    CTestFrame frame(0, 0, 600, 400);
    CListCtrl list;
    list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 500, 200), &frame, 1);
    for (int i = 0; i < 7; ++i)
        list.InsertColumn(i, "c", LVCFMT_LEFT, 33);
    // The ratios give column 1 7 % and column 5 19 % of the client width, truncated. A column past
    // the ratio table keeps its 33.
    SetListColumnWidthsByRatio(list);
    CRect client;
    list.GetClientRect(&client);
    EXPECT_EQ(list.GetColumnWidth(1), static_cast<int>(0.07 * client.Width()));
    EXPECT_EQ(list.GetColumnWidth(5), static_cast<int>(0.19 * client.Width()));
    EXPECT_EQ(list.GetColumnWidth(6), 33) << "a column past the table keeps its width";
    int sum = 0;
    for (int i = 0; i < 7; ++i)
        sum += list.GetColumnWidth(i);
    // Passes only if the columns fill the client width, or, when the other columns already exceed
    // it, column 0 is 0.
    EXPECT_EQ(sum, std::max(client.Width(), sum - list.GetColumnWidth(0)));

    // Item data points at an int32 kind; row 0 has none.
    std::int32_t kindA = 3, kindB = 11;
    list.InsertItem(0, "none");
    list.InsertItem(1, "a");
    list.InsertItem(2, "b");
    list.SetItemData(1, reinterpret_cast<DWORD_PTR>(&kindA));
    list.SetItemData(2, reinterpret_cast<DWORD_PTR>(&kindB));
    EXPECT_EQ(FindListItemByDataKind(list), 2) << "a row without data is passed over";
    list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    ClearListSelection(list);
    EXPECT_EQ(list.GetSelectedCount(), 0);

    CButton label;
    label.Create("", WS_CHILD | WS_VISIBLE, CRect(0, 250, 100, 270), &frame, 2);
    const CString longText(std::string(30, 'x'));
    label.SetWindowText(longText);
    // The 28-character prefix differs from the 30-character text, so it is written.
    SetWindowTextIfChanged(&label, longText.Left(28));
    CString shown;
    label.GetWindowText(shown);
    EXPECT_EQ(shown, longText.Left(28));
    SetWindowTextInt(&label, -42);
    label.GetWindowText(shown);
    EXPECT_EQ(shown, "-42");

    CComboBox combo;
    combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(0, 300, 100, 400), &frame, 3);
    combo.AddString("one");
    combo.AddString("two");
    combo.SetItemData(0, 10);
    combo.SetItemData(1, 20);
    int data = 0;
    // With nothing selected the call returns 0.
    EXPECT_EQ(GetComboSelectedData(combo, data), 0);
    EXPECT_EQ(SelectComboItemByData(combo, 20, TRUE), 1);
    EXPECT_EQ(GetComboSelectedText(combo), "two");
    EXPECT_EQ(GetComboSelectedData(combo, data), 1);
    EXPECT_EQ(data, 20);
    // An unknown value with FALSE keeps the current selection; with TRUE it clears it to CB_ERR.
    EXPECT_EQ(SelectComboItemByData(combo, 99, FALSE), 0);
    EXPECT_EQ(combo.GetCurSel(), 1);
    EXPECT_EQ(SelectComboItemByData(combo, 99, TRUE), 0);
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);

    CBitmap bitmap;
    // A 10 × 100 bitmap for a vertical gradient: red at the top and blue at the bottom.
    bitmap.CreateCompatibleBitmap(nullptr, 10, 100);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    dc.SelectObject(&bitmap);
    EXPECT_EQ(DrawGradientRect(RGB(0, 0, 255), RGB(255, 0, 0), &dc, 0, 0, 10, 100), 1);
    // The bitmap is released from the DC before its pixels are read.
    dc.SelectObject(static_cast<CBitmap*>(nullptr));
    EXPECT_GT(GetRValue(bitmap.GetPixel(5, 0)), 240) << "the second colour at the top";
    EXPECT_GT(GetBValue(bitmap.GetPixel(5, 99)), 240);

    CString folder = "/start";
    // A queued path answers the next dialog; an empty answer cancels it and leaves the folder as
    // it was.
    kvtest::QueueFileDialogAnswer("/picked/folder");
    EXPECT_EQ(BrowseForFolder("Pick", &frame, folder), 1);
    EXPECT_EQ(folder, "/picked/folder");
    kvtest::QueueFileDialogAnswer("");
    EXPECT_EQ(BrowseForFolder("Pick", &frame, folder), 0);
    EXPECT_EQ(folder, "/picked/folder");
}
