/*
 * Implements one merged job: its receivers, the period and flags derived from them, and the timing
 * of its turns. Recompute sets the period that DrawDueOffset, IsDue and the MsUntil methods read.
 * Each of those counts from m_submitTimer against m_dueOffset or m_period, and SetTurnIn writes a
 * turn chosen elsewhere back into m_dueOffset.
 */
#include "distribution/AmpQryCmdJobDm.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Rand.h"

CAmpQryCmdJobDm::CAmpQryCmdJobDm(const CCompoundAmpMsg& command, DWORD jobId) : CCompoundAmpMsg(command), m_jobId(jobId)
{
    m_submitTimer.Restart();
    m_responseTimer.Restart();
}

bool CAmpQryCmdJobDm::IsIdenticalRead(const CCompoundAmpMsg& query) const
{
    // Both widths must be zero, so a write never matches and is never merged.
    return m_address == query.m_address && m_width == 0 && query.m_width == 0 && m_code == query.m_code &&
           m_subCommands.IsEqual(query.m_subCommands);
}

size_t ReadKeyOf(const CCompoundAmpMsg& message)
{
    // Sub-commands are mixed in list order, so the same sub-commands in another order usually give
    // another key.
    size_t key = (static_cast<size_t>(message.m_address) << 16) | message.m_code;
    auto mix = [&key](size_t value) { key ^= value + 0x9E3779B97F4A7C15ull + (key << 6) + (key >> 2); };
    for (POSITION pos = message.m_subCommands.GetHeadPosition(); pos;) {
        const CAmpCommand& sub = message.m_subCommands.GetNext(pos);
        mix(sub.m_code);
        // A missing value mixes 0 and a value v mixes v+1, so a value of 0 and no value differ.
        mix(sub.HasValue() ? static_cast<size_t>(static_cast<DWORD>(sub.m_value)) + 1 : 0);
    }
    return key;
}

void CAmpQryCmdJobDm::AddReceiver(const CAmpQryCmdGuiRcvrInfo& receiver)
{
    // An entry with the same query id is overwritten in place, so a query id appears at most once
    // per job.
    if (CAmpQryCmdGuiRcvrInfo* existing = FindReceiver(receiver.m_queryId))
        *existing = receiver;
    else
        m_receivers.AddTail(receiver);
}

CAmpQryCmdGuiRcvrInfo* CAmpQryCmdJobDm::FindReceiver(DWORD queryId)
{
    for (POSITION pos = m_receivers.GetHeadPosition(); pos;) {
        CAmpQryCmdGuiRcvrInfo& info = m_receivers.GetNext(pos);
        if (info.m_queryId == queryId)
            return &info;
    }
    return nullptr;
}

bool CAmpQryCmdJobDm::RemoveReceiver(DWORD queryId)
{
    for (POSITION pos = m_receivers.GetHeadPosition(); pos;) {
        const POSITION at = pos;
        if (m_receivers.GetNext(pos).m_queryId == queryId) {
            m_receivers.RemoveAt(at);
            return true;
        }
    }
    return false;
}

void CAmpQryCmdJobDm::Recompute()
{
    // With no receivers the period stays 0xFFFF and the flags 0.
    WORD period = 0xFFFF;
    BYTE flags = 0;
    for (POSITION pos = m_receivers.GetHeadPosition(); pos;) {
        const CAmpQryCmdGuiRcvrInfo& info = m_receivers.GetNext(pos);
        period = std::min(period, info.m_time);
        flags |= info.m_flags;
    }
    // Only a set-to-cleared change of the block flag marks the slot; nothing here clears
    // m_slotRelease.
    if ((m_flags & kQryBlockTransfer) && !(flags & kQryBlockTransfer))
        m_slotRelease = 1;
    m_period = period;
    m_flags = flags;
}

int DueJitter(int period, int draw)
{
    // period/10 is integer division. For period 1000 and draw 32767: 100 - 50 = 50 ms. Any draw up
    // to about half the range gives 0.
    const double jitter = draw * static_cast<double>(period / 10) / 32767.0 - period / 20.0;
    return jitter > 0.0 ? static_cast<int>(jitter) : 0;
}

void CAmpQryCmdJobDm::DrawDueOffset()
{
    m_dueOffset = m_period + DueJitter(m_period, Rand());
}

bool CAmpQryCmdJobDm::IsDue()
{
    if (m_state != kJobReady || (m_flags & kQryBlockTransfer))
        return false;
    // A ready one-shot job is due at once. A repeating one is due only once the elapsed time is
    // strictly past the offset.
    return (m_flags & kQryOneShot) || m_submitTimer.GetElapsedSeconds() > m_dueOffset / 1000.0;
}

long long CAmpQryCmdJobDm::ElapsedWholeMs()
{
    return static_cast<long long>(std::floor(m_submitTimer.GetElapsedSeconds() * 1000.0));
}

// A turn comes once its offset from the last one is exceeded: one past it.
int CAmpQryCmdJobDm::MsUntilOffsetPassed(long long offsetMs)
{
    // Offset 1000 with 999.4 ms elapsed: floor gives 999, and 1000 + 1 - 999 = 2.
    return static_cast<int>(std::max(0LL, offsetMs + 1 - ElapsedWholeMs()));
}

int CAmpQryCmdJobDm::MsUntilDue() { return MsUntilOffsetPassed(m_dueOffset); }

bool CAmpQryCmdJobDm::MayGoEarly()
{
    if (m_state != kJobReady || (m_flags & (kQryBlockTransfer | kQryOneShot)))
        return false;
    return m_submitTimer.GetElapsedSeconds() * 1000.0 >= m_period;
}

int CAmpQryCmdJobDm::MsUntilMayGoEarly()
{
    // Rounding up counts a part millisecond as passed.
    const auto elapsedMs = static_cast<long long>(std::ceil(m_submitTimer.GetElapsedSeconds() * 1000.0));
    return static_cast<int>(std::max(0LL, m_period - elapsedMs));
}

// The largest draw gives the largest jitter.
int CAmpQryCmdJobDm::MsUntilLatestTurn() { return MsUntilOffsetPassed(m_period + DueJitter(m_period, 32767)); }

int CAmpQryCmdJobDm::MsUntilTurnWithoutJitter() { return MsUntilOffsetPassed(m_period); }

// 970 whole ms elapsed and ms 30 give offset 999, and MsUntilOffsetPassed then returns 999 + 1 -
// 970 = 30.
void CAmpQryCmdJobDm::SetTurnIn(int ms)
{
    // The inverse of MsUntilOffsetPassed.
    m_dueOffset = static_cast<int>(std::max(0LL, ms - 1 + ElapsedWholeMs()));
}
