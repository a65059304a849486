// CAmpQryCmdJobCm: a job as the communication manager queues it.
#pragma once

#include "comm/protocol/AmpQryCmdFromDistMngr.h"
#include "foundation/HPTimer.h"

class CAmpQryCmdJobCm : public CAmpQryCmdFromDistMngr {
public:
    CAmpQryCmdJobCm() = default;
    explicit CAmpQryCmdJobCm(const CAmpQryCmdFromDistMngr& job) : CAmpQryCmdFromDistMngr(job) {}

    static constexpr BYTE kSent = 0x01;  // sent, or a block-transfer job from the start

    BYTE m_sent = 0;        // kSent
    BYTE m_blockIndex = 0;  // 0-3: the block transfer OSA..OSD it belongs to
    int m_answered = 0;     // sub-commands answered so far; they are answered in order
    CHPTimer m_timer;       // restarted on queueing and on each block-transfer reply
    CHPTimer m_askTimer;    // restarted each time the job is written
    // The link's count of written requests when this one was last written: a
    // request written later has a higher number. 0 until written.
    unsigned long long m_askSerial = 0;
};
