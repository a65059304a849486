// The program's start as a user waits for it: from the exec of korvane to its
// main window mapped on an X display, so loading the program and its shared
// libraries, the toolkit's platform plugin and the display connection count.
// The benchmark watches the display itself (every top-level window's map
// event); the program prints and emits nothing extra for it.
//
// The display: $KV_BENCH_DISPLAY when set (e.g. ":1" of an Xvfb started by
// hand), else an Xvfb this benchmark starts and ends. Each timed start runs in
// the same settings folder, which an untimed start fills first, as a user's
// second and later starts find it. Each start is ended as soon as its window
// maps, before its network test (100 ms later) begins; where it may, the
// benchmark also runs in a network namespace of its own, so a start never
// reaches the network whatever the timing.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "testing/TempDir.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string ProgramPath()
{
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (n <= 0)
        return "korvane";
    std::string path(self, static_cast<size_t>(n));
    return path.substr(0, path.rfind('/') + 1) + "korvane";
}

// An Xvfb of our own on a display number it picks itself; it must not reset
// when its last client leaves, or the next repetition finds it restarting.
class OwnDisplay {
public:
    bool Start()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        m_pid = fork();
        if (m_pid == 0) {
            close(fds[0]);
            const int devnull = open("/dev/null", O_RDWR);
            dup2(devnull, 1);
            dup2(devnull, 2);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char number[32] = {};
        size_t got = 0;
        while (got < sizeof(number) - 1) {
            const ssize_t n = read(fds[0], number + got, sizeof(number) - 1 - got);
            if (n <= 0)
                break;
            got += static_cast<size_t>(n);
            if (std::strchr(number, '\n'))
                break;
        }
        close(fds[0]);
        if (m_pid <= 0 || got == 0)
            return false;
        m_name = ":" + std::string(number, std::strcspn(number, "\n"));
        return true;
    }
    ~OwnDisplay()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    const std::string& Name() const { return m_name; }

private:
    pid_t m_pid = -1;
    std::string m_name;
};

// A connection that hears every top-level window mapped on the display.
class MapWatch {
public:
    explicit MapWatch(const std::string& display)
    {
        m_connection = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(m_connection))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        m_pidAtom = InternAtom("_NET_WM_PID");
        xcb_flush(m_connection);
        m_ok = true;
    }
    ~MapWatch() { xcb_disconnect(m_connection); }
    bool Ok() const { return m_ok; }

    // The moment a window of that process titled "Korvane..." was mapped; false when
    // the process ended or the deadline passed first.
    bool WaitForMainWindow(pid_t pid, Clock::time_point deadline, Clock::time_point& mapped)
    {
        pollfd watch{xcb_get_file_descriptor(m_connection), POLLIN, 0};
        while (Clock::now() < deadline) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
                const auto now = Clock::now();
                const bool map = (event->response_type & 0x7F) == XCB_MAP_NOTIFY;
                const xcb_window_t window = map ? reinterpret_cast<xcb_map_notify_event_t*>(event)->window : 0;
                std::free(event);
                if (map && IsMainWindowOf(window, pid)) {
                    mapped = now;
                    return true;
                }
            }
            if (xcb_connection_has_error(m_connection) || waitpid(pid, nullptr, WNOHANG) == pid)
                return false;
            poll(&watch, 1, 50);
        }
        return false;
    }

private:
    xcb_atom_t InternAtom(const char* name)
    {
        auto cookie = xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(m_connection, cookie, nullptr), &std::free);
        return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    }

    std::string Property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
    {
        auto cookie = xcb_get_property(m_connection, 0, window, property, type, 0, 64);
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(m_connection, cookie, nullptr), &std::free);
        if (!reply)
            return {};
        return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                           static_cast<size_t>(xcb_get_property_value_length(reply.get())) * (reply->format / 8));
    }

    bool IsMainWindowOf(xcb_window_t window, pid_t pid)
    {
        const std::string owner = Property(window, m_pidAtom, XCB_ATOM_CARDINAL);
        uint32_t ownerPid = 0;
        if (owner.size() < sizeof(ownerPid))
            return false;
        std::memcpy(&ownerPid, owner.data(), sizeof(ownerPid));
        return ownerPid == static_cast<uint32_t>(pid) && Property(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING).rfind("Korvane", 0) == 0;
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_atom_t m_pidAtom = XCB_ATOM_NONE;
    bool m_ok = false;
};

std::string g_display;

pid_t StartProgram(const std::string& program)
{
    const pid_t pid = fork();
    if (pid == 0) {
        const int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(devnull, 1);
        dup2(devnull, 2);
        setenv("DISPLAY", g_display.c_str(), 1);
        unsetenv("QT_QPA_PLATFORM");
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// Processor time the process's live threads have had so far (the scheduler's
// own nanosecond account), for the part of the start that is work, not waiting.
double ProcessorSeconds(pid_t pid)
{
    double seconds = 0.0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        unsigned long long ns = 0;
        std::ifstream(task.path() / "schedstat") >> ns;
        seconds += static_cast<double>(ns) * 1e-9;
    }
    return seconds;
}

void EndProgram(pid_t pid)
{
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

// One start: exec to the main window mapped, in seconds; negative when it never came.
double TimeOneStart(MapWatch& watch, const std::string& program, double& processor)
{
    const auto started = Clock::now();
    const pid_t pid = StartProgram(program);
    Clock::time_point mapped;
    const bool shown = pid > 0 && watch.WaitForMainWindow(pid, started + std::chrono::seconds(30), mapped);
    processor = shown ? ProcessorSeconds(pid) : 0.0;
    if (pid > 0)
        EndProgram(pid);
    if (!shown)
        std::fprintf(stderr, "start failed after %.3f s\n", std::chrono::duration<double>(Clock::now() - started).count());
    return shown ? std::chrono::duration<double>(mapped - started).count() : -1.0;
}

void BM_ExecToMainWindowMapped(benchmark::State& state)
{
    MapWatch watch(g_display);
    if (!watch.Ok()) {
        state.SkipWithError(("cannot watch display " + g_display).c_str());
        return;
    }
    const std::string program = ProgramPath();
    TempDir home;  // the program's settings folder for every start of this run
    double processor = 0.0;
    if (TimeOneStart(watch, program, processor) < 0) {
        state.SkipWithError(("no main window from " + program).c_str());
        return;
    }
    double processorTotal = 0.0;
    for (auto _ : state) {
        const double seconds = TimeOneStart(watch, program, processor);
        if (seconds < 0) {
            state.SkipWithError("a start showed no main window within 30 s");
            break;
        }
        state.SetIterationTime(seconds);
        processorTotal += processor;
    }
    // Milliseconds of processor time a start took up to its window, all its threads together.
    state.counters["cpu_ms"] = benchmark::Counter(processorTotal * 1000.0, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ExecToMainWindowMapped)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv)
{
    unshare(CLONE_NEWNET);  // without the right to, the prompt end of each start suffices
    std::unique_ptr<OwnDisplay> own;
    if (const char* given = std::getenv("KV_BENCH_DISPLAY"); given && *given) {
        g_display = given;
    } else {
        own = std::make_unique<OwnDisplay>();
        if (!own->Start()) {
            std::fprintf(stderr, "program_start_bench: could not start Xvfb (tools/setup installs it)\n");
            return 1;
        }
        g_display = own->Name();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
