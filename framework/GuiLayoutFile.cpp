/*
 * Saves the open windows to a layout file and loads them back in place of the windows that are
 * open. A file holds a short window count and a short version, then for each window its class name
 * followed by that window's own layout stream; WriteBody writes this and ReadRecords reads it back
 * record by record. Load checks the header before anything closes and writes the current windows
 * to a temporary snapshot. When the records stop part way or the link stays busy, it closes what
 * it opened and reopens the snapshot. m_opened tracks the windows the current read opened so
 * CloseOpened can undo them, and m_keptOpen names what that undo leaves.
 */
#include "GuiLayoutFile.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <unistd.h>

#include "GuiFrameServices.h"
#include "GuiUpdateDlg.h"
#include "GuiUpdateDlgIdMap.h"
#include "GuiUpdateList.h"
#include "GuiUpdatePpg.h"
#include "comm/link/CommAppServices.h"
#include "comm/link/CommManager.h"
#include "controls/QvxFileDialog.h"
#include "distribution/DistManager.h"
#include "foundation/FileHelpers.h"
#include "platform/core/Archive.h"
#include "platform/core/Exception.h"
#include "platform/core/File.h"
#include "platform/core/RegularFile.h"

// These messages are shown by Load: for a version too new, for windows dropped as incompatible,
// for a file that stops part way, and for a link that stayed busy.
const char kLayoutFileName[] = "KorvaneLayout.kvl";
const char kLayoutFileFilter[] = "Korvane layout files (*.kvl)|*.kvl||";
const char kLayoutLaterVersionMessage[] =
    "This file was created by a later version of Korvane.  Please update your computer with the latest version of "
    "Korvane.  Load aborted.";
const char kLayoutDroppedMessage[] =
    "Some windows were not opened because they are not compatible with the currently connected drive(s).";
CString LayoutDamagedMessage(const CString& path)
{
    return "The layout file \"" + CRegularFile::ShowableName(path) + "\" is damaged or incomplete.  Load aborted.";
}
const char kLayoutLinkBusyMessage[] =
    "The drive link stayed busy, so the layout's windows could not be opened.  Load aborted.";

namespace {
const char kScopeClassName[] = "CQvxScopeDlg";

CGuiUpdateDlgIdMap* Registry()
{
    CGuiFrameServices* frame = CGuiFrameServices::Get();
    return frame ? frame->GetDlgIdMap() : nullptr;
}

CGuiUpdateItem* ScopeWindow()
{
    CGuiFrameServices* frame = CGuiFrameServices::Get();
    return frame ? frame->GetScopeWindow() : nullptr;
}

// Holds the distribution manager's synchronous access while records are read.
class CSynchronousAccess {
public:
    // With take false, or with no distribution manager installed, nothing is held and Busy stays
    // false, so reading goes ahead without synchronous access.
    explicit CSynchronousAccess(bool take) : m_dist(take ? CDistManager::GetInstalled() : nullptr)
    {
        if (m_dist)
            m_busy = IsSyncRefused(m_dist->BeginSynchronousAccess());
    }
    ~CSynchronousAccess()
    {
        if (m_dist && !m_busy)  // a refused access holds nothing to end
            m_dist->EndSynchronousAccess();
    }
    CSynchronousAccess(const CSynchronousAccess&) = delete;
    CSynchronousAccess& operator=(const CSynchronousAccess&) = delete;

    bool Busy() const { return m_busy; }

private:
    CDistManager* m_dist;
    bool m_busy = false;
};

// A window a setup page opened comes back with the page's sheet, whose bag
// says it was open: a record of its own would open it a second time.
bool IsReopenedByItsPage(CGuiUpdateItem* item)
{
    // True only for a dialog window whose opener is a setup page.
    auto* window = dynamic_cast<CGuiUpdateDlg*>(item);
    return window && dynamic_cast<CGuiUpdatePpg*>(window->GetOpener()) != nullptr;
}

// A file of its own in the temporary folder, removed when done with.
CString MakeSnapshotPath()
{
    // mkstemp replaces the XXXXXX in place and creates the file, so the name is unique. The
    // descriptor is closed and only the path is kept; the path is empty when creation fails.
    std::string name = (std::filesystem::temp_directory_path() / "korvane-layout-XXXXXX").string();
    const int fd = mkstemp(name.data());
    if (fd < 0)
        return CString();
    close(fd);
    return name.c_str();
}
}  // namespace

