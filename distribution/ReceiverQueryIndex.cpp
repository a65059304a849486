/*
 * Keeps, for each receiver pointer, the set of its query ids. Add and Remove keep the sets up to
 * date. QueriesOf returns a copy, so the caller can Remove while walking the result.
 */
#include "distribution/ReceiverQueryIndex.h"

void CReceiverQueryIndex::Add(const CDistMngrResponseReceiver* receiver, DWORD queryId)
{
    if (receiver)
        m_queries[receiver].insert(queryId);
}

void CReceiverQueryIndex::Remove(const CDistMngrResponseReceiver* receiver, DWORD queryId)
{
    const auto queries = m_queries.find(receiver);
    if (queries == m_queries.end())
        return;
    queries->second.erase(queryId);
    // An emptied set is erased, so only receivers that still have queries stay in the map.
    if (queries->second.empty())
        m_queries.erase(queries);
}

std::vector<DWORD> CReceiverQueryIndex::QueriesOf(const CDistMngrResponseReceiver* receiver) const
{
    const auto found = m_queries.find(receiver);
    if (found == m_queries.end())
        return {};
    return std::vector<DWORD>(found->second.begin(), found->second.end());
}
