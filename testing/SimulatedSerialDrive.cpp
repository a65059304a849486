/*
 * Answers a drive line at the master of a pseudo-terminal, on its own thread: Run reads what the
 * port writes, Absorb works out when those bytes are fully on the wire, ParseRequests cuts checked
 * requests out of the stream and logs them, and Answer replies from the addressed drive's
 * registers. SendPaced sends a reply once m_lineFreeAt (plus any lateness) has passed and moves
 * that time on, so traffic never overlaps. Tests reach the registers and the log under
 * registersLock and m_logLock.
 */
#include "testing/SimulatedSerialDrive.h"

#include <poll.h>
#include <pthread.h>
#include <unistd.h>

namespace {
constexpr int kEnable = 174;        // EN
constexpr int kStatusWord = 20065;  // SSA: bit 8 is the enable
constexpr uint8_t kPadding = 0xFF;
constexpr int kBitsPerByte = 10;  // start, 8 data, stop
}  // namespace

SimulatedSerialDrive::SimulatedSerialDrive() = default;

SimulatedSerialDrive::~SimulatedSerialDrive() { Stop(); }

// Replaces any drive at the address; VER is two bytes wide.
SimulatedSerialDrive::Drive& SimulatedSerialDrive::AddDrive(int address, int version)
{
    auto& drive = m_drives[address];
    drive = std::make_unique<Drive>();
    drive->registers[kCodeVer] = {version, 2};
    return *drive;
}

SimulatedSerialDrive::Drive& SimulatedSerialDrive::AddEnabledDrive(int address, int version)
{
    Drive& added = AddDrive(address, version);
    // Writing EN makes the status word 0x100 for a nonzero value and 0 for zero.
    added.onWrite = [](auto& registers, int code, int32_t value) {
        if (code == kEnable)
            registers[kStatusWord] = {value ? 0x100 : 0, 2};
    };
    added.registers[kEnable] = {1, 1};
    added.registers[kStatusWord] = {0x100, 2};
    return added;
}

void SimulatedSerialDrive::SetRegister(int address, int code, int32_t value, int width)
{
    Drive& d = drive(address);
    std::lock_guard<std::mutex> guard(d.registersLock);
    d.registers[code] = {value, width};
}

std::pair<int32_t, int> SimulatedSerialDrive::GetRegister(int address, int code)
{
    Drive& d = drive(address);
    std::lock_guard<std::mutex> guard(d.registersLock);
    auto it = d.registers.find(code);
    return it == d.registers.end() ? std::make_pair(0, 0) : it->second;
}

void SimulatedSerialDrive::Start()
{
    m_stop = false;
    m_thread = std::thread(&SimulatedSerialDrive::Run, this);
}

void SimulatedSerialDrive::Stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

void SimulatedSerialDrive::Unplug()
{
    Stop();
    CutLine();
}

// The adapter pulled: the port's side and ours both go.
void SimulatedSerialDrive::CutLine()
{
    m_pty.ReleaseSlave();
    m_pty.CloseMaster();
}

std::vector<std::vector<uint8_t>> SimulatedSerialDrive::TakeRequests()
{
    std::lock_guard<std::mutex> guard(m_logLock);
    // Moves the log out; the count RequestCount gives is not reset.
    return std::move(m_log);
}

int SimulatedSerialDrive::RequestCount()
{
    std::lock_guard<std::mutex> guard(m_logLock);
    return m_logCount;
}

std::chrono::nanoseconds SimulatedSerialDrive::ByteTime() const
{
    const int baud = m_baud;
    // Ten bits a byte: at 115200 baud one byte takes 1e10 / 115200 = 86805 ns; baud 0 means no
    // pacing.
    return baud > 0 ? std::chrono::nanoseconds(1'000'000'000LL * kBitsPerByte / baud) : std::chrono::nanoseconds(0);
}

void SimulatedSerialDrive::Run()
{
    // Named so that benches can tell the far end of the line from the program.
    pthread_setname_np(pthread_self(), "sim-serial");
    while (!m_stop) {
        pollfd fd = {m_pty.master(), POLLIN, 0};
        // Exact mode polls without waiting, spinning; otherwise m_stop is checked every 2 ms or
        // sooner.
        if (poll(&fd, 1, m_exact ? 0 : 2) <= 0 || !(fd.revents & POLLIN))
            continue;
        uint8_t chunk[256];
        const ssize_t n = read(m_pty.master(), chunk, sizeof chunk);
        if (n > 0)
            Absorb(chunk, static_cast<int>(n));
    }
}

// The bytes arrived now, but on a paced line the last of them is only in
// once each has had its time on the wire.
void SimulatedSerialDrive::Absorb(const uint8_t* bytes, int count)
{
    const auto now = std::chrono::steady_clock::now();
    // Bytes queue behind any still on the wire: eight bytes at 115200 baud onto an idle line are
    // in at now + 694 µs.
    m_lineFreeAt = std::max(now, m_lineFreeAt) + ByteTime() * count;
    m_pending.insert(m_pending.end(), bytes, bytes + count);
    ParseRequests();
}

void SimulatedSerialDrive::ParseRequests()
{
    for (;;) {
        // Padding of a multi-drop request belongs to the request before it.
        while (!m_pending.empty() && m_pending[0] == kPadding) {
            std::lock_guard<std::mutex> guard(m_logLock);
            if (!m_log.empty())
                m_log.back().push_back(kPadding);
            m_pending.erase(m_pending.begin());
        }
        if (m_pending.empty())
            return;
        // The top three bits give the width, so a request is a header, two code bytes, the value
        // and a check byte: header 0x23 is drive 3 with one value byte, five bytes long, checked
        // by 0xDC.
        const int width = m_pending[0] >> 5;
        const size_t length = 4 + static_cast<size_t>(width);
        // Widths 5 to 7 start no request: the byte is dropped.
        if (width > 4) {
            m_pending.erase(m_pending.begin());
            continue;
        }
        if (m_pending.size() < length)
            return;
        if (m_pending[length - 1] != static_cast<uint8_t>(~m_pending[0])) {
            m_pending.erase(m_pending.begin());  // noise or a filler byte: resynchronise
            continue;
        }
        std::vector<uint8_t> request(m_pending.begin(), m_pending.begin() + static_cast<long>(length));
        m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<long>(length));
        int count;
        {
            std::lock_guard<std::mutex> guard(m_logLock);
            m_log.push_back(request);
            count = ++m_logCount;
        }
        Answer(request);
        // Counted after the answer, so the last request is answered before this thread cuts the
        // line; m_stop ends Run.
        if (m_unplugAfter >= 0 && count >= m_unplugAfter) {
            CutLine();
            m_stop = true;
            return;
        }
    }
}

