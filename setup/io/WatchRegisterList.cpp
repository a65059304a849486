/*
 * Keeps an ordered list of owned watch items plus a map from running query job id to the item that
 * query feeds. SetJob, Remove, RemoveAll and copying keep that map consistent with the list.
 * ApplyReply routes a drive reply to its item by query id and turns it into the shown value and
 * error text. Watches are stored in a profile section or a property bag under zero-based indexed
 * keys such as "nEnabled0" and "stQueryExpression0". Bag loading checks the count and each watch's
 * ranges, and builds into a separate list so that a failure leaves the current list as it was.
 */
#include "setup/io/WatchRegisterList.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "comm/protocol/AmpErrors.h"
#include "distribution/AmpResponseToGui.h"
#include "foundation/DPropertyList.h"
#include "foundation/TextHelpers.h"
#include "platform/core/Profile.h"

const char* const kWatchWindowSection = "WATCHWINDOW";
const char* const kWatchListSection = "WATCHWINDOW_LIST";

namespace {

// Far more than a window can show; a larger count is a damaged file, not a list.
constexpr int kMaxWatches = 65535;

// The order must match the pointer order in IntField: index `which` 0 to 5 picks both the key name
// and the member, and the loops below count to 6.
const char* const kIntNames[] = {"nEnabled", "nDisplayAs", "nAmp", "nPadAs", "colRow", "colText"};

// Appends the zero-based watch index with no separator, e.g. ("nAmp", 3) gives "nAmp3".
CString Indexed(const char* name, int index)
{
    CString text;
    text.Format("%s%d", name, index);
    return text;
}

// Returns the which-th int member, in kIntNames order; `which` must be 0 to 5, since nothing
// checks the bound.
int* IntField(CWatchRegisterItem& item, int which)
{
    int* fields[] = {&item.m_enabled, &item.m_displayAs, &item.m_drive,
                     &item.m_padAs,   &item.m_rowColour, &item.m_textColour};
    return fields[which];
}

// Reads the default from a freshly built item, so defaults follow the member initialisers: which 3
// (padding) gives 2, which 4 (row colour) gives 0xFFFFFF. The const_cast only lets IntField be
// reused; nothing is written.
int IntDefault(int which)
{
    const CWatchRegisterItem defaults;
    return *IntField(const_cast<CWatchRegisterItem&>(defaults), which);
}

// NaN and infinities are rejected before any arithmetic. The period is then truncated to whole
// milliseconds, with a tiny nudge so that a product landing a hair below a whole number is not cut
// down. Examples: 0.0005 s gives 0 ms and fails; 99.9999 s gives 99999 ms and passes.
bool PeriodInRange(double secs)
{
    if (!std::isfinite(secs))
        return false;
    const double ms = std::trunc(secs * 1000.0 + 1e-9);
    return ms >= 1.0 && ms <= 99999.0;
}

// Returns the first failing check's message, with the watch numbered from 1, or an empty string
// when all pass. The checks run in this order: display form, padding, period. Enabled, drive and
// colours are not checked.
CString CheckRanges(const CWatchRegisterItem& item, int index)
{
    CString error;
    if (item.m_displayAs < kWatchSigned || item.m_displayAs > kWatchHighBits)
        error.Format("Watch %d: display form %d is not one of 0 to 4.", index + 1, item.m_displayAs);
    else if (item.m_padAs < 0 || item.m_padAs > 2)
        error.Format("Watch %d: padding %d is not one of 0 to 2.", index + 1, item.m_padAs);
    else if (!PeriodInRange(item.m_updateSecs))
        error.Format("Watch %d: update period %g s is not within 0.001 to 99.999 s.", index + 1, item.m_updateSecs);
    return error;
}

}  // namespace

// Delegates to assignment; the members are already default-built, so its RemoveAll works on empty
// containers.
CWatchRegisterList::CWatchRegisterList(const CWatchRegisterList& other) { *this = other; }

CWatchRegisterList& CWatchRegisterList::operator=(const CWatchRegisterList& other)
{
    // Without this guard, RemoveAll would empty the source before anything was copied.
    if (this == &other)
        return *this;
    RemoveAll();
    // Items are copied deeply, and m_jobs is rebuilt to point at the new copies, because the
    // source's map points at the source's items. Copies keep their job ids.
    for (const auto& item : other.m_items) {
        CWatchRegisterItem* copy = Add(*item);
        if (copy->m_jobId)
            m_jobs[copy->m_jobId] = copy;
    }
    return *this;
}

CWatchRegisterItem* CWatchRegisterList::Add(const CWatchRegisterItem& item)
{
    // The vector holds pointers, so the returned item stays at the same address across later adds
    // and moves, until it is removed.
    m_items.push_back(std::make_unique<CWatchRegisterItem>(item));
    return m_items.back().get();
}

