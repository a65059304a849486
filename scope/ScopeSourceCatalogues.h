// CScopeSourceCatalogues: the signals of each drive, read once per drive for the
// scope's channel settings. A drive whose type has not arrived yet has an empty
// list that is being read: Refresh reads it again once the type has come (the
// drive's table tells), and gives it up empty when kScopeTypeWaitMs pass first.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "distribution/parameters/GlobalParameterDataClient.h"
#include "platform/core/WinTypes.h"
#include "scope/ScopeSourceQueryDataList.h"

class CScopeDriveServices;

class CScopeSourceCatalogues : public CGlobalParameterDataClient {
public:
    // `typeArrived` runs on the thread that set the value; it asks the owner to Refresh.
    CScopeSourceCatalogues(CScopeDriveServices& services, std::function<void()> typeArrived);
    ~CScopeSourceCatalogues() override;
    CScopeSourceCatalogues(const CScopeSourceCatalogues&) = delete;
    CScopeSourceCatalogues& operator=(const CScopeSourceCatalogues&) = delete;

    // Empty for a drive that is not connected.
    const CScopeSourceQueryDataList& Of(int address);
    bool IsReading(int address) const { return m_reading.count(address) != 0; }
    // The drives whose reading ended now, filled or given up.
    std::vector<int> Refresh();
    // Until the first reading is given up; 0 when none is being read.
    DWORD MsToNextGiveUp() const;
    void OnGlobalParameterChanged() override;

private:
    void StopWatchingWhenNoneRead();

    CScopeDriveServices& m_services;
    const std::function<void()> m_typeArrived;
    std::map<int, CScopeSourceQueryDataList> m_lists;
    std::map<int, ULONGLONG> m_reading;  // address: when its reading began
    bool m_watching = false;
};
