// CAmpMsgNotificationList: the notification subscriptions of the distribution
// manager. Each operation takes the list's own lock. The items are indexed by
// what they read and the query ids by their receivers, so serving an answer
// or dropping a receiver costs the same however many others subscribe.
#pragma once

#include <unordered_map>

#include "distribution/AmpMsgNotificationItem.h"
#include "distribution/ReceiverQueryIndex.h"
#include "comm/protocol/AmpResponseToDistMngr.h"
#include "platform/core/Map.h"
#include "platform/core/Mutex.h"

class CAmpMsgNotificationList {
public:
    CAmpMsgNotificationList() = default;
    ~CAmpMsgNotificationList() { RemoveAll(); }
    CAmpMsgNotificationList(const CAmpMsgNotificationList&) = delete;
    CAmpMsgNotificationList& operator=(const CAmpMsgNotificationList&) = delete;

    void Subscribe(const CCompoundAmpMsg& query, CDistMngrResponseReceiver* receiver, DWORD queryId);
    bool Unsubscribe(DWORD queryId);
    void UnsubscribeReceiver(const CDistMngrResponseReceiver* receiver);
    // Hands the answer to the subscribers of its register: to all when the
    // value changed, else only to those not yet served.
    void Serve(const CAmpResponseToDistMngr& answer);
    void RemoveAll();
    int GetCount() const;

private:
    CAmpMsgNotificationItem* FindItem(const CCompoundAmpMsg& message) const;
    void RemoveItemIfEmpty(CAmpMsgNotificationItem* item);

    mutable CMutex m_lock;
    CList<CAmpMsgNotificationItem*, CAmpMsgNotificationItem*> m_items;
    CMap<DWORD, DWORD, CAmpMsgNotificationItem*, CAmpMsgNotificationItem*> m_queryIndex;
    std::unordered_multimap<size_t, CAmpMsgNotificationItem*> m_itemIndex;  // by ReadKeyOf
    CReceiverQueryIndex m_receiverQueries;
};
