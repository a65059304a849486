// CAmpQryCmdGuiRcvrInfo: one receiver's query inside a merged job of the
// distribution manager.
#pragma once

#include "distribution/AmpQryCmdFromGuiInfo.h"
#include "foundation/HPTimer.h"

class CAmpQryCmdGuiRcvrInfo : public CAmpQryCmdFromGuiInfo {
public:
    CAmpQryCmdGuiRcvrInfo() = default;
    CAmpQryCmdGuiRcvrInfo(const CAmpQryCmdFromGuiInfo& info, DWORD queryId) : CAmpQryCmdFromGuiInfo(info), m_queryId(queryId) {}

    // A timed delivery, ms after the one before (or after joining, which is no interval).
    void NoteDelivery(DWORD ms)
    {
        m_deliveryTimer.Restart();
        if (m_deliveries++)
            m_lastInterval = ms;
    }
    bool HasInterval() const { return m_deliveries >= 2; }

    DWORD m_queryId = 0;
    CHPTimer m_deliveryTimer;  // restarted at creation and at each timed delivery
    DWORD m_lastInterval = 0;  // ms between the two latest timed deliveries
    DWORD m_deliveries = 0;    // the interval means something only from the second on
    DWORD m_pending = 0;       // an answer arrived and is not yet delivered here
    bool m_served = false;     // has had a timed delivery; the first one is not held
    // Joined a read already asked: that answer was asked before this receiver's read, maybe
    // before a write it follows, so it waits for the job's next answer.
    bool m_joinedInFlight = false;
};
