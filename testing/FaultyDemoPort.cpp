/*
 * Wraps the demo simulator's Write, Read and Purge to inject faults on the line. A countdown makes
 * the port go deaf, dropping writes while a noise thread feeds random bytes. Silence drops writes
 * and discards the simulator's output. A one-time frame can also be queued after a counted number
 * of writes. Bytes in m_arrived are handed to Read ahead of the simulator's own output, and
 * m_mutex guards them together with every counter and flag.
 */
#include "testing/FaultyDemoPort.h"

#include <chrono>
#include <random>
#include <vector>

#include "testing/TestCommPort.h"

// Joins the noise thread before members go away, since that thread uses m_arrived and m_mutex.
FaultyDemoPort::~FaultyDemoPort() { StopNoise(); }

int FaultyDemoPort::Write(int count, const BYTE* bytes)
{
    bool deafNow = false, lost = false, injectNow = false;
    CAmpMsg injected;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A countdown of -1 means off; with m_deafIn at 2, writes pass at 2 and 1, and the third
        // sees 0, goes deaf and leaves -1. The injection countdown works the same way but counts
        // only writes that are not lost.
        if (m_deafIn >= 0 && m_deafIn-- == 0)
            m_deaf = deafNow = true;
        lost = m_deaf || m_silent;
        if (lost)
            ++m_lostWrites;
        else if (m_injectIn >= 0 && m_injectIn-- == 0) {
            injectNow = true;
            injected = m_injected;
        }
    }
    // Noise starts on the very write that turns the port deaf, and that write is itself lost.
    if (deafNow)
        StartNoise();
    if (lost)
        return 1;  // the line took the bytes; the drive never hears them
    const int written = CCommunicationsModuleSimulator::Write(count, bytes);
    // The frame is appended after the simulator has taken the write, and Read hands it out before
    // any simulator reply.
    if (injectNow) {
        const std::vector<BYTE> frame = EncodeFrame(injected);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_arrived.insert(m_arrived.end(), frame.begin(), frame.end());
        }
        WakeReader();
    }
    return written;
}

int FaultyDemoPort::Read(int maximum, BYTE* buffer)
{
    int count = 0;
    bool silent = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        silent = m_silent;
    }
    // The simulator is still read, so its bytes are consumed and never reported, while m_arrived
    // keeps its bytes until hearing returns.
    if (silent) {
        CCommunicationsModuleSimulator::Read(maximum, buffer);  // what the drives say never arrives
        return 0;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        while (count < maximum && !m_arrived.empty()) {
            buffer[count++] = m_arrived.front();
            m_arrived.pop_front();
        }
    }
    if (count < maximum)
        count += CCommunicationsModuleSimulator::Read(maximum - count, buffer + count);
    return count;
}

int FaultyDemoPort::Purge(int what)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Drops injected and noise bytes as well as the simulator's buffers.
        m_arrived.clear();
    }
    return CCommunicationsModuleSimulator::Purge(what);
}

void FaultyDemoPort::InjectAfterWrites(int writes, const CAmpMsg& frame)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_injectIn = writes;
    m_injected = frame;
}

void FaultyDemoPort::InjectBytes(const std::vector<BYTE>& bytes)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_arrived.insert(m_arrived.end(), bytes.begin(), bytes.end());
    }
    WakeReader();
}

void FaultyDemoPort::GoDeafAfterWrites(int writes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_deafIn = writes;
}

void FaultyDemoPort::GoSilent()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_silent = true;
}

void FaultyDemoPort::HearAgain()
{
    // The noise thread is joined before m_mutex is taken; that thread locks m_mutex every
    // millisecond, so joining while holding it would deadlock. A pending injection countdown is
    // not cleared.
    StopNoise();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_deaf = false;
    m_silent = false;
    m_deafIn = -1;
}

int FaultyDemoPort::GetLostWrites()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lostWrites;
}

void FaultyDemoPort::StartNoise()
{
    // exchange ensures only the call that finds noise off creates a thread.
    if (!m_noiseOn.exchange(true))
        m_noise = std::thread([this] { MakeNoise(); });
}

void FaultyDemoPort::StopNoise()
{
    m_noiseOn = false;
    if (m_noise.joinable())
        m_noise.join();
}

// About 11.5 bytes a millisecond: what 115200 baud carries.
void FaultyDemoPort::MakeNoise()
{
    // A fixed seed gives the same noise bytes on every run.
    std::mt19937 random(63);
    while (m_noiseOn) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (int i = 0; i < 12; ++i)
                m_arrived.push_back(static_cast<BYTE>(random() & 0xFF));
        }
        WakeReader();
    }
}
