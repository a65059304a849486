/*
 * Plays a networked module over UDP for tests: Start binds a link socket on the module's address
 * at a kernel-chosen port and, if asked, a shared poll socket, then a thread answers both. Link
 * datagrams feed the drive simulator, and what it puts out goes back to the last sender. A
 * two-byte signature on the poll socket is answered with a record naming the link port. The peer
 * and the poll answer are shared with test threads under m_peerLock.
 */
#include "testing/SimulatedNetworkModule.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace {

constexpr int kMaxDatagram = 2016;

// Returns the bound socket or -1, closing it when the address does not parse or the bind fails; a
// null address means any interface, and port 0 means a port the kernel picks.
int BindUdp(const char* address, int port, bool shared)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int on = 1;
    // Lets several modules bind the one poll port.
    if (shared) {
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<uint16_t>(port));
    if (!address)
        local.sin_addr.s_addr = htonl(INADDR_ANY);
    else if (inet_pton(AF_INET, address, &local.sin_addr) != 1) {
        close(fd);
        return -1;
    }
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

UINT BoundPort(int fd)
{
    sockaddr_in local{};
    socklen_t length = sizeof local;
    getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
    return ntohs(local.sin_port);
}

}  // namespace

SimulatedNetworkModule::SimulatedNetworkModule(const char* address, const char* name)
    : m_address(address), m_name(name)
{
}

SimulatedNetworkModule::~SimulatedNetworkModule() { Stop(); }

bool SimulatedNetworkModule::Start(int pollPort)
{
    m_linkFd = BindUdp(m_address.c_str(), 0, false);
    if (m_linkFd < 0)
        return false;
    m_linkPort = BoundPort(m_linkFd);
    // A negative pollPort means no poll socket.
    if (pollPort >= 0) {
        m_pollFd = BindUdp(nullptr, pollPort, true);
        if (m_pollFd < 0)
            return false;
        m_pollPort = static_cast<int>(BoundPort(m_pollFd));
    }
    {
        const QVXREMOTEPOLLDATA record = Record();
        const auto* bytes = reinterpret_cast<const BYTE*>(&record);
        std::lock_guard<std::mutex> lock(m_peerLock);
        // An answer set through SetPollAnswer before Start is kept.
        if (m_pollAnswer.empty())
            m_pollAnswer.assign(bytes, bytes + sizeof record);
    }
    m_running = true;
    m_thread = std::thread([this] { Run(); });
    return true;
}

void SimulatedNetworkModule::Stop()
{
    // The thread is joined before the sockets close, so Run never polls a closed descriptor.
    m_running = false;
    if (m_thread.joinable())
        m_thread.join();
    for (int* fd : {&m_linkFd, &m_pollFd}) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
}

QVXREMOTEPOLLDATA SimulatedNetworkModule::Record() const
{
    QVXREMOTEPOLLDATA record{};
    record.signature[0] = kRemotePollSignature0;
    record.signature[1] = kRemotePollSignature1;
    // Low byte first: port 50000 (0xC350) is stored as 0x50, 0xC3.
    record.port[0] = static_cast<BYTE>(m_linkPort & 0xFF);
    record.port[1] = static_cast<BYTE>(m_linkPort >> 8);
    // The zero-initialised record keeps the last byte zero, so a long name is cut but stays
    // terminated.
    std::strncpy(record.name, m_name.c_str(), sizeof record.name - 1);
    return record;
}

void SimulatedNetworkModule::SetPollAnswer(const std::vector<BYTE>& bytes)
{
    std::lock_guard<std::mutex> lock(m_peerLock);
    m_pollAnswer = bytes;
}

bool SimulatedNetworkModule::SendToPeer(const std::vector<BYTE>& bytes)
{
    std::lock_guard<std::mutex> lock(m_peerLock);
    // Nothing goes out until a link datagram has named the peer.
    if (!m_hasPeer)
        return false;
    return sendto(m_linkFd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(m_peer.bytes),
                  sizeof(sockaddr_in)) == static_cast<ssize_t>(bytes.size());
}

void SimulatedNetworkModule::Run()
{
    // Named so that benches can tell the far end of the link from the program.
    pthread_setname_np(pthread_self(), "sim-network");
    while (m_running) {
        pollfd fds[2] = {{m_linkFd, POLLIN, 0}, {m_pollFd, POLLIN, 0}};
        // The 1 ms timeout keeps the simulator cycling and m_running checked even with no traffic.
        const int n = ::poll(fds, m_pollFd >= 0 ? 2 : 1, 1);
        if (n > 0 && (fds[0].revents & POLLIN))
            AnswerLink();
        if (n > 0 && m_pollFd >= 0 && (fds[1].revents & POLLIN))
            AnswerPoll();
        // The drives' own traffic (poll slots, procedures) between requests.
        m_simulator.RunCycle();
        SendOutput();
    }
}

void SimulatedNetworkModule::AnswerLink()
{
    BYTE buffer[kMaxDatagram];
    sockaddr_in from{};
    socklen_t length = sizeof from;
    const ssize_t got = recvfrom(m_linkFd, buffer, sizeof buffer, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from),
                                 &length);
    if (got < 0)
        return;
    ++m_received;
    {
        std::lock_guard<std::mutex> lock(m_peerLock);
        // The sender becomes the peer even while silent or on an empty datagram.
        std::memcpy(m_peer.bytes, &from, sizeof from);
        m_hasPeer = true;
    }
    // While m_silent, nothing reaches the simulator.
    if (m_silent || got == 0)
        return;
    m_simulator.Write(static_cast<int>(got), buffer);
    m_simulator.RunCycle();
    SendOutput();
}

void SimulatedNetworkModule::SendOutput()
{
    BYTE buffer[kMaxDatagram];
    int count = 0;
    for (;;) {
        // Each time the buffer fills, it goes out as one datagram: 5000 bytes leave as 2016, 2016
        // and then 968.
        const int got = m_simulator.Read(kMaxDatagram - count, buffer + count);
        if (got <= 0)
            break;
        count += got;
        if (count == kMaxDatagram) {
            SendToPeer(std::vector<BYTE>(buffer, buffer + count));
            count = 0;
        }
    }
    if (count > 0 && !m_silent)
        SendToPeer(std::vector<BYTE>(buffer, buffer + count));
}

void SimulatedNetworkModule::AnswerPoll()
{
    BYTE buffer[64];
    sockaddr_in from{};
    socklen_t length = sizeof from;
    const ssize_t got = recvfrom(m_pollFd, buffer, sizeof buffer, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from),
                                 &length);
    // Any other datagram is dropped uncounted.
    if (got != 2 || buffer[0] != kRemotePollSignature0 || buffer[1] != kRemotePollSignature1)
        return;
    ++m_polls;
    std::vector<BYTE> answer;
    {
        std::lock_guard<std::mutex> lock(m_peerLock);
        // Copied so the send happens outside the lock.
        answer = m_pollAnswer;
    }
    // The answer leaves from the module's own address, as a module on the network answers.
    sendto(m_linkFd, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from), sizeof from);
}