void CWatchRegisterList::Remove(CWatchRegisterItem* item)
{
    if (!item)
        return;
    // Drops the job mapping before erasing, since erasing destroys the item and would leave the
    // map pointing at it.
    SetJob(item, 0);
    const int index = IndexOf(item);
    if (index >= 0)
        m_items.erase(m_items.begin() + index);
}

void CWatchRegisterList::RemoveAll()
{
    // Both are cleared together so that no map entry survives its item.
    m_jobs.clear();
    m_items.clear();
}

int CWatchRegisterList::IndexOf(const CWatchRegisterItem* item) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].get() == item)
            return static_cast<int>(i);
    return -1;
}

// Moves the items at `indexes`, in the order given, to sit just before the item that was at
// `target`. Invalid and repeated indexes are skipped. Example with A B C D E, indexes {3, 0},
// target 2: `before` is 1, `moved` is [D, A], `rest` is [B, C, E], `at` is 1, and the result is B
// D A C E.
void CWatchRegisterList::MoveTo(const std::vector<int>& indexes, int target)
{
    std::vector<std::unique_ptr<CWatchRegisterItem>> moved;
    std::vector<bool> taken(m_items.size(), false);
    int before = 0;
    for (int index : indexes) {
        if (index < 0 || index >= GetCount() || taken[static_cast<size_t>(index)])
            continue;
        taken[static_cast<size_t>(index)] = true;
        // Each distinct moved index below target shifts the target slot down by one once it is
        // taken out.
        if (index < target)
            ++before;
    }
    std::vector<std::unique_ptr<CWatchRegisterItem>> rest;
    // A repeated index finds its slot already emptied by the first move, so the null check skips
    // it.
    for (int index : indexes)
        if (index >= 0 && index < GetCount() && m_items[static_cast<size_t>(index)])
            moved.push_back(std::move(m_items[static_cast<size_t>(index)]));
    for (auto& item : m_items)
        if (item)
            rest.push_back(std::move(item));
    // A target past the end appends the moved items.
    const int at = std::clamp(target - before, 0, static_cast<int>(rest.size()));
    rest.insert(rest.begin() + at, std::make_move_iterator(moved.begin()), std::make_move_iterator(moved.end()));
    m_items = std::move(rest);
}

// A job id of 0 means none: the item is detached and no entry is stored.
void CWatchRegisterList::SetJob(CWatchRegisterItem* item, DWORD jobId)
{
    if (item->m_jobId)
        m_jobs.erase(item->m_jobId);
    item->m_jobId = jobId;
    if (jobId)
        m_jobs[jobId] = item;
}

CWatchRegisterItem* CWatchRegisterList::FindJob(DWORD jobId) const
{
    // Id 0 and unknown ids both give null, since 0 is never stored.
    const auto found = m_jobs.find(jobId);
    return found == m_jobs.end() ? nullptr : found->second;
}

// Returns 0 when the reply's query id belongs to no watch and 1 when it was handled.
int CWatchRegisterList::ApplyReply(const CAmpResponseToGui& reply, int showValueFormat, int showUpdateTime)
{
    CWatchRegisterItem* item = FindJob(reply.m_queryId);
    if (!item)
        return 0;
    // A disabled watch shows "N/A" whatever the reply held, and its error text is left unchanged.
    if (!item->m_enabled) {
        item->m_valueText = "N/A";
        return 1;
    }
    if (reply.m_error) {
        item->m_valueText = reply.m_error == AMP_ERR_DRIVE_OFFLINE ? "Off-line" : "ERROR";
        item->m_errorText = GetAmpErrorString(reply.m_error);
    } else {
        item->m_valueText = CWatchRegisterItem::FormatValue(static_cast<DWORD>(reply.m_value), reply.m_width,
                                                            item->m_displayAs, item->m_padAs, showValueFormat);
        item->m_errorText.Empty();
    }
    // Appended to error text too, e.g. a reply time of 0.0123 s gives "ERROR (12ms)". It is
    // omitted only for an off-line drive.
    if (showUpdateTime && reply.m_error != AMP_ERR_DRIVE_OFFLINE)
        item->m_valueText.AppendFormat(" (%0.0fms)", reply.m_replyTime * 1000.0);
    return 1;
}