CString CGuiLayoutFile::DefaultPath() const { return m_list.GetLayoutFolder() + kLayoutFileName; }

CString CGuiLayoutFile::ChoosePath(const char* path, bool save, bool ask, int keepFolder)
{
    const CString given = path ? path : "";
    // A given path is used without a dialog unless asking is requested.
    if (!given.IsEmpty() && !ask)
        return given;
    CString start = given;
    // With no path given, the dialog starts at the remembered layout path, which is first set to
    // the default file in the layout folder if empty. A save that asks starts with no name.
    if (given.IsEmpty() && !(save && ask)) {
        if (m_list.GetLayoutPath().IsEmpty())
            m_list.SetLayoutPath(DefaultPath());
        start = m_list.GetLayoutPath();
    }
    // Saving prompts before overwriting and, with keepFolder, leaves the current folder unchanged;
    // loading accepts only an existing file.
    const DWORD flags = save ? (OFN_OVERWRITEPROMPT | (keepFolder ? OFN_NOCHANGEDIR : 0)) : OFN_FILEMUSTEXIST;
    CQvxFileDialog dialog(save ? FALSE : TRUE, "kvl", start, flags, kLayoutFileFilter);
    dialog.m_ofn.lpstrTitle = save ? "Save Korvane Layout" : "Load Korvane Layout";
    dialog.m_nIDHelp = static_cast<UINT>(kLayoutHelpId);
    // A cancelled dialog gives an empty path, which Save and Load turn into a return of 2.
    if (dialog.DoModal() != IDOK)
        return CString();
    return dialog.GetPathName();
}

// ---------------------------------------------------------------------------
void CGuiLayoutFile::CollectWritten(CList<CGuiUpdateItem*, CGuiUpdateItem*>& items) const
{
    CGuiUpdateDlgIdMap* registry = Registry();
    for (POSITION pos = m_list.GetHeadPosition(); pos;) {
        CGuiUpdateItem* item = m_list.GetNext(pos);
        // Skipped windows are not written: those opened by a page, unnamed ones, and classes the
        // registry has no runtime class for. The scope class is kept without a registry check.
        if (IsReopenedByItsPage(item))
            continue;
        const CString className = item->GetGuiName();
        if (className == kScopeClassName ||
            (className != "NONAME" && registry && registry->GetRuntimeClassByClassName(className)))
            items.AddTail(item);
    }
}

void CGuiLayoutFile::WriteBody(CArchive& ar)
{
    CList<CGuiUpdateItem*, CGuiUpdateItem*> items;
    CollectWritten(items);
    // The count is written as a short, and Load reads it back as a short before the version.
    ar << static_cast<short>(items.GetCount()) << kLayoutFileVersion;
    for (POSITION pos = items.GetHeadPosition(); pos;) {
        CGuiUpdateItem* item = items.GetNext(pos);
        ar << item->GetGuiName();
        item->SerializeLayout(ar, kLayoutFileVersion);
    }
}

int CGuiLayoutFile::Save(const char* path, int ask, int keepFolder, CString* whyNot)
{
    const CString chosen = ChoosePath(path, true, ask != 0, keepFolder);
    if (chosen.IsEmpty())
        return 2;
    // The chosen path is remembered before writing, also when the write fails.
    m_list.SetLayoutPath(chosen);
    return WriteLayoutTo(chosen, whyNot) ? 1 : 0;
}

bool CGuiLayoutFile::WriteLayoutTo(const CString& path, CString* whyNot)
{
    return WriteArchiveFile(path, [this](CArchive& ar) { WriteBody(ar); }, whyNot) != 0;
}

