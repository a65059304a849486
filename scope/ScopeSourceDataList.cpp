/*
 * Holds the scope's sources as owned pointers in a list, plus an id map rebuilt after each change
 * so FindById is one lookup. Every method that changes the list takes its mutex. Settings keep
 * each source under "Scope.Source<n>.<field>", n counting from 1 in list order. FindFault checks
 * those keys before Load, and Load replaces the whole list only after its count passes the same
 * bound.
 */
#include "ScopeSourceDataList.h"

#include <climits>

#include "DIniFile.h"
#include "platform/core/SingleLock.h"

CScopeSourceDataList::~CScopeSourceDataList()
{
    // The list owns its sources, so they are freed here.
    RemoveAllSources();
}

void CScopeSourceDataList::RebuildIdMap()
{
    // Rebuilt from scratch, with each caller holding the lock. When two sources share an id, the
    // first in list order stays mapped, since emplace does not overwrite.
    m_byId.clear();
    for (CScopeSourceData* source : *this)
        m_byId.emplace(source->SourceID, source);
}

CScopeSourceData* CScopeSourceDataList::AddNew()
{
    CSingleLock lock(&m_lock, TRUE);
    auto* source = new CScopeSourceData;
    // Pre-increment: with LastSourceID 7 the new source gets 8 and the counter stays at 8, so
    // removing a source never frees its id for reuse.
    source->SourceID = ++LastSourceID;
    AddTail(source);
    RebuildIdMap();
    return source;
}

void CScopeSourceDataList::RemoveById(int id)
{
    CSingleLock lock(&m_lock, TRUE);
    POSITION pos = GetHeadPosition();
    while (pos) {
        // `here` keeps the node before GetNext advances pos, so RemoveAt drops the current node
        // while the walk goes on; every source with the id is deleted, not just the first.
        const POSITION here = pos;
        CScopeSourceData* source = GetNext(pos);
        if (source->SourceID == id) {
            delete source;
            RemoveAt(here);
        }
    }
    RebuildIdMap();
}

void CScopeSourceDataList::RemoveAllSources()
{
    CSingleLock lock(&m_lock, TRUE);
    for (CScopeSourceData* source : *this)
        delete source;
    RemoveAll();
    m_byId.clear();
}

CScopeSourceData* CScopeSourceDataList::FindById(int id, int keepLocked)
{
    // Locked by hand rather than by a scoped guard, so keepLocked can leave the lock held while
    // the caller uses the pointer. A missing id gives nullptr, still locked when keepLocked is
    // set.
    m_lock.Lock();
    const auto found = m_byId.find(id);
    CScopeSourceData* source = found == m_byId.end() ? nullptr : found->second;
    if (!keepLocked)
        m_lock.Unlock();
    return source;
}

void CScopeSourceDataList::CopyTo(CScopeSourceDataList& other)
{
    // Copying into itself would clear the sources before they were read.
    if (&other == this)
        return;
    CSingleLock lock(&m_lock, TRUE);
    CSingleLock otherLock(&other.m_lock, TRUE);
    other.RemoveAllSources();
    // The counter goes with the sources, so ids the other list gives next do not repeat copied
    // ones; each source is a new object that the other list owns.
    other.LastSourceID = LastSourceID;
    for (CScopeSourceData* source : *this)
        other.AddTail(new CScopeSourceData(*source));
    other.RebuildIdMap();
}

namespace {
CString SourceKey(int number, const char* field)
{
    CString key;
    // n counts from 1: the first source's scale is "Scope.Source1.Scale".
    key.Format("Scope.Source%u.%s", static_cast<unsigned>(number), field);
    return key;
}

constexpr const char* kIntFields[] = {"AmpAddr", "SourceID", "QvxSourceIndex", "IsXChannel", "SuspendQuery"};
// The range takes both signed and unsigned byte values, since UnitsCode is saved as a signed int
// but read back as a byte.
constexpr const char* kByteFields[] = {"UnitsCode", "Enabled"};
constexpr const char* kDoubleFields[] = {"Scale", "Offset"};

// Each source the count claims has at least one key of its own, so a count no
// file of that size could hold is found before a single source is built.
bool HoldsSource(const CDIniFile& settings, int number)
{
    static constexpr const char* kFields[] = {"AmpAddr",     "SourceID",   "UnitsCode",      "Scale",   "Offset",
                                              "Enabled",     "QvxSourceIndex", "Command",    "Description",
                                              "MinUpdateMs", "DisplayName", "IsXChannel",    "SuspendQuery"};
    CString text;
    for (const char* field : kFields)
        if (settings.Lookup(SourceKey(number, field), text))
            return true;
    return false;
}

CString FieldFault(const CDIniFile& settings, int number)
{
    CString fault;
    for (const char* field : kIntFields)
        if (!(fault = settings.FindIntFault(SourceKey(number, field), INT_MIN, INT_MAX)).IsEmpty())
            return fault;
    for (const char* field : kByteFields)
        if (!(fault = settings.FindIntFault(SourceKey(number, field), -128, 255)).IsEmpty())
            return fault;
    for (const char* field : kDoubleFields)
        if (!(fault = settings.FindDoubleFault(SourceKey(number, field), -1e300, 1e300)).IsEmpty())
            return fault;
    // An update period may be zero but not negative.
    return settings.FindIntFault(SourceKey(number, "MinUpdateMs"), 0, INT_MAX);
}
}  // namespace

