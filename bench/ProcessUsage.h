// What the whole process has cost so far, for the idle benchmarks, and the
// wake-ups of its threads one by one.
#pragma once

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>

inline double ProcessCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Context switches of every thread of the process: each end of a sleep or wait is one.
inline long ProcessSwitches()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw + usage.ru_nivcsw;
}

// A thread's voluntary switches (one for each sleep or wait that ended: a
// wake-up), read from its /proc task directory; -1 when it cannot be read.
inline long VoluntarySwitches(const std::string& taskDir)
{
    FILE* status = std::fopen((taskDir + "/status").c_str(), "r");
    if (!status)
        return -1;
    long count = -1;
    char line[128];
    while (std::fgets(line, sizeof line, status))
        std::sscanf(line, "voluntary_ctxt_switches: %ld", &count);
    std::fclose(status);
    return count;
}

// One thread's wake-ups by its system id; 0 when unknown.
inline long ThreadWakeups(long tid)
{
    return std::max(0L, VoluntarySwitches("/proc/self/task/" + std::to_string(tid)));
}

// Each thread's voluntary switches (one for each sleep or wait that ended: a
// wake-up) by thread id, leaving out the calling thread and the threads whose
// name starts with "sim-" (the simulated far end of a link, not the program).
inline std::map<long, long> ProgramThreadWakeups()
{
    std::map<long, long> wakeups;
    const long self = static_cast<long>(gettid());
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return wakeups;
    while (const dirent* entry = readdir(tasks)) {
        const long tid = std::strtol(entry->d_name, nullptr, 10);
        if (tid <= 0 || tid == self)
            continue;
        const std::string dir = "/proc/self/task/" + std::string(entry->d_name);
        char name[32] = {};
        if (FILE* comm = std::fopen((dir + "/comm").c_str(), "r")) {
            if (!std::fgets(name, sizeof name, comm))
                name[0] = '\0';
            std::fclose(comm);
        }
        if (std::strncmp(name, "sim-", 4) == 0)
            continue;
        const long count = VoluntarySwitches(dir);
        if (count >= 0)
            wakeups[tid] = count;
    }
    closedir(tasks);
    return wakeups;
}

// The program's thread wake-ups since `before` (threads started since count whole).
inline long ProgramWakeupsSince(const std::map<long, long>& before)
{
    long total = 0;
    for (const auto& [tid, count] : ProgramThreadWakeups()) {
        const auto earlier = before.find(tid);
        total += count - (earlier == before.end() ? 0 : earlier->second);
    }
    return total;
}
