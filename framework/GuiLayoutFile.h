// CGuiLayoutFile: the layout file of the open-window list: which drive
// windows are open, on which drive, where, and what each keeps in its
// property bag. A count and a version (int16 each) head the file; then one
// record per window: its class name and the window's own layout data.
#pragma once

#include <cstddef>

#include "platform/core/Collections.h"
#include "platform/core/String.h"

class CArchive;
class CGuiUpdateItem;
class CGuiUpdateList;

constexpr short kLayoutFileVersion = 1;
// Past this a header's version is taken for bytes of no layout rather than for a later program's.
constexpr short kLayoutLastPlausibleVersion = 99;
constexpr int kLayoutHelpId = -1760;
// Far more than the windows a user opens could write.
constexpr size_t kLayoutMaxBytes = size_t{16} << 20;
extern const char kLayoutFileName[];
extern const char kLayoutFileFilter[];
extern const char kLayoutLaterVersionMessage[];
extern const char kLayoutDroppedMessage[];
// The refusal of a damaged or cut layout file, naming it.
CString LayoutDamagedMessage(const CString& path);
extern const char kLayoutLinkBusyMessage[];

class CGuiLayoutFile {
public:
    explicit CGuiLayoutFile(CGuiUpdateList& list) : m_list(list) {}

    // 1 written, 2 cancelled, 0 not written (whyNot, when given, says why).
    int Save(const char* path, int ask, int keepFolder, CString* whyNot = nullptr);
    int Load(const char* path);

private:
    // The path to use: given, or chosen in the file dialog (empty when cancelled).
    CString ChoosePath(const char* path, bool save, bool ask, int keepFolder);
    CString DefaultPath() const;
    void CollectWritten(CList<CGuiUpdateItem*, CGuiUpdateItem*>& items) const;
    void WriteBody(CArchive& ar);
    bool WriteLayoutTo(const CString& path, CString* whyNot = nullptr);
    enum class LayoutRead { kWhole, kDamaged, kLinkBusy };
    // Reads every record, under synchronous access when asked; stops at the first that cannot be read.
    LayoutRead ReadRecords(CArchive& ar, int count, short version, bool& dropped, bool synchronous);
    // The open windows' layout in a temporary file (empty when none is open), and reopening it.
    CString WriteSnapshot();
    void RestoreSnapshot(const CString& path);
    bool ReadRecord(CArchive& ar, short version, bool& dropped);
    void Discard(CGuiUpdateItem* item);
    void CloseOpened();

    CGuiUpdateList& m_list;
    CList<CGuiUpdateItem*, CGuiUpdateItem*> m_opened;
    // What the list held when its windows were closed for the load (those kept open).
    CList<CGuiUpdateItem*, CGuiUpdateItem*> m_keptOpen;
};
