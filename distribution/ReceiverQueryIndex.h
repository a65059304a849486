// CReceiverQueryIndex: the query ids of each receiver, so that dropping a
// receiver visits its own queries and nobody else's.
#pragma once

#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/WinTypes.h"

class CDistMngrResponseReceiver;

class CReceiverQueryIndex {
public:
    // A null receiver is not indexed.
    void Add(const CDistMngrResponseReceiver* receiver, DWORD queryId);
    void Remove(const CDistMngrResponseReceiver* receiver, DWORD queryId);
    // In no particular order.
    std::vector<DWORD> QueriesOf(const CDistMngrResponseReceiver* receiver) const;
    void Clear() { m_queries.clear(); }

private:
    std::unordered_map<const CDistMngrResponseReceiver*, std::unordered_set<DWORD>> m_queries;
};
