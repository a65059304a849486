// The demo port with faults on its line, for tests of what the link makes of
// them: an unasked frame that arrives ahead of the answer to a request, bytes
// that arrive unasked, a drive gone deaf (every later request lost) while noise keeps coming back,
// or a silent line, until it hears again.
#pragma once

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "comm/demo/CommunicationsModuleSimulator.h"
#include "comm/protocol/AmpMsg.h"

class FaultyDemoPort : public CCommunicationsModuleSimulator {
public:
    ~FaultyDemoPort() override;

    int Write(int count, const BYTE* bytes) override;
    int Read(int maximum, BYTE* buffer) override;
    // A purge drops the received noise too, as a line's does.
    int Purge(int what) override;

    // The frame arrives right after the given number of further writes.
    void InjectAfterWrites(int writes, const CAmpMsg& frame);
    // The bytes arrive now, ahead of anything the drives answer.
    void InjectBytes(const std::vector<BYTE>& bytes);
    // From the given number of further writes on, every write is lost and
    // random bytes arrive as fast as a 115200-baud line carries them.
    void GoDeafAfterWrites(int writes);
    // The line goes silent (a loose cable): every write is lost and nothing comes back.
    void GoSilent();
    void StopNoise();
    // The fault ends: the noise stops and the drives hear every later write.
    void HearAgain();
    int GetLostWrites();

private:
    void StartNoise();
    void MakeNoise();

    std::mutex m_mutex;
    std::deque<BYTE> m_arrived;  // injected frames and noise, read before the drives' answers
    int m_injectIn = -1;
    CAmpMsg m_injected;
    int m_deafIn = -1;
    bool m_deaf = false;
    bool m_silent = false;
    int m_lostWrites = 0;
    std::atomic<bool> m_noiseOn{false};
    std::thread m_noise;
};
