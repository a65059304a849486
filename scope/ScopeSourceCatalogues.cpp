/*
 * Keeps one source list per drive address, built on first request and then cached. A connected
 * drive whose type has not arrived goes into m_reading with its start tick. While any drive is
 * read, the object watches the type parameter; a change runs typeArrived so the owner calls
 * Refresh. Refresh rebuilds each pending list and ends it once the type is known or
 * kScopeTypeWaitMs have passed.
 */
#include "scope/ScopeSourceCatalogues.h"

#include <algorithm>

#include "platform/core/Clock.h"
#include "scope/ScopeDriveServices.h"
#include "scope/ScopeSourceCatalogue.h"

CScopeSourceCatalogues::CScopeSourceCatalogues(CScopeDriveServices& services, std::function<void()> typeArrived)
    : m_services(services), m_typeArrived(std::move(typeArrived))
{
}

CScopeSourceCatalogues::~CScopeSourceCatalogues()
{
    if (m_watching)
        m_services.StopWatching(this);
}

const CScopeSourceQueryDataList& CScopeSourceCatalogues::Of(int address)
{
    auto found = m_lists.find(address);
    if (found != m_lists.end())
        return found->second;
    // The entry is made before the connection check, so a drive not connected now keeps its empty
    // list on later calls, even after it connects.
    CScopeSourceQueryDataList& list = m_lists[address];
    if (!m_services.IsDriveConnected(address))
        return list;
    // Told before asking, so a type that arrives in between still calls back.
    if (m_services.WatchConversionParameter(address, kScopeTypeParameter, this))
        m_watching = true;
    // Only a type not known yet is timed; a list built or found without a type parameter ends at
    // once.
    if (BuildDriveScopeSourceList(list, address, m_services) == kScopeTypeNotKnownYet)
        m_reading[address] = GetTickCount64();
    StopWatchingWhenNoneRead();
    return list;
}

std::vector<int> CScopeSourceCatalogues::Refresh()
{
    std::vector<int> ended;
    const ULONGLONG now = GetTickCount64();
    for (auto it = m_reading.begin(); it != m_reading.end();) {
        const bool known = BuildDriveScopeSourceList(m_lists[it->first], it->first, m_services) != kScopeTypeNotKnownYet;
        // Unsigned tick difference: reading began at 1000 and now is 6000 gives 5000, so the drive
        // is given up with whatever the last build left, an empty list.
        if (known || now - it->second >= kScopeTypeWaitMs) {
            ended.push_back(it->first);
            it = m_reading.erase(it);
        } else {
            ++it;
        }
    }
    StopWatchingWhenNoneRead();
    return ended;
}

DWORD CScopeSourceCatalogues::MsToNextGiveUp() const
{
    if (m_reading.empty())
        return 0;
    ULONGLONG first = m_reading.begin()->second;
    for (const auto& [address, began] : m_reading)
        first = std::min(first, began);
    const ULONGLONG waited = GetTickCount64() - first;
    // Overdue gives 1, not 0, because 0 means nothing is read. If the oldest reading began 3200 ms
    // ago, 1800 is returned.
    return waited >= kScopeTypeWaitMs ? 1 : static_cast<DWORD>(kScopeTypeWaitMs - waited);
}

void CScopeSourceCatalogues::OnGlobalParameterChanged()
{
    if (m_typeArrived)
        m_typeArrived();
}

void CScopeSourceCatalogues::StopWatchingWhenNoneRead()
{
    if (m_watching && m_reading.empty()) {
        m_services.StopWatching(this);
        m_watching = false;
    }
}