// ---------------------------------------------------------------------------
int CGuiLayoutFile::Load(const char* path)
{
    // A null or empty path always asks. Load returns 2 when no path is chosen, 0 on any refusal or
    // failure, and 1 once the records are read whole.
    const CString chosen = ChoosePath(path, false, !(path && *path), 0);
    if (chosen.IsEmpty())
        return 2;
    m_list.SetLayoutPath(chosen);
    // A file that is no layout is refused before anything closes, saying which and why.
    CFile file;
    CString refusal;
    if (!file.OpenToRead(chosen, kLayoutMaxBytes, "a layout file", refusal)) {
        m_list.MessageBox(refusal, MB_OK, kLayoutHelpId, 1);
        return 0;
    }
    CArchive ar(&file, CArchive::load);
    short count = 0;
    short version = 0;
    // Checked before anything closes: a file that cannot be loaded leaves the windows as they are.
    try {
        ar >> count >> version;
    } catch (const std::exception&) {
        // A header that cannot be read is treated as a negative count, so it falls into the
        // damaged-file refusal.
        count = -1;
    }
    // A version no program could have written yet is no layout at all, not a later one's.
    if (count < 0 || version < 0 || version > kLayoutLastPlausibleVersion) {
        m_list.MessageBox(LayoutDamagedMessage(chosen), MB_OK, kLayoutHelpId, 1);
        return 0;
    }
    // Versions from 2 up to the plausible limit are refused as written by a later program, again
    // before anything closes.
    if (version >= 2) {
        m_list.MessageBox(kLayoutLaterVersionMessage, MB_OK, 0, 1);
        return 0;
    }
    // The windows open now come back should the file fail part way.
    const CString snapshot = WriteSnapshot();
    m_list.SetLoadingLayout(1);
    m_list.CloseAllItemsWithoutAsking();
    // The list itself is the only entry kept, so the sweep in CloseOpened may discard every other
    // item of the list.
    m_keptOpen.RemoveAll();
    m_keptOpen.AddTail(&m_list);
    m_list.SetLayoutVersion(version);
    bool dropped = false;
    const LayoutRead read = ReadRecords(ar, count, version, dropped, true);
    // On a partial read the windows this load opened go first, then the snapshot brings back the
    // ones open before it; SetLoadingLayout stays 1 through both steps.
    if (read != LayoutRead::kWhole) {
        CloseOpened();
        RestoreSnapshot(snapshot);
    }
    m_list.SetLoadingLayout(0);
    // The temporary snapshot is removed whether or not it was used.
    if (!snapshot.IsEmpty())
        std::remove(snapshot.GetString());
    if (read != LayoutRead::kWhole) {
        m_list.MessageBox(read == LayoutRead::kLinkBusy ? CString(kLayoutLinkBusyMessage) : LayoutDamagedMessage(chosen), MB_OK,
                          kLayoutHelpId, 1);
        return 0;
    }
    if (dropped)
        m_list.MessageBox(kLayoutDroppedMessage, MB_OK, kLayoutHelpId, 1);
    return 1;
}

CString CGuiLayoutFile::WriteSnapshot()
{
    CList<CGuiUpdateItem*, CGuiUpdateItem*> items;
    CollectWritten(items);
    // No written windows means no snapshot: an empty path, which RestoreSnapshot takes as nothing
    // to restore.
    if (items.IsEmpty())
        return CString();
    const CString path = MakeSnapshotPath();
    if (path.IsEmpty())
        return CString();
    // A snapshot that could not be written whole is removed, so a failed load restores nothing
    // rather than part of the windows.
    if (!WriteLayoutTo(path)) {
        std::remove(path.GetString());
        return CString();
    }
    return path;
}

void CGuiLayoutFile::RestoreSnapshot(const CString& path)
{
    CFile file;
    if (path.IsEmpty() || !file.Open(path, CFile::modeRead))
        return;
    CArchive ar(&file, CArchive::load);
    short count = 0;
    short version = 0;
    bool dropped = false;
    try {
        ar >> count >> version;
    } catch (const std::exception&) {
        return;
    }
    // The link may still be busy; these windows were open on it a moment ago.
    if (ReadRecords(ar, count, version, dropped, false) != LayoutRead::kWhole)
        CloseOpened();
    // The restored windows are not this load's to undo, so m_opened is emptied once they are back.
    m_opened.RemoveAll();
}