BOOL CWatchRegisterList::SaveToProfile(const char* section) const
{
    // A null key deletes the whole section, so keys left by an earlier, longer list cannot linger.
    if (!AfxWriteProfileString(section, nullptr, nullptr))
        return FALSE;
    BOOL ok = AfxWriteProfileInt(section, "nWatchCount", GetCount());
    // Writing stops at the first failed write, and FALSE is returned. The set value, value text,
    // error text and job id are not stored.
    for (int i = 0; i < GetCount() && ok; ++i) {
        CWatchRegisterItem& item = *m_items[static_cast<size_t>(i)];
        for (int which = 0; which < 6; ++which)
            ok = ok && AfxWriteProfileInt(section, Indexed(kIntNames[which], i), *IntField(item, which));
        ok = ok && AfxWriteProfileString(section, Indexed("stQueryExpression", i), item.m_queryExpression);
        ok = ok && AfxWriteProfileString(section, Indexed("stDescription", i), item.m_description);
        ok = ok && AfxWriteProfileString(section, Indexed("fUpdateSecs", i), FormatDouble(item.m_updateSecs, 6));
    }
    return ok;
}

// Replaces the list. Missing keys take the item's defaults, and no ranges are checked here, unlike
// in LoadFromBag.
void CWatchRegisterList::LoadFromProfile(const char* section)
{
    RemoveAll();
    const int count = std::clamp(static_cast<int>(AfxGetProfileInt(section, "nWatchCount", 0)), 0, kMaxWatches);
    for (int i = 0; i < count; ++i) {
        CWatchRegisterItem item;
        for (int which = 0; which < 6; ++which)
            *IntField(item, which) = static_cast<int>(AfxGetProfileInt(section, Indexed(kIntNames[which], i),
                                                                       IntDefault(which)));
        item.m_queryExpression = AfxGetProfileString(section, Indexed("stQueryExpression", i), "");
        item.m_description = AfxGetProfileString(section, Indexed("stDescription", i), "");
        // atof gives 0 for text it cannot read.
        item.m_updateSecs = std::atof(AfxGetProfileString(section, Indexed("fUpdateSecs", i), "0.2"));
        Add(item);
    }
}

void CWatchRegisterList::SaveToBag(CDPropertyList& bag) const
{
    // The bag may hold other entries, so only the keys of the previously stored count are removed;
    // a shorter list then leaves no stale watches behind.
    int previous = 0;
    bag.GetInt("nWatchCount", previous);
    for (int i = 0; i < previous; ++i) {
        for (const char* name : kIntNames)
            bag.Remove(Indexed(name, i));
        bag.Remove(Indexed("stQueryExpression", i));
        bag.Remove(Indexed("stDescription", i));
        bag.Remove(Indexed("fUpdateSecs", i));
    }
    bag.SetInt("nWatchCount", GetCount());
    for (int i = 0; i < GetCount(); ++i) {
        CWatchRegisterItem& item = *m_items[static_cast<size_t>(i)];
        for (int which = 0; which < 6; ++which)
            bag.SetInt(Indexed(kIntNames[which], i), *IntField(item, which));
        bag.SetString(Indexed("stQueryExpression", i), item.m_queryExpression);
        bag.SetString(Indexed("stDescription", i), item.m_description);
        bag.SetString(Indexed("fUpdateSecs", i), FormatDouble(item.m_updateSecs, 6));
    }
}

int CWatchRegisterList::LoadFromBag(const CDPropertyList& bag, CString* error)
{
    int count = 0;
    // With no count key the list is emptied and the load counts as a success.
    if (!bag.GetInt("nWatchCount", count)) {
        RemoveAll();
        return 1;
    }
    if (count < 0 || count > kMaxWatches) {
        if (error)
            error->Format("The watch count %d is not within 0 to %d.", count, kMaxWatches);
        return 0;
    }
    // Every watch the count claims has an entry of its own; a count beyond them is a damaged file.
    if (count > bag.GetCount()) {
        if (error)
            error->Format("The file claims %d watches but holds entries for fewer.", count);
        return 0;
    }
    CWatchRegisterList loaded;
    for (int i = 0; i < count; ++i) {
        CWatchRegisterItem item;
        // `found` counts the keys the bag reports present. A watch is refused only when none of
        // its nine keys exist; any key that is absent keeps the item's default.
        int found = 0;
        for (int which = 0; which < 6; ++which)
            found += bag.GetInt(Indexed(kIntNames[which], i), *IntField(item, which));
        found += bag.GetString(Indexed("stQueryExpression", i), item.m_queryExpression);
        found += bag.GetString(Indexed("stDescription", i), item.m_description);
        CString secs = "0.2";
        found += bag.GetString(Indexed("fUpdateSecs", i), secs);
        if (!found) {
            if (error)
                error->Format("The file claims %d watches but holds no entries for watch %d.", count, i + 1);
            return 0;
        }
        // Unreadable text gives 0, which then fails the period check.
        item.m_updateSecs = std::atof(secs);
        const CString problem = CheckRanges(item, i);
        if (!problem.IsEmpty()) {
            if (error)
                *error = problem;
            return 0;
        }
        loaded.Add(item);
    }
    *this = loaded;
    return 1;
}