void SimulatedSerialDrive::Answer(const std::vector<uint8_t>& request)
{
    // Wire address 0 is drive 31, and replies for 31 go out as 0.
    int address = request[0] & 31;
    if (address == 0)
        address = 31;
    auto found = m_drives.find(address);
    if (found == m_drives.end())
        return;
    Drive& d = *found->second;
    // Counted even when no answer follows; an answersLeft of -1 never runs down.
    ++d.requests;
    if (d.silent || d.answersLeft == 0)
        return;
    if (d.answersLeft > 0)
        --d.answersLeft;
    const int width = request[0] >> 5;
    const int code = request[1] * 256 + request[2];
    const bool whole = d.wholeAnswersLeft > 0;
    if (whole)
        --d.wholeAnswersLeft;

    std::vector<uint8_t> reply;
    // While wholeAnswersLeft is above zero, each reply uses one up and keeps the drive's own
    // address and a good check byte.
    const int answerAs = d.answerAs >= 0 && !whole ? d.answerAs.load() : address;
    const uint8_t wireAddress = static_cast<uint8_t>(answerAs == 31 ? 0 : answerAs);
    if (d.errorCode) {
        // A header of width 1, then 'b', then the code.
        reply = {static_cast<uint8_t>(wireAddress | (1 << 5)), 'b', static_cast<uint8_t>(d.errorCode.load())};
    } else {
        std::lock_guard<std::mutex> guard(d.registersLock);
        int32_t value = 0;
        int replyWidth = 0;
        // A read (width 0) of an unknown register answers 0 in four bytes; a write stores the
        // value, which comes low byte first, at its width, runs onWrite and echoes the value back.
        if (width == 0) {
            auto it = d.registers.find(code);
            value = it == d.registers.end() ? 0 : it->second.first;
            replyWidth = it == d.registers.end() ? 4 : it->second.second;
        } else {
            uint32_t raw = 0;
            for (int i = 0; i < width; ++i)
                raw |= static_cast<uint32_t>(request[3 + i]) << (8 * i);
            value = static_cast<int32_t>(raw);
            d.registers[code] = {value, width};
            if (d.onWrite)
                d.onWrite(d.registers, code, value);
            replyWidth = width;
        }
        reply.push_back(static_cast<uint8_t>(wireAddress | (replyWidth << 5)));
        reply.push_back('g');
        for (int i = 0; i < replyWidth; ++i)
            reply.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
    }
    // The complement of the header, spoiled by XOR 0x5A under corruptCheck.
    reply.push_back(static_cast<uint8_t>(~reply[0] ^ (d.corruptCheck && !whole ? 0x5A : 0)));

    // Starts after the request's last byte plus lateMs.
    SendPaced(reply, m_lineFreeAt + std::chrono::milliseconds(d.lateMs.load()), std::chrono::milliseconds(d.stallMs.load()));
}

void SimulatedSerialDrive::WaitUntil(std::chrono::steady_clock::time_point due) const
{
    if (!m_exact) {
        std::this_thread::sleep_until(due);
        return;
    }
    while (std::chrono::steady_clock::now() < due) {
    }
}

// The reply starts on the wire once the request is in (and any lateness has
// passed), whenever this thread gets to run: a late wake-up sends the bytes
// whose time has come at once, as a UART's buffer would hold them, so the
// simulated line never runs slower than its baud rate.
void SimulatedSerialDrive::SendPaced(const std::vector<uint8_t>& bytes, std::chrono::steady_clock::time_point start,
                                     std::chrono::milliseconds stall)
{
    const auto byteTime = ByteTime();
    // Unpaced and unstalled, the reply goes out in one send at start.
    if (byteTime.count() == 0 && stall.count() == 0) {
        std::this_thread::sleep_until(start);
        m_pty.Send(bytes);
        return;
    }
    auto due = start;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Due times run from start, not from now, so a late wake-up sends overdue bytes back to
        // back; the stall comes before the second byte.
        due += byteTime + (i == 1 ? stall : std::chrono::milliseconds(0));
        WaitUntil(due);
        m_pty.Send({bytes[i]});
    }
    m_lineFreeAt = due;
}
