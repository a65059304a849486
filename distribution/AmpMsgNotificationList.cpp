/*
 * Tracks subscriptions to values, where each item holds the receivers and query ids that asked for
 * one read. Three indexes are kept in step under m_lock: m_itemIndex from read key to items,
 * m_queryIndex from query id to item, and m_receiverQueries from receiver to its query ids.
 * Subscribe and Unsubscribe update all three. An item is deleted once its last entry goes, or in
 * RemoveAll. Serve passes an answer to the matching item's entries.
 */
#include "distribution/AmpMsgNotificationList.h"

#include <vector>

#include "distribution/AmpQryCmdJobDm.h"
#include "distribution/AmpResponseToGui.h"
#include "distribution/DistMngrResponseReceiver.h"
#include "platform/core/SingleLock.h"

// Subscribing finds an item before it makes one, so at most one matches.
CAmpMsgNotificationItem* CAmpMsgNotificationList::FindItem(const CCompoundAmpMsg& message) const
{
    // Several items can share a read key, so the range is scanned and Matches decides.
    const auto [from, to] = m_itemIndex.equal_range(ReadKeyOf(message));
    for (auto it = from; it != to; ++it) {
        if (it->second->Matches(message))
            return it->second;
    }
    return nullptr;
}

void CAmpMsgNotificationList::Subscribe(const CCompoundAmpMsg& query, CDistMngrResponseReceiver* receiver, DWORD queryId)
{
    CSingleLock lock(&m_lock, TRUE);
    CAmpMsgNotificationItem* item = FindItem(query);
    if (!item) {
        CCompoundAmpMsg command(query);
        item = new CAmpMsgNotificationItem(command);
        // The list position is kept so RemoveItemIfEmpty can unlink the item without searching.
        item->m_listPosition = m_items.AddTail(item);
        m_itemIndex.emplace(ReadKeyOf(*item), item);
    }
    m_queryIndex.SetAt(queryId, item);
    // A query id already on this item changes nothing more, so no duplicate entry is made.
    if (item->FindByQuery(queryId))
        return;
    m_receiverQueries.Add(receiver, queryId);
    // A receiver keeps one entry per item. A new query id from the same receiver replaces the old
    // id in both indexes, and the entry's served flag stays as it was.
    if (CAmpMsgNotificationRcvrInfo* entry = item->FindByReceiver(receiver)) {
        m_queryIndex.RemoveKey(entry->m_queryId);
        m_queryIndex.SetAt(queryId, item);
        m_receiverQueries.Remove(receiver, entry->m_queryId);
        entry->m_queryId = queryId;
        return;
    }
    CAmpMsgNotificationRcvrInfo entry;
    entry.m_receiver = receiver;
    entry.m_queryId = queryId;
    item->m_entries.AddTail(entry);
}

// Every query id indexed to an item is one of its entries: an empty item has none left.
void CAmpMsgNotificationList::RemoveItemIfEmpty(CAmpMsgNotificationItem* item)
{
    if (!item->m_entries.IsEmpty())
        return;
    const auto [from, to] = m_itemIndex.equal_range(ReadKeyOf(*item));
    for (auto it = from; it != to; ++it) {
        if (it->second == item) {
            m_itemIndex.erase(it);
            break;
        }
    }
    m_items.RemoveAt(item->m_listPosition);
    delete item;
}

bool CAmpMsgNotificationList::Unsubscribe(DWORD queryId)
{
    CSingleLock lock(&m_lock, TRUE);
    CAmpMsgNotificationItem* item = nullptr;
    // An unknown id returns false and leaves every index untouched.
    if (!m_queryIndex.Lookup(queryId, item))
        return false;
    m_queryIndex.RemoveKey(queryId);
    // The receiver mapping is dropped before RemoveQuery erases the entry, while the entry is
    // still readable.
    if (const CAmpMsgNotificationRcvrInfo* entry = item->FindByQuery(queryId))
        m_receiverQueries.Remove(entry->m_receiver, queryId);
    const bool removed = item->RemoveQuery(queryId);
    RemoveItemIfEmpty(item);
    return removed;
}

void CAmpMsgNotificationList::UnsubscribeReceiver(const CDistMngrResponseReceiver* receiver)
{
    CSingleLock lock(&m_lock, TRUE);
    for (const DWORD queryId : m_receiverQueries.QueriesOf(receiver))
        Unsubscribe(queryId);
}

void CAmpMsgNotificationList::Serve(const CAmpResponseToDistMngr& answer)
{
    CSingleLock lock(&m_lock, TRUE);
    CAmpMsgNotificationItem* item = FindItem(answer);
    if (!item)
        return;
    // changed is true on the first answer or on a new value. With 5 stored, an answer of 5 reaches
    // only entries not yet served, while 6 reaches every entry.
    const bool changed = !item->m_hasValue || item->m_lastValue != answer.m_value;
    item->m_lastValue = answer.m_value;
    item->m_hasValue = 1;
    for (POSITION pos = item->m_entries.GetHeadPosition(); pos;) {
        CAmpMsgNotificationRcvrInfo& entry = item->m_entries.GetNext(pos);
        if (!changed && entry.m_served)
            continue;
        CAmpResponseToGui response(answer);
        response.m_queryId = entry.m_queryId;
        // A notification reports what the drive now holds, whoever wrote it, so
        // it never carries the write flag that windows use to skip write echoes.
        response.m_notification = 1;
        entry.m_served = 1;
        // An entry without a receiver is still marked served.
        if (entry.m_receiver)
            entry.m_receiver->OnResponse(response);
    }
}

void CAmpMsgNotificationList::RemoveAll()
{
    CSingleLock lock(&m_lock, TRUE);
    while (!m_items.IsEmpty())
        delete m_items.RemoveHead();
    // The indexes held pointers to the items just deleted, so they are cleared as well.
    m_queryIndex.RemoveAll();
    m_itemIndex.clear();
    m_receiverQueries.Clear();
}

int CAmpMsgNotificationList::GetCount() const
{
    CSingleLock lock(&m_lock, TRUE);
    return m_items.GetCount();
}