CString CScopeSourceDataList::FindFault(const CDIniFile& settings)
{
    // The count and LastSourceID are checked first; a fault in either stops before any source is
    // looked at.
    CString fault = settings.FindIntFault("Scope.SourceCount", 0, INT_MAX);
    if (fault.IsEmpty())
        fault = settings.FindIntFault("Scope.LastSourceID", INT_MIN, INT_MAX);
    if (!fault.IsEmpty())
        return fault;
    int count = 0;
    // Settings without a count have no sources to fault, so the empty fault is returned.
    if (!settings.GetInt("Scope.SourceCount", count))
        return fault;
    // Each source needs at least one key, so a count above settings.GetCount() cannot be backed. A
    // count of 1000000 in a small file is refused without walking a million sources.
    if (count > settings.GetCount()) {
        fault.Format("Scope.SourceCount claims %d sources but the file holds far fewer", count);
        return fault;
    }
    // Sources are checked in order, and the first fault found is the one reported.
    for (int n = 1; n <= count; ++n) {
        if (!HoldsSource(settings, n)) {
            fault.Format("Scope.SourceCount claims %d sources but the file holds none for source %d", count, n);
            return fault;
        }
        fault = FieldFault(settings, n);
        if (!fault.IsEmpty())
            return fault;
    }
    return fault;
}

BOOL CScopeSourceDataList::Load(const CDIniFile& settings)
{
    int count = 0;
    // Without a count there is nothing to load: the current sources stay and success is reported.
    if (!settings.GetInt("Scope.SourceCount", count))
        return TRUE;
    // Refused before the lock is taken and before any source is removed, so a bad count leaves the
    // list as it was.
    if (count < 0 || count > settings.GetCount())
        return FALSE;
    CSingleLock lock(&m_lock, TRUE);
    settings.GetInt("Scope.LastSourceID", LastSourceID);
    RemoveAllSources();
    for (int n = 1; n <= count; ++n) {
        auto* source = new CScopeSourceData;
        settings.GetInt(SourceKey(n, "AmpAddr"), source->AmpAddr);
        settings.GetInt(SourceKey(n, "SourceID"), source->SourceID);
        BYTE units = 0;
        // Read as a byte and reinterpreted as signed, so a stored 255 becomes -1.
        if (settings.GetByte(SourceKey(n, "UnitsCode"), units))
            source->UnitsCode = static_cast<signed char>(units);
        settings.GetDouble(SourceKey(n, "Scale"), source->Scale);
        settings.GetDouble(SourceKey(n, "Offset"), source->Offset);
        settings.GetByte(SourceKey(n, "Enabled"), source->Enabled);
        settings.GetInt(SourceKey(n, "QvxSourceIndex"), source->QvxSourceIndex);
        settings.GetString(SourceKey(n, "Command"), source->Command);
        settings.GetString(SourceKey(n, "Description"), source->Description);
        settings.GetInt(SourceKey(n, "MinUpdateMs"), source->MinUpdateMs);
        settings.GetString(SourceKey(n, "DisplayName"), source->DisplayName);
        settings.GetInt(SourceKey(n, "IsXChannel"), source->IsXChannel);
        settings.GetInt(SourceKey(n, "SuspendQuery"), source->SuspendQuery);
        AddTail(source);
    }
    // The map is rebuilt once, after the whole list is in place.
    RebuildIdMap();
    return TRUE;
}

void CScopeSourceDataList::Save(CDIniFile& settings)
{
    CSingleLock lock(&m_lock, TRUE);
    // Written under the lock so the count matches the sources written; numbers follow list order
    // from 1, not the ids.
    settings.SetInt("Scope.LastSourceID", LastSourceID);
    settings.SetInt("Scope.SourceCount", GetCount());
    int n = 0;
    for (CScopeSourceData* source : *this) {
        ++n;
        settings.SetInt(SourceKey(n, "AmpAddr"), source->AmpAddr);
        settings.SetInt(SourceKey(n, "SourceID"), source->SourceID);
        settings.SetInt(SourceKey(n, "UnitsCode"), source->UnitsCode);
        settings.SetDouble(SourceKey(n, "Scale"), source->Scale);
        settings.SetDouble(SourceKey(n, "Offset"), source->Offset);
        settings.SetInt(SourceKey(n, "Enabled"), source->Enabled);
        settings.SetInt(SourceKey(n, "QvxSourceIndex"), source->QvxSourceIndex);
        settings.SetString(SourceKey(n, "Command"), source->Command);
        settings.SetString(SourceKey(n, "Description"), source->Description);
        settings.SetInt(SourceKey(n, "MinUpdateMs"), source->MinUpdateMs);
        settings.SetString(SourceKey(n, "DisplayName"), source->DisplayName);
        settings.SetInt(SourceKey(n, "IsXChannel"), source->IsXChannel);
        settings.SetInt(SourceKey(n, "SuspendQuery"), source->SuspendQuery);
    }
}
