/*
 * Answers whether the machine has a network and whether a host answers one ping, with a test
 * override for the network check. TestReachability runs both checks on a worker thread while the
 * caller pumps messages or sleeps. If the deadline passes first, a timed-out result is returned
 * and the worker finishes on its own.
 */
#include "NetworkReachability.h"

#include <atomic>
#include <chrono>
#include <future>
#include <ifaddrs.h>
#include <net/if.h>
#include <thread>

#include "platform/core/Process.h"

namespace {
// -1 means the interfaces are queried; 0 or 1, set by SetNetworkAlive, is answered directly.
std::atomic<int> g_networkAlive{-1};
}  // namespace

namespace kvtest {
void SetNetworkAlive(int alive) { g_networkAlive = alive; }
}  // namespace kvtest

bool IsNetworkAlive()
{
    if (g_networkAlive >= 0)
        return g_networkAlive == 1;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    bool alive = false;
    // Stops at the first interface that has an address and is up, running and not loopback; an
    // empty list gives false.
    for (ifaddrs* entry = list; entry && !alive; entry = entry->ifa_next)
        alive = entry->ifa_addr && (entry->ifa_flags & IFF_UP) && (entry->ifa_flags & IFF_RUNNING) &&
                !(entry->ifa_flags & IFF_LOOPBACK);
    freeifaddrs(list);
    return alive;
}

bool PingHostBounded(const char* host, int seconds)
{
    if (!host || !*host || seconds <= 0)
        return false;
    // With seconds = 3 the command is "timeout -k 1 3 ping -c 1 -W 2 <host>", so ping's reply wait
    // ends before timeout's bound; seconds = 1 still gives -W 1.
    CString command;
    // "timeout" ends a ping that never returns; -k kills one that ignores the first signal.
    command.Format("timeout -k 1 %d ping -c 1 -W %d %s >/dev/null 2>&1", seconds, std::max(1, seconds - 1),
                   AfxShellQuote(host).GetString());
    return AfxRunShellCommand(command) == 0;
}

ReachabilityResult TestReachability(const CString& host, int pingSeconds, int deadlineMs,
                                    const PumpUntil& pumpUntil)
{
    // The result lives in a shared_ptr, so a detached worker still writes into live memory after
    // this function has returned.
    auto result = std::make_shared<ReachabilityResult>();
    std::promise<void> finished;
    std::shared_future<void> done = finished.get_future().share();
    std::thread worker([result, host, pingSeconds, finished = std::move(finished)]() mutable {
        result->networkAlive = IsNetworkAlive();
        result->hostAnswered = result->networkAlive && PingHostBounded(host, pingSeconds);
        finished.set_value();
    });
    auto isDone = [done] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
    if (pumpUntil)
        pumpUntil(isDone, deadlineMs);
    else
        done.wait_for(std::chrono::milliseconds(deadlineMs));
    // On timeout a fresh result is returned rather than *result, which the worker may still be
    // writing.
    if (!isDone()) {
        // The ping's own bound ends the worker soon; it only writes its shared result.
        worker.detach();
        ReachabilityResult late;
        late.timedOut = true;
        return late;
    }
    worker.join();
    return *result;
}