CGuiLayoutFile::LayoutRead CGuiLayoutFile::ReadRecords(CArchive& ar, int count, short version, bool& dropped,
                                                       bool synchronous)
{
    CSynchronousAccess access(synchronous);
    // A refused access returns before any record is read, so nothing has been opened yet.
    if (access.Busy())
        return LayoutRead::kLinkBusy;
    try {
        // The first record that fails or throws ends the read; windows opened by earlier records
        // stay in m_opened for CloseOpened.
        for (int i = 0; i < count; ++i)
            if (!ReadRecord(ar, version, dropped))
                return LayoutRead::kDamaged;
    } catch (const std::exception&) {
        return LayoutRead::kDamaged;
    }
    return LayoutRead::kWhole;
}

bool CGuiLayoutFile::ReadRecord(CArchive& ar, short version, bool& dropped)
{
    CString className;
    ar >> className;
    // A NONAME record holds only its name, so reading moves on to the next record.
    if (className == "NONAME")
        return true;
    const int suffix = className.Find(':');
    // Everything from a colon on is dropped: "CFooDlg:2" is looked up as "CFooDlg".
    if (suffix >= 0)
        className = className.Left(suffix);
    if (className == kScopeClassName) {
        CGuiUpdateItem* scope = ScopeWindow();
        if (!scope)
            return false;  // its record cannot be passed over
        // The single scope window is reused and recorded as opened before its stream is read, so a
        // throw part way through its record still has it undone.
        m_opened.AddTail(scope);
        scope->SerializeLayout(ar, version);
        m_list.AddItem(scope);
        return true;
    }
    CGuiUpdateDlgIdMap* registry = Registry();
    CGuiUpdateDlg* window = registry ? registry->CreateByClassName(className) : nullptr;
    if (!window)
        return false;  // no way to know where its record ends
    window->SetUpdateList(&m_list);
    // The window is recorded as opened before its stream is read, so CloseOpened still closes it
    // if its record throws.
    m_opened.AddTail(window);
    window->SerializeLayout(ar, version);
    DWORD dataWord = 0;
    CCommAppServices* app = CCommAppServices::Get();
    // Compatibility is judged by the family of the drive the record set; with no app services the
    // family is -1.
    const int family = app ? app->GetDriveFamily(window->GetDrive(), &dataWord) : -1;
    if (registry->IsCompatible(className, family, static_cast<int>(dataWord))) {
        // Removing before adding keeps the window in the list only once, whichever earlier step
        // may have added it.
        m_list.RemoveItem(window);
        m_list.AddItem(window);
        return true;
    }
    // An incompatible window's record was read whole, so reading goes on; the window is discarded
    // and the drop is reported after the load.
    m_opened.RemoveAt(m_opened.Find(window));
    Discard(window);
    dropped = true;
    return true;
}

void CGuiLayoutFile::Discard(CGuiUpdateItem* item)
{
    // The scope window is only detached and closed, never deleted.
    if (item == ScopeWindow()) {
        // The one scope window lives on, closed: shown outside the list its stream would hold the link.
        item->DetachFromUpdateList(kDetachClose);
        m_list.RemoveItem(item);
        return;
    }
    CWnd* wnd = item->GetWnd();
    if (wnd && wnd->GetSafeHwnd()) {
        // A window that still has its system window is detached with the unregister and destroy
        // flags and is not deleted here. A window without one is removed from the list and deleted
        // at once.
        item->DetachFromUpdateList(kDetachUnregister | kDetachDestroy);
        return;
    }
    m_list.RemoveItem(item);
    delete item;
}

void CGuiLayoutFile::CloseOpened()
{
    // Windows are discarded newest first.
    while (!m_opened.IsEmpty())
        Discard(m_opened.RemoveTail());
    // A window may open others as its record is read (a sheet its procedure
    // window): they go now too, not when a posted close comes round.
    CList<CGuiUpdateItem*, CGuiUpdateItem*> left(m_list);
    // The sweep walks a copy of the list because Discard changes the list.
    for (POSITION pos = left.GetHeadPosition(); pos;) {
        CGuiUpdateItem* item = left.GetNext(pos);
        if (!m_keptOpen.Find(item) && m_list.Contains(item))
            Discard(item);
    }
}
