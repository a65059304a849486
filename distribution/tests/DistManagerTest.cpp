#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <iterator>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "testing/FakeCommLink.h"
#include "distribution/DistManager.h"
#include "foundation/DThread.h"
#include "distribution/DistMngrResponseReceiver.h"
#include "distribution/DmQueryVar.h"
#include "distribution/MonitorDistCenterQueryDataMapQ.h"
#include "platform/core/Clock.h"
#include "testing/WaitFor.h"

namespace {

const WORD ABC = static_cast<WORD>(MnemonicToCode("ABC"));
const WORD DEF = static_cast<WORD>(MnemonicToCode("DEF"));
const WORD XYZ = static_cast<WORD>(MnemonicToCode("XYZ"));
const WORD OSA = 15969;

std::vector<CAmpResponseToGui> Drain(CDistMngrResponseReceiver& receiver)
{
    std::vector<CAmpResponseToGui> out;
    CAmpResponseToGui response;
    while (receiver.GetNextResponse(response))
        out.push_back(response);
    return out;
}

class DistManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kvtest::FreezeClock(5000000);
        CDistManager::Install(&m_manager);
    }
    void TearDown() override
    {
        CDistManager::Install(nullptr);
        kvtest::ThawClock();
    }
    // Runs one cycle per millisecond of simulated time.
    void Run(int ms)
    {
        for (int i = 0; i < ms; ++i) {
            kvtest::AdvanceClock(1);
            m_manager.ExecCycle();
        }
    }
    CAmpResponseToDistMngr BlockData(DWORD jobId, LONG value)
    {
        CAmpResponseToDistMngr data;
        data.m_address = 1;
        data.m_code = ABC;
        data.SetValueAuto(value);
        data.m_jobId = jobId;
        data.m_blockFlag = 1;
        return data;
    }

    FakeCommLink m_link;
    CDistManager m_manager{&m_link};
};

}  // namespace

TEST_F(DistManagerTest, IdenticalReadsShareOneJobAndEachReceiverGetsItsOwnPeriod)
{
    CDistMngrResponseReceiver fast, slow;
    const int fastId = fast.SendQuery(1, ABC, 100);
    const int slowId = slow.SendQuery(1, ABC, 300);
    ASSERT_GT(fastId, 0);
    ASSERT_GT(slowId, 0);
    ASSERT_EQ(m_manager.GetJobCount(), 1);
    const DWORD jobId = m_manager.FindJobOfQuery(static_cast<DWORD>(fastId));
    EXPECT_EQ(m_manager.FindJobOfQuery(static_cast<DWORD>(slowId)), jobId);
    WORD period = 0;
    BYTE flags = 0;
    int receivers = 0;
    ASSERT_TRUE(m_manager.GetJobInfo(jobId, nullptr, &period, &flags, &receivers));
    EXPECT_EQ(period, 100);
    EXPECT_EQ(flags, kQryDefault);
    EXPECT_EQ(receivers, 2);

    m_link.m_autoAnswer = true;
    std::vector<LONG> answered;
    for (int t = 1; t <= 1000; ++t) {
        m_link.SetRegister(1, "ABC", t);
        Run(1);
    }
    const auto submitted = m_link.Submitted();
    // Due after 100 to 105 ms, and once at once when the job was new.
    EXPECT_GE(submitted.size(), 10u);
    EXPECT_LE(submitted.size(), 11u);
    for (const auto& job : submitted)
        EXPECT_EQ(job.m_jobId, jobId);

    const auto fastAnswers = Drain(fast);
    const auto slowAnswers = Drain(slow);
    EXPECT_GE(fastAnswers.size(), 9u);
    ASSERT_GE(slowAnswers.size(), 3u);
    EXPECT_LE(slowAnswers.size(), 4u);
    for (size_t i = 0; i < slowAnswers.size(); ++i) {
        EXPECT_EQ(slowAnswers[i].m_queryId, static_cast<DWORD>(slowId));
        if (i > 0) {
            EXPECT_GE(slowAnswers[i].m_queueTime, 0.3);
        }
        // Always the latest answer of the shared job.
        bool sameAsAFastOne = false;
        for (const auto& f : fastAnswers)
            sameAsAFastOne |= f.m_value <= slowAnswers[i].m_value && slowAnswers[i].m_value - f.m_value < 106;
        EXPECT_TRUE(sameAsAFastOne);
    }
    for (size_t i = 1; i < fastAnswers.size(); ++i)
        EXPECT_GE(fastAnswers[i].m_value - fastAnswers[i - 1].m_value, 100);
}

TEST_F(DistManagerTest, SlowReceiverGetsTheLatestAnswerOnceItsPeriodIsUp)
{
    CDistMngrResponseReceiver fast, slow;
    fast.SendQuery(1, ABC, 10);
    slow.SendQuery(1, ABC, 45);
    m_link.m_autoAnswer = true;
    m_link.SetRegister(1, "ABC", 1);
    Run(10);  // a receiver's first answer goes at once
    EXPECT_EQ(Drain(fast).size(), 1u);
    EXPECT_EQ(Drain(slow).size(), 1u);
    m_link.SetRegister(1, "ABC", 2);
    Run(35);
    EXPECT_TRUE(Drain(slow).empty());
    m_link.SetRegister(1, "ABC", 3);
    Run(1);  // its period is up: the latest answer, read before the change
    auto late = Drain(slow);
    ASSERT_EQ(late.size(), 1u);
    EXPECT_EQ(late[0].m_value, 2);
    EXPECT_GE(Drain(fast).size(), 3u);
}

namespace {
// Notes the clock at each delivery, next to the value, which the register
// model sets to the clock at each read.
class TimedReceiver : public CDistMngrResponseReceiver {
public:
    void OnResponse(const CAmpResponseToGui& response) override
    {
        m_deliveries.emplace_back(static_cast<LONG>(GetTickCount64()), response.m_value);
    }
    std::vector<std::pair<LONG, LONG>> m_deliveries;  // (delivered at, read at)
};
}  // namespace

// A receiver alone on its job hears each answer as it comes; one sharing a
// faster job hears the latest answer once its own period is up.
TEST_F(DistManagerTest, EachValueReachesItsReceiverWithinItsPeriodOfBeingRead)
{
    TimedReceiver alone, shared, sharedSlow;
    alone.SendQuery(1, ABC, 200);
    shared.SendQuery(1, DEF, 100);
    sharedSlow.SendQuery(1, DEF, 250);
    m_link.m_autoAnswer = true;
    for (int t = 0; t < 2000; ++t) {
        const LONG now = static_cast<LONG>(GetTickCount64() + 1);
        m_link.SetRegister(1, "ABC", now);
        m_link.SetRegister(1, "DEF", now);
        Run(1);
    }
    struct Case {
        TimedReceiver* receiver;
        LONG period;
        LONG maxLag;
    } cases[] = {{&alone, 200, 0}, {&shared, 100, 0}, {&sharedSlow, 250, 110}};
    for (const Case& c : cases) {
        ASSERT_GE(c.receiver->m_deliveries.size(), static_cast<size_t>(2000 / (c.period + 110)));
        LONG previous = -1;
        for (const auto& [at, readAt] : c.receiver->m_deliveries) {
            EXPECT_LE(at - readAt, c.maxLag) << "period " << c.period;
            if (previous >= 0) {
                EXPECT_GE(at - previous, c.period);
            }
            previous = at;
        }
    }
}

// A second window reading the same value makes the shared read go at once;
// the first window's answers stay fresh after that, instead of each one
// being held for nearly a period because the last came just before.
TEST_F(DistManagerTest, AReadJoinedByAnotherWindowKeepsItsFirstReceiversAnswersFresh)
{
    TimedReceiver first, second;
    first.SendQuery(1, ABC, 500);
    m_link.m_autoAnswer = true;
    auto runWithClockInRegister = [&](int ms) {
        for (int t = 0; t < ms; ++t) {
            m_link.SetRegister(1, "ABC", static_cast<LONG>(GetTickCount64() + 1));
            Run(1);
        }
    };
    runWithClockInRegister(1012);
    second.SendQuery(1, ABC, 600, kQryDefault | kQryOneShot);  // a window's first look
    second.SendQuery(1, ABC, 600);
    const size_t before = first.m_deliveries.size();
    runWithClockInRegister(3000);
    ASSERT_GE(first.m_deliveries.size(), before + 5);
    for (size_t i = before; i < first.m_deliveries.size(); ++i) {
        const auto [at, readAt] = first.m_deliveries[i];
        EXPECT_LE(at - readAt, 5) << "delivery " << i;
        EXPECT_GE(at - first.m_deliveries[i - 1].first, 500);
    }
}

namespace {
// Counts the turns of each job and the batches submitted: on their threads
// each batch is a wake-up, of this thread and of the link's.
class TurnCountingLink : public FakeCommLink {
public:
    void SubmitJob(const CAmpQryCmdFromDistMngr& job) override
    {
        FakeCommLink::SubmitJob(job);
        m_turns[job.m_code].push_back(static_cast<LONG>(GetTickCount64()));
    }
    void SubmitJobs(const std::vector<CAmpQryCmdFromDistMngr>& jobs) override
    {
        m_wakeTicks.push_back(static_cast<LONG>(GetTickCount64()));
        FakeCommLink::SubmitJobs(jobs);
    }
    std::map<WORD, std::vector<LONG>> m_turns;
    std::vector<LONG> m_wakeTicks;
};
}  // namespace

namespace {
struct WindowRead {
    WORD code;
    WORD period;
    int openedAt;
};

// Opens the reads at their times, runs 3.5 s of 1 ms cycles and checks
// that each read keeps its period and delay, and that in the last 1.5 s
// every wake-up is a turn of the pacing read.
void ExpectReadsShareTheTurnsOf(WORD pacer, const std::vector<WindowRead>& reads)
{
    kvtest::FreezeClock(5000000);
    TurnCountingLink link;
    link.m_autoAnswer = true;
    CDistManager manager(&link);
    std::vector<CDistMngrResponseReceiver> windows(reads.size());
    auto cycle = [&] {
        kvtest::AdvanceClock(1);
        manager.ExecCycle();
    };
    int t = 0;
    for (size_t i = 0; i < reads.size(); ++i) {
        windows[i].SetDistManager(&manager);
        for (; t < reads[i].openedAt; ++t)
            cycle();
        windows[i].SendQuery(1, reads[i].code, reads[i].period);
    }
    for (; t < 3500; ++t)
        cycle();

    for (const auto& read : reads) {
        const std::vector<LONG>& turns = link.m_turns[read.code];
        ASSERT_GE(turns.size(), static_cast<size_t>(3400 / (read.period * 21 / 20 + 1)));
        for (size_t k = 1; k < turns.size(); ++k) {
            EXPECT_GE(turns[k] - turns[k - 1], read.period);
            EXPECT_LE(turns[k] - turns[k - 1], read.period + read.period / 20 + 1);
        }
    }
    const LONG settled = static_cast<LONG>(GetTickCount64()) - 1500;
    std::vector<LONG> lateWakes, lateTurns;
    std::copy_if(link.m_wakeTicks.begin(), link.m_wakeTicks.end(), std::back_inserter(lateWakes),
                 [&](LONG tick) { return tick >= settled; });
    std::copy_if(link.m_turns[pacer].begin(), link.m_turns[pacer].end(), std::back_inserter(lateTurns),
                 [&](LONG tick) { return tick >= settled; });
    EXPECT_EQ(lateWakes, lateTurns);
    for (auto& window : windows)
        window.CancelAllQueries();
    kvtest::ThawClock();
}
}  // namespace

// Windows opened one after another read at periods of their own; their reads
// soon go out together, one batch (one wake-up of the link) a turn of the
// fastest read, the oldest of those alike, and each read keeps its period (and
// no more than its delay of about 5 % on top). A fast window opened after
// slower ones sets the pace all the same.
TEST(DistManagerBatchTest, ReadsOfManyWindowsShareTheTurnsOfTheFastest)
{
    const WORD GHI = static_cast<WORD>(MnemonicToCode("GHI"));
    const struct {
        const char* name;
        WORD pacer;
        std::vector<WindowRead> reads;
    } cases[] = {
        {"fastest first", ABC, {{ABC, 100, 0}, {DEF, 100, 37}, {XYZ, 200, 61}, {GHI, 500, 80}}},
        {"fastest last", DEF, {{XYZ, 200, 0}, {GHI, 500, 23}, {ABC, 200, 41}, {DEF, 100, 67}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectReadsShareTheTurnsOf(c.pacer, c.reads);
    }
}

TEST_F(DistManagerTest, CancellingTheReadsLetsAnUnsentWriteGoOut)
{
    CDistMngrResponseReceiver window;
    window.SendQuery(1, ABC, 100);
    window.SendCommand(1, DEF, 0);  // a stop command not sent yet
    EXPECT_EQ(m_manager.GetJobCount(), 2);
    window.CancelReadQueries();
    EXPECT_EQ(m_manager.GetJobCount(), 1) << "the read is gone, the write stays";
    Run(1);
    auto submitted = m_link.Submitted();
    ASSERT_EQ(submitted.size(), 1u);
    EXPECT_EQ(submitted[0].m_code, DEF);
    EXPECT_EQ(submitted[0].m_jobFlags, kQryCommand);
}

// A window that changes drive cancels its reads: answers of the old drive that came
// but were not taken yet are not handed to it afterwards; a write's answer still is.
TEST_F(DistManagerTest, CancelledReadsLeaveNoAnswerWaitingToBeTaken)
{
    CDistMngrResponseReceiver window;
    window.SendQuery(1, ABC, 100);
    const int write = window.SendCommand(1, DEF, 5);
    Run(1);
    m_link.AnswerAllSubmitted(7);
    Run(1);
    ASSERT_EQ(window.GetResponseCount(), 2);
    window.CancelReadQueries();
    const auto left = Drain(window);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].m_queryId, static_cast<DWORD>(write));
}

// An owner that goes forgets its queries: reads stop, but a write it asked for,
// whether still queued or already at the link, goes out with nobody to answer.
TEST_F(DistManagerTest, ForgottenWritesStillGoOutAndForgottenReadsStop)
{
    CDistMngrResponseReceiver control;
    const int read = control.SendQuery(1, ABC, 100);
    const int queued = control.SendCommand(1, DEF, 5);
    control.ForgetQuery(read);
    control.ForgetQuery(queued);
    EXPECT_EQ(control.GetPendingCount(), 0);
    Run(1);
    auto submitted = m_link.Submitted();
    ASSERT_EQ(submitted.size(), 1u) << "the read is gone";
    EXPECT_EQ(submitted[0].m_code, DEF);

    const int atLink = control.SendCommand(1, XYZ, 6);
    Run(1);
    const size_t cancelled = m_link.Cancelled().size();
    control.ForgetAllQueries();
    EXPECT_EQ(m_link.Cancelled().size(), cancelled) << "nothing the link holds is taken back";
    m_link.AnswerAllSubmitted();
    Run(2);
    EXPECT_TRUE(Drain(control).empty()) << "no echo for a forgotten write";
    EXPECT_EQ(m_manager.GetJobCount(), 0) << "each write ended with its answer";
    EXPECT_EQ(m_manager.FindJobOfQuery(static_cast<DWORD>(atLink)), 0u);
}

TEST_F(DistManagerTest, DifferentSubCommandsAndWritesAreNeverMerged)
{
    CDistMngrResponseReceiver a, b;
    a.SendQueryWithArgument(1, ABC, XYZ, 1, 100);
    b.SendQueryWithArgument(1, ABC, XYZ, 2, 100);
    a.SendQuery(2, ABC, 100);  // another drive
    EXPECT_EQ(m_manager.GetJobCount(), 3);
    b.SendQueryWithArgument(1, ABC, XYZ, 1, 200);
    EXPECT_EQ(m_manager.GetJobCount(), 3);

    a.CancelAllQueries();
    b.CancelAllQueries();
    ASSERT_EQ(m_manager.GetJobCount(), 0);
    const int first = a.SendCommand(1, DEF, 5);
    const int second = b.SendCommand(1, DEF, 5);
    EXPECT_EQ(m_manager.GetJobCount(), 2);
    Run(1);
    auto submitted = m_link.Submitted();
    ASSERT_EQ(submitted.size(), 2u);
    for (const auto& job : submitted) {
        EXPECT_EQ(job.m_jobFlags, kQryCommand);
        EXPECT_EQ(job.m_width, 1);
    }
    m_link.AnswerAllSubmitted();
    Run(1);
    auto fromA = Drain(a);
    auto fromB = Drain(b);
    ASSERT_EQ(fromA.size(), 1u);
    ASSERT_EQ(fromB.size(), 1u);
    EXPECT_EQ(fromA[0].m_queryId, static_cast<DWORD>(first));
    EXPECT_EQ(fromB[0].m_queryId, static_cast<DWORD>(second));
    EXPECT_EQ(fromA[0].m_write, 1u);
    // A write ends after its answer.
    EXPECT_EQ(m_manager.GetJobCount(), 0);
    Run(1000);
    EXPECT_EQ(m_link.SubmittedCount(), 2u);
}

TEST_F(DistManagerTest, CancellingOneReceiverKeepsTheJobAndTheLastCancelsItAtTheLink)
{
    CDistMngrResponseReceiver fast, slow;
    const int fastId = fast.SendQuery(1, ABC, 100, kQryNotify);
    slow.SendQuery(1, ABC, 300);
    const DWORD jobId = m_manager.FindJobOfQuery(static_cast<DWORD>(fastId));
    fast.CancelQuery(fastId);
    WORD period = 0;
    BYTE flags = 0;
    ASSERT_TRUE(m_manager.GetJobInfo(jobId, nullptr, &period, &flags, nullptr));
    EXPECT_EQ(period, 300);
    EXPECT_EQ(flags, kQryDefault);
    EXPECT_TRUE(m_link.Cancelled().empty());
    EXPECT_EQ(m_manager.GetNotificationCount(), 0);

    m_link.m_autoAnswer = true;
    Run(700);
    EXPECT_TRUE(Drain(fast).empty());
    EXPECT_FALSE(Drain(slow).empty());
    slow.CancelAllQueries();
    EXPECT_EQ(m_manager.GetJobCount(), 0);
    ASSERT_EQ(m_link.Cancelled().size(), 1u);
    EXPECT_EQ(m_link.Cancelled()[0], jobId);
    EXPECT_FALSE(m_manager.CancelQuery(static_cast<DWORD>(fastId)));
}

TEST_F(DistManagerTest, EarlyTimeOutsAreDeliveredAtOnceAndFatalErrorsEndTheJob)
{
    CDistMngrResponseReceiver receiver, patient;
    receiver.SendQuery(1, ABC, 1000);
    patient.SendQuery(1, DEF, 1000, kQryTimeoutNotEarly);
    Run(1);
    ASSERT_EQ(m_link.SubmittedCount(), 2u);
    // Both have had a first answer, so an ordinary one now waits for the period.
    m_link.AnswerAllSubmitted();
    Run(1);
    ASSERT_EQ(Drain(receiver).size(), 1u);
    ASSERT_EQ(Drain(patient).size(), 1u);
    Run(10);
    for (const auto& job : m_link.Submitted())
        m_link.Queue(m_link.AnswerFor(job, 512));
    Run(1);
    auto early = Drain(receiver);
    ASSERT_EQ(early.size(), 1u);  // long before its 1000 ms period
    EXPECT_EQ(early[0].m_error, 512);
    EXPECT_TRUE(Drain(patient).empty());  // a time-out is an ordinary answer for this one
    EXPECT_EQ(m_manager.GetJobCount(), 2);

    // Its job's next answer never comes: the one held goes a little past its period.
    Run(1200);
    EXPECT_EQ(Drain(patient).size(), 1u);
    const size_t before = m_link.SubmittedCount();
    EXPECT_GT(before, 2u);  // the job went on repeating
    m_link.AnswerAllSubmitted(1);  // "Invalid command": fatal
    Run(1);
    auto fatal = Drain(receiver);
    ASSERT_EQ(fatal.size(), 1u);
    EXPECT_EQ(fatal[0].m_error, 1);
    EXPECT_EQ(m_manager.GetJobCount(), 0);
    EXPECT_EQ(m_link.Cancelled().size(), 2u);
    Run(2000);
    EXPECT_EQ(m_link.SubmittedCount(), before);
}

TEST_F(DistManagerTest, OneShotIsResubmittedAfterTimeOutsAndEndsAfterItsAnswer)
{
    CDistMngrResponseReceiver receiver;
    const int queryId = receiver.SendQuery(1, ABC, 0, kQryOneShot);
    Run(1);
    ASSERT_EQ(m_link.SubmittedCount(), 1u);
    m_link.AnswerAllSubmitted(512);
    Run(1);
    EXPECT_EQ(Drain(receiver).size(), 1u);
    Run(1);
    ASSERT_EQ(m_link.SubmittedCount(), 2u);
    m_link.SetRegister(1, "ABC", 42);
    m_link.AnswerAllSubmitted();
    Run(1);
    auto answers = Drain(receiver);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].m_value, 42);
    EXPECT_EQ(answers[0].m_queryId, static_cast<DWORD>(queryId));
    EXPECT_EQ(m_manager.GetJobCount(), 0);
    Run(500);
    EXPECT_EQ(m_link.SubmittedCount(), 2u);
}

// A receiver that lives long (the terminal, a settings list's engine) makes
// single reads and writes by the thousand: each is done once its last answer is
// taken, and only what still runs stays pending for a cancel to stop.
TEST_F(DistManagerTest, ASingleQueryIsNoLongerPendingOnceItsLastAnswerIsTaken)
{
    CDistMngrResponseReceiver receiver;
    const int repeating = receiver.SendQuery(1, ABC, 100);
    const int subscribed = receiver.SendQuery(1, XYZ, 0, kQryOneShot | kQryNotify);
    for (int i = 0; i < 100; ++i) {
        receiver.SendQuery(1, DEF, 0, kQryOneShot);
        receiver.SendCommand(1, DEF, i);
        Run(1);
        m_link.AnswerAllSubmitted();
        Run(1);
        Drain(receiver);
    }
    EXPECT_EQ(receiver.GetPendingCount(), 2) << "the repeating read and the subscription";

    const int timedOut = receiver.SendQuery(1, DEF, 0, kQryOneShot);
    Run(1);
    m_link.AnswerAllSubmitted(512);
    Run(1);
    Drain(receiver);
    EXPECT_EQ(receiver.GetPendingCount(), 3) << "a read that timed out early is sent again";
    receiver.CancelReadQueries();
    EXPECT_EQ(m_manager.FindJobOfQuery(static_cast<DWORD>(timedOut)), 0u);
    EXPECT_EQ(m_manager.FindJobOfQuery(static_cast<DWORD>(repeating)), 0u);
    EXPECT_EQ(m_manager.FindJobOfQuery(static_cast<DWORD>(subscribed)), 0u);
}

TEST_F(DistManagerTest, AnswersForUnknownJobsAreDropped)
{
    CDistMngrResponseReceiver receiver;
    receiver.SendQuery(1, ABC, 100);
    CAmpResponseToDistMngr stray;
    stray.m_jobId = 999999;
    m_link.Queue(stray);
    Run(1);
    EXPECT_TRUE(Drain(receiver).empty());
}

TEST_F(DistManagerTest, NotificationSubscriberHearsEachChangeOnce)
{
    CDistMngrResponseReceiver poller, listener;
    poller.SendQuery(1, ABC, 10);
    const int listenId = listener.SendQuery(1, ABC, 0, kQryOneShot | kQryNotify);
    m_link.m_autoAnswer = true;
    const LONG values[] = {5, 5, 5, 6, 6, 7, 7, 7};
    for (LONG value : values) {
        m_link.SetRegister(1, "ABC", value);
        Run(12);
    }
    int notifications = 0;
    std::vector<LONG> seen;
    for (const auto& response : Drain(listener)) {
        EXPECT_EQ(response.m_queryId, static_cast<DWORD>(listenId));
        if (response.m_notification) {
            ++notifications;
            seen.push_back(response.m_value);
        }
    }
    EXPECT_EQ(notifications, 3);
    EXPECT_EQ(seen, (std::vector<LONG>{5, 6, 7}));
    // The one-shot read itself is over; the subscription stays until cancelled.
    EXPECT_EQ(m_manager.GetNotificationCount(), 1);
    listener.CancelAllQueries();
    EXPECT_EQ(m_manager.GetNotificationCount(), 0);
}

// A write from anyone (another window, the terminal) changes what the drive
// holds, so its subscribers hear of it as a plain value, not as a write echo.
TEST_F(DistManagerTest, NotificationOfAWriteAnswerIsNoWriteEcho)
{
    CDistMngrResponseReceiver writer, listener;
    listener.SendQuery(1, ABC, 0, kQryOneShot | kQryNotify);
    m_link.m_autoAnswer = true;
    m_link.SetRegister(1, "ABC", 5);
    Run(2);
    Drain(listener);
    writer.SendCommand(1, ABC, 9);
    m_link.SetRegister(1, "ABC", 9);
    Run(2);
    const auto heard = Drain(listener);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].m_notification, 1u);
    EXPECT_EQ(heard[0].m_write, 0u);
    EXPECT_EQ(heard[0].m_value, 9);
    const auto echo = Drain(writer);
    ASSERT_EQ(echo.size(), 1u);
    EXPECT_EQ(echo[0].m_write, 1u);
}

TEST_F(DistManagerTest, BlockTransfersUsePollSlotsAndStreamTheirData)
{
    CDistMngrResponseReceiver scope;
    const int blockId = scope.SendBlockQuery(1, ABC, 10);
    ASSERT_GT(blockId, 0);
    for (const char* code : {"DEF", "GHI", "JKL"})
        EXPECT_GT(scope.SendBlockQuery(1, static_cast<WORD>(MnemonicToCode(code)), 10), 0);
    EXPECT_EQ(scope.SendBlockQuery(1, XYZ, 10), -1);  // the drive has four slots
    EXPECT_EQ(scope.GetPendingCount(), 4);
    EXPECT_GT(scope.SendBlockQuery(2, XYZ, 10), 0);  // another drive has its own

    Run(1);
    auto submitted = m_link.Submitted();
    ASSERT_EQ(submitted.size(), 5u);
    EXPECT_EQ(submitted[0].m_code, OSA);
    EXPECT_EQ(submitted[3].m_code, OSA + 3);
    EXPECT_EQ(submitted[4].m_code, OSA);
    EXPECT_EQ(static_cast<DWORD>(submitted[0].m_value), (10u << 16) | static_cast<DWORD>(((ABC & 0xFF) << 8) | (ABC >> 8)));
    EXPECT_EQ(submitted[0].m_jobFlags, kQryCommand);

    m_link.AnswerAllSubmitted();
    const DWORD jobId = submitted[0].m_jobId;
    m_link.Queue(BlockData(jobId, 99));  // data right behind its set-up, in the same cycle
    Run(1);
    auto setUps = Drain(scope);
    ASSERT_EQ(setUps.size(), 5u);  // the set-up answers, each as it was
    EXPECT_EQ(setUps[0].m_code, OSA);
    Run(1);
    auto early = Drain(scope);
    ASSERT_EQ(early.size(), 1u);  // then the data, not lost
    EXPECT_EQ(early[0].m_value, 99);
    CCompoundAmpMsg command;
    BYTE flags = 0;
    ASSERT_TRUE(m_manager.GetJobInfo(jobId, &command, nullptr, &flags, nullptr));
    EXPECT_EQ(command.m_code, ABC);
    EXPECT_EQ(command.m_width, 0);
    EXPECT_EQ(flags, kQryBlockTransfer | kQryPollData);

    for (LONG v : {1, 2, 3})
        m_link.Queue(BlockData(jobId, v));
    Run(1);
    auto stream = Drain(scope);
    ASSERT_EQ(stream.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(stream[i].m_value, i + 1);
        EXPECT_EQ(stream[i].m_queryId, static_cast<DWORD>(blockId));
    }
    // A link that reads the polled register for each frame hands on plain replies.
    CAmpResponseToDistMngr plain = BlockData(jobId, 4);
    plain.m_blockFlag = 0;
    m_link.Queue(plain);
    Run(1);
    stream = Drain(scope);
    ASSERT_EQ(stream.size(), 1u);
    EXPECT_EQ(stream[0].m_value, 4);
    Run(500);
    EXPECT_EQ(m_link.SubmittedCount(), 5u);  // never resubmitted by the repeat timer

    // Stopping slot A (written as 0, naming no register) frees it for another transfer.
    const int stopId = scope.SendCommand(1, OSA, 0);
    Run(1);
    m_link.AnswerAllSubmitted();
    Run(1);
    auto stopAnswers = Drain(scope);
    ASSERT_EQ(stopAnswers.size(), 1u);
    EXPECT_EQ(stopAnswers[0].m_queryId, static_cast<DWORD>(stopId));
    EXPECT_FALSE(m_manager.GetJobInfo(jobId, nullptr, nullptr, nullptr, nullptr));
    EXPECT_GT(scope.SendBlockQuery(1, XYZ, 10), 0);
    Run(1);
    EXPECT_EQ(m_link.Submitted().back().m_code, OSA);
}

// The scope's sampling thread sleeps until its signal: a cycle's answers of
// all its streams wake it once, with every answer already queued, free for
// its thread to take as soon as it wakes (it would otherwise wake twice).
TEST_F(DistManagerTest, StreamAnswersOfOneCycleSignalTheirReceiverOnce)
{
    CDistMngrResponseReceiver scope;
    std::vector<int> queuedAtSignal;
    std::vector<std::thread> takers;
    std::vector<bool> freeAtSignal;
    scope.SetResponseSignal([&] {
        queuedAtSignal.push_back(scope.GetResponseCount());
        auto counted = std::make_shared<std::promise<void>>();
        std::future<void> taken = counted->get_future();
        takers.emplace_back([&scope, counted] {
            scope.GetResponseCount();
            counted->set_value();
        });
        freeAtSignal.push_back(taken.wait_for(std::chrono::seconds(5)) == std::future_status::ready);
    });
    ASSERT_GT(scope.SendBlockQuery(1, ABC, 10), 0);
    ASSERT_GT(scope.SendBlockQuery(1, DEF, 10), 0);
    Run(1);
    const auto submitted = m_link.Submitted();
    ASSERT_EQ(submitted.size(), 2u);
    m_link.AnswerAllSubmitted();
    Run(1);
    Drain(scope);
    queuedAtSignal.clear();

    for (const CAmpQryCmdFromDistMngr& setUp : submitted)
        for (LONG v : {1, 2, 3})
            m_link.Queue(BlockData(setUp.m_jobId, v));
    Run(1);
    EXPECT_EQ(queuedAtSignal, std::vector<int>{6});
    EXPECT_EQ(Drain(scope).size(), 6u);

    Run(5);
    EXPECT_EQ(queuedAtSignal.size(), 1u);  // no answers, no signal
    // A plain read's answer still signals at once.
    scope.SendQuery(1, XYZ, 100);
    Run(1);
    m_link.AnswerAllSubmitted();
    Run(1);
    EXPECT_EQ(queuedAtSignal.size(), 2u);
    scope.SetResponseSignal(nullptr);
    for (std::thread& taker : takers)
        taker.join();
    EXPECT_EQ(freeAtSignal, std::vector<bool>(takers.size(), true)) << "the answers were locked while their signal ran";
}

TEST_F(DistManagerTest, RefusedPollSlotSetUpFreesTheSlot)
{
    CDistMngrResponseReceiver scope;
    for (const char* code : {"ABC", "DEF", "GHI", "JKL"})
        scope.SendBlockQuery(1, static_cast<WORD>(MnemonicToCode(code)), 10);
    Run(1);
    m_link.AnswerAllSubmitted(4);
    Run(1);
    EXPECT_EQ(m_manager.GetJobCount(), 0);
    EXPECT_GT(scope.SendBlockQuery(1, XYZ, 10), 0);
}

TEST_F(DistManagerTest, CancelledBlockTransferStopsAtTheLink)
{
    CDistMngrResponseReceiver scope;
    const int blockId = scope.SendBlockQuery(1, ABC, 10);
    Run(1);
    m_link.AnswerAllSubmitted();
    Run(1);
    const DWORD jobId = m_manager.FindJobOfQuery(static_cast<DWORD>(blockId));
    scope.CancelQuery(blockId);
    EXPECT_EQ(m_manager.GetJobCount(), 0);
    EXPECT_EQ(m_link.Cancelled(), std::vector<DWORD>{jobId});
    EXPECT_GT(scope.SendBlockQuery(1, DEF, 10), 0);
}

TEST_F(DistManagerTest, DestroyedReceiverTakesItsQueriesWithIt)
{
    CDistMngrResponseReceiver keeper;
    keeper.SendQuery(1, ABC, 100);
    auto forgetful = std::make_unique<CDistMngrResponseReceiver>();
    forgetful->SendQuery(1, ABC, 50, kQryNotify);
    forgetful->SendQuery(1, DEF, 100);
    forgetful->SendBlockQuery(1, XYZ, 10);
    // A query that reached the manager without going through the receiver.
    CAmpQryCmdFromGui direct;
    direct.m_address = 3;
    direct.m_code = DEF;
    direct.m_time = 100;
    direct.m_flags |= kQryNotify;
    direct.m_receiver = forgetful.get();
    ASSERT_GT(m_manager.SubmitQuery(direct), 0);
    forgetful->SendCommand(2, DEF, 77);  // asked for, not yet sent
    EXPECT_EQ(m_manager.GetJobCount(), 5);

    forgetful.reset();
    EXPECT_EQ(m_manager.GetJobCount(), 2) << "the keeper's read and the unsent write";
    EXPECT_EQ(m_manager.GetNotificationCount(), 0);
    m_link.m_autoAnswer = true;
    Run(300);  // under the sanitizer a delivery to the dead receiver would show
    EXPECT_FALSE(Drain(keeper).empty());
    const auto submitted = m_link.Submitted();
    EXPECT_TRUE(std::any_of(submitted.begin(), submitted.end(), [](const CAmpQryCmdFromDistMngr& job) {
        return job.m_address == 2 && job.m_code == DEF && job.m_width != 0 && job.GetValue() == 77;
    })) << "the write went out after its window was gone";
    EXPECT_EQ(m_manager.GetJobCount(), 1) << "and ended with its answer";
}

// Reads closing together are freed in one pass, a few one by one: either way
// the reads left go on at their periods, the closed ones never go again, and
// reads opened afterwards take the freed places without upsetting the others.
TEST_F(DistManagerTest, ClosingReadsLeavesTheOthersOnTheirPeriods)
{
    for (const int closing : {30, 1}) {
        m_link.m_autoAnswer = true;
        std::vector<std::unique_ptr<CDistMngrResponseReceiver>> reads;
        auto open = [&](int count) {
            for (int i = 0; i < count; ++i) {
                reads.push_back(std::make_unique<CDistMngrResponseReceiver>());
                reads.back()->SendQuery(1, static_cast<WORD>(1000 + reads.size()), 100);
            }
        };
        open(40);
        Run(300);
        for (int i = 0; i < closing; ++i)
            reads[static_cast<size_t>(i) * 40 / static_cast<size_t>(closing)].reset();
        open(5);
        const size_t before = m_link.Submitted().size();
        Run(1000);
        std::map<WORD, int> sent;
        const auto submitted = m_link.Submitted();
        for (size_t i = before; i < submitted.size(); ++i)
            ++sent[submitted[i].m_code];
        for (size_t i = 0; i < reads.size(); ++i) {
            const auto code = static_cast<WORD>(1001 + i);
            if (reads[i])
                EXPECT_NEAR(sent[code], 10, 1) << "closing " << closing << ", read " << i;
            else
                EXPECT_EQ(sent[code], 0) << "closing " << closing << ", read " << i;
        }
        EXPECT_EQ(m_manager.GetJobCount(), 45 - closing);
        reads.clear();
        Run(1);
        EXPECT_EQ(m_manager.GetJobCount(), 0);
    }
}

// A poll slot's set-up answer turns its job into the read of the polled
// register and takes over the reads that were waiting for it: later reads of
// that register merge into it, and each receiver still takes its own away.
TEST_F(DistManagerTest, ReadsTakenOverByAPollSlotMergeAndLeaveWithTheirReceivers)
{
    auto window = std::make_unique<CDistMngrResponseReceiver>();
    // Straight to the manager: only the manager knows it is the window's.
    CAmpQryCmdFromGui read;
    read.m_address = 1;
    read.m_code = ABC;
    read.m_time = 100;
    read.m_receiver = window.get();
    const int windowRead = m_manager.SubmitQuery(read);
    CDistMngrResponseReceiver scope;
    const int blockId = scope.SendBlockQuery(1, ABC, 10);
    Run(1);
    const DWORD plainJob = m_manager.FindJobOfQuery(static_cast<DWORD>(windowRead));
    const DWORD pollJob = m_manager.FindJobOfQuery(static_cast<DWORD>(blockId));
    ASSERT_NE(plainJob, pollJob);
    m_link.AnswerAllSubmitted();
    Run(1);
    EXPECT_EQ(m_manager.FindJobOfQuery(static_cast<DWORD>(windowRead)), pollJob);
    EXPECT_FALSE(m_manager.GetJobInfo(plainJob, nullptr, nullptr, nullptr, nullptr));

    auto late = std::make_unique<CDistMngrResponseReceiver>();
    const int lateRead = late->SendQuery(1, ABC, 200);
    EXPECT_EQ(m_manager.FindJobOfQuery(static_cast<DWORD>(lateRead)), pollJob);
    int receivers = 0;
    ASSERT_TRUE(m_manager.GetJobInfo(pollJob, nullptr, nullptr, nullptr, &receivers));
    EXPECT_EQ(receivers, 3);

    window.reset();
    late.reset();
    ASSERT_TRUE(m_manager.GetJobInfo(pollJob, nullptr, nullptr, nullptr, &receivers));
    EXPECT_EQ(receivers, 1) << "the scope's alone";
    EXPECT_EQ(m_manager.GetJobCount(), 1);
}

TEST_F(DistManagerTest, LatenessOfRepeatingJobsIsSampled)
{
    CDistMngrResponseReceiver receiver;
    receiver.SendQuery(4, ABC, 100);
    Run(1);
    m_link.AnswerAllSubmitted();
    Run(1);
    m_link.m_overtime.clear();
    kvtest::AdvanceClock(150);
    m_manager.ExecCycle();
    ASSERT_EQ(m_link.m_overtime.size(), 1u);
    EXPECT_EQ(m_link.m_overtime[0].first, 4);
    EXPECT_GE(m_link.m_overtime[0].second, 46u);
    EXPECT_LE(m_link.m_overtime[0].second, 51u);
}

TEST(DueJitterTest, AddsUpToAboutFivePercent)
{
    struct Case { int period; int draw; int jitter; };
    const Case cases[] = {{100, 0, 0},    {100, 32767, 5},  {100, 16383, 0},   {9, 32767, 0},
                          {1000, 32767, 50}, {1000, 20000, 11}, {0, 32767, 0}, {65535, 32767, 3276}};
    for (const auto& c : cases)
        EXPECT_EQ(DueJitter(c.period, c.draw), c.jitter) << c.period << " " << c.draw;
}

TEST_F(DistManagerTest, SynchronousAccessSendsTheArgumentFirst)
{
    m_link.SetRegister(1, "ABC", 77);
    EXPECT_EQ(m_manager.BeginSynchronousAccess(), 1);
    EXPECT_TRUE(m_link.m_synchronous);
    CCompoundAmpMsg message(1, ABC, 0, 0);
    message.AddCommand(XYZ, 3);
    CAmpResponseMsg response;
    EXPECT_TRUE(m_manager.SendSynchronous(response, message));
    ASSERT_EQ(m_link.m_synchronousSent.size(), 2u);
    EXPECT_EQ(m_link.m_synchronousSent[0].m_code, XYZ);
    EXPECT_EQ(m_link.m_synchronousSent[0].m_value, 3);
    EXPECT_EQ(m_link.m_synchronousSent[1].m_code, ABC);
    EXPECT_EQ(response.m_value, 77);
    ASSERT_EQ(response.m_subCommands.GetCount(), 1);
    EXPECT_EQ(response.m_subCommands.GetHead().m_code, XYZ);

    m_link.m_synchronousAnswers = false;
    EXPECT_FALSE(m_manager.SendSynchronous(response, message));
    m_manager.EndSynchronousAccess();
    EXPECT_FALSE(m_link.m_synchronous);
}

TEST_F(DistManagerTest, MonitorSnapshotGroupsReceiversByJob)
{
    CDistMngrResponseReceiver a, b;
    a.SendQueryWithArgument(1, ABC, XYZ, 3, 100);
    b.SendQueryWithArgument(1, ABC, XYZ, 3, 200);
    a.SendQuery(2, DEF, 50);
    m_manager.PublishMonitorSnapshot();  // no monitor: nothing to do

    CMonitorDistCenterQueryDataMapQ queue;
    m_manager.SetMonitorQueue(&queue);
    m_manager.PublishMonitorSnapshot();
    m_manager.PublishMonitorSnapshot();  // left queued: the queue deletes it
    std::unique_ptr<CMonitorDistCenterQueryDataMap> snapshot(queue.Pop());
    ASSERT_TRUE(snapshot);
    ASSERT_EQ(snapshot->GetCount(), 2);
    bool foundMerged = false;
    for (POSITION pos = snapshot->GetStartPosition(); pos;) {
        DWORD jobId;
        CMonitorDistCenterQueryData* record;
        snapshot->GetNextAssoc(pos, jobId, record);
        if (record->m_address == 1) {
            foundMerged = true;
            EXPECT_EQ(record->m_commandKey, static_cast<DWORD>(XYZ) * 65536u + ABC);
            EXPECT_EQ(record->m_subValue, 3);
            EXPECT_EQ(record->m_period, 100u);
            EXPECT_EQ(record->m_receivers.GetCount(), 2);
        }
    }
    EXPECT_TRUE(foundMerged);
    m_manager.SetMonitorQueue(nullptr);
}

TEST_F(DistManagerTest, QueryVarKeepsTheLatestAnswerAndIgnoresLateOnes)
{
    CDmQueryVar var;
    EXPECT_EQ(var.GetReceiverName(), "QueryVar");
    ASSERT_TRUE(var.Query(1, ABC, 100));
    m_link.m_autoAnswer = true;
    m_link.SetRegister(1, "ABC", 0xFFFF);
    Run(100);
    ASSERT_EQ(var.HasResponse(), 1);
    EXPECT_EQ(var.HasChanged(1), 1);
    LONG value = 0;
    ASSERT_TRUE(var.GetValue(value));
    EXPECT_EQ(value, 65535);  // sent as 4 bytes
    Run(110);
    EXPECT_EQ(var.HasChanged(1), 0);  // the same value again

    var.Cancel();
    EXPECT_EQ(var.HasResponse(), 0);

    // Width decides the sign: 0xFFFF in two bytes is -1, 0x80 in one is -128.
    CDmQueryVar narrow;
    narrow.Query(1, DEF, 100);
    m_link.m_autoAnswer = false;
    Run(100);
    CAmpResponseToDistMngr answer = m_link.AnswerFor(m_link.Submitted().back());
    answer.SetValue(0xFFFF, 2);
    m_link.Queue(answer);
    Run(1);
    ASSERT_TRUE(narrow.GetValue(value));
    EXPECT_EQ(value, -1);
    LONG raw = 0;
    ASSERT_TRUE(narrow.GetRawValue(raw));
    EXPECT_EQ(raw, 0xFFFF);
    Run(200);
    answer.SetValue(0x80, 1);
    answer.m_jobId = m_link.Submitted().back().m_jobId;
    m_link.Queue(answer);
    Run(1);
    ASSERT_TRUE(narrow.GetValue(value));
    EXPECT_EQ(value, -128);

    // Errors are changes every time; GetValue fails without an error out.
    Run(200);
    answer.m_error = 4;
    answer.m_jobId = m_link.Submitted().back().m_jobId;
    narrow.HasChanged(1);
    m_link.Queue(answer);
    Run(1);
    EXPECT_EQ(narrow.HasChanged(1), 1);
    EXPECT_FALSE(narrow.GetValue(value));
    EXPECT_FALSE(narrow.GetRawValue(raw));
    WORD error = 0;
    EXPECT_TRUE(narrow.GetValue(value, &error));
    EXPECT_EQ(error, 4);

    // A late answer to a cancelled query is not reported.
    CDmQueryVar cancelled;
    cancelled.Query(1, XYZ, 100);
    Run(1);
    const CAmpQryCmdFromDistMngr inFlight = m_link.Submitted().back();
    cancelled.Cancel();
    m_link.Queue(m_link.AnswerFor(inFlight));
    Run(1);
    EXPECT_EQ(cancelled.HasResponse(), 0);
}

// A reading taken before the window's own write does not take the written value
// back; a write the drive refused shows the drive's value again after a few readings.
TEST_F(DistManagerTest, QueryVarHoldsReadingsFromBeforeAWrite)
{
    CDmQueryVar var;
    ASSERT_TRUE(var.Query(1, ABC, 100));
    // Each answer to the read of its period.
    const auto answer = [&](LONG value) {
        Run(100);
        CAmpResponseToDistMngr reply = m_link.AnswerFor(m_link.Submitted().back());
        reply.SetValue(value, 2);
        m_link.Queue(reply);
        Run(1);
    };
    LONG value = 0;
    answer(2);
    var.HasChanged(1);

    var.AwaitWritten(7);
    answer(0);
    EXPECT_EQ(var.HasChanged(1), 0) << "a reading from before the write";
    ASSERT_TRUE(var.GetValue(value));
    EXPECT_EQ(value, 7) << "the value written stands until a reading says otherwise";
    answer(7);
    EXPECT_EQ(var.HasChanged(1), 1);
    ASSERT_TRUE(var.GetValue(value));
    EXPECT_EQ(value, 7);

    var.AwaitWritten(9);
    for (int held = 0; held < CDmQueryVar::kMaxHeldReadings; ++held) {
        answer(7);
        EXPECT_EQ(var.HasChanged(1), 0) << held;
    }
    answer(7);
    EXPECT_EQ(var.HasChanged(1), 1) << "the drive kept its value: the window shows it again";
    ASSERT_TRUE(var.GetValue(value));
    EXPECT_EQ(value, 7);
}

namespace {

// A link that, as the communication manager does, wakes the manager's thread
// when it leaves answers.
class WakingLink : public FakeCommLink {
public:
    bool SetAnswerTaker(CDThread* taker) override
    {
        m_taker = taker;
        return true;
    }
    void AnswerAll()
    {
        AnswerAllSubmitted();
        if (CDThread* taker = m_taker.load())
            taker->Wake();
    }
    std::atomic<CDThread*> m_taker{nullptr};
};

}  // namespace

// On its own thread the manager rests between a repeating job's answer and its
// next turn, yet submits it again at its period and hands on every answer.
TEST(DistManagerRestTest, RestsBetweenTurnsAndKeepsThePeriod)
{
    WakingLink link;
    CDistManager manager(&link);
    CDistMngrResponseReceiver receiver;
    receiver.SetDistManager(&manager);
    ASSERT_TRUE(manager.Start());
    ASSERT_TRUE(WaitFor([&] { return manager.IsResting(); }));

    const auto start = std::chrono::steady_clock::now();
    receiver.SendQuery(1, ABC, 60);
    for (size_t turn = 1; turn <= 3; ++turn) {
        ASSERT_TRUE(WaitFor([&] { return link.SubmittedCount() == turn; }));
        link.AnswerAll();
        ASSERT_TRUE(WaitFor([&] { return receiver.GetResponseCount() == static_cast<int>(turn); }));
        // Nothing due until the next turn: the thread rests.
        ASSERT_TRUE(WaitFor([&] { return manager.IsResting() || link.SubmittedCount() > turn; }));
    }
    // Two full periods passed between the first and the third submission.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(120));
    receiver.CancelAllQueries();
    manager.Stop();
    EXPECT_EQ(link.m_taker.load(), &manager);
}

// Closing the link waits for the writes still out, not for a fixed time: a read is none of
// them, an unanswered write holds the wait to its deadline, and its answer ends the wait.
TEST(DistManagerRestTest, WaitingForWritesEndsWithTheirAnswersOrAtTheDeadline)
{
    using Clock = std::chrono::steady_clock;
    WakingLink link;
    CDistManager manager(&link);
    CDistMngrResponseReceiver receiver;
    receiver.SetDistManager(&manager);
    ASSERT_TRUE(manager.Start());
    receiver.SendQuery(1, ABC, 60);
    ASSERT_TRUE(WaitFor([&] { return link.SubmittedCount() == 1; }));
    EXPECT_TRUE(manager.WaitForWrites(0));

    ASSERT_GT(receiver.SendCommand(1, DEF, 5), 0);
    ASSERT_TRUE(WaitFor([&] { return link.SubmittedCount() == 2; }));
    Clock::time_point started = Clock::now();
    EXPECT_FALSE(manager.WaitForWrites(100));
    EXPECT_GE(Clock::now() - started, std::chrono::milliseconds(100));

    std::thread drive([&] { link.AnswerAll(); });
    started = Clock::now();
    EXPECT_TRUE(manager.WaitForWrites(5000));
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(2));
    drive.join();
    receiver.CancelAllQueries();
    manager.Stop();
}

// A link that answers each job at once, as a quick drive does, and wakes the
// manager's thread for it.
class AnsweringLink : public WakingLink {
public:
    AnsweringLink() { m_autoAnswer = true; }
    void SubmitJob(const CAmpQryCmdFromDistMngr& job) override
    {
        FakeCommLink::SubmitJob(job);
        if (CDThread* taker = m_taker.load())
            taker->Wake();
    }
};

// While an answer waits for a slower receiver's period, and between turns, the
// thread sleeps until something falls due: a few wake-ups a turn, not one a
// millisecond.
TEST(DistManagerRestTest, HeldAnswersCostNoWakeUpsUntilTheyAreDue)
{
    AnsweringLink link;
    CDistManager manager(&link);
    CDistMngrResponseReceiver fast, slow;
    fast.SetDistManager(&manager);
    slow.SetDistManager(&manager);
    ASSERT_TRUE(manager.Start());
    fast.SendQuery(1, ABC, 100);
    slow.SendQuery(1, ABC, 300);
    ASSERT_TRUE(WaitFor([&] { return slow.GetResponseCount() >= 4; }, std::chrono::seconds(5)));
    const long submitted = static_cast<long>(link.SubmittedCount());
    // Each turn: the submission, its answer, a held delivery; a few spare.
    EXPECT_LT(manager.GetStepCount(), 4 * submitted + 10);
    fast.CancelAllQueries();
    slow.CancelAllQueries();
    manager.Stop();
}

// A link kept busy by a stream refuses synchronous access: the windows' reads
// must go on being served, and there is nothing to leave. Once the link is free
// it is lent, and the reads go on after it comes back.
TEST(DistManagerRestTest, ARefusedSynchronousAccessLeavesTheCycleRunning)
{
    AnsweringLink link;
    CDistManager manager(&link);
    CDistMngrResponseReceiver window;
    window.SetDistManager(&manager);
    ASSERT_TRUE(manager.Start());
    window.SendQuery(1, ABC, 10);
    ASSERT_TRUE(WaitFor([&] { return window.GetResponseCount() >= 1; }));

    link.m_enterAnswer = kSyncLinkBusy;
    EXPECT_EQ(manager.BeginSynchronousAccess(), kSyncLinkBusy);
    EXPECT_FALSE(link.m_synchronous);
    const int before = window.GetResponseCount();
    EXPECT_TRUE(WaitFor([&] { return window.GetResponseCount() >= before + 3; }, std::chrono::seconds(2)))
        << "the window's reads stopped with the refusal";
    manager.EndSynchronousAccess();
    EXPECT_EQ(link.m_leaves, 0) << "a refused access has nothing to leave";

    link.m_enterAnswer = 1;
    EXPECT_EQ(manager.BeginSynchronousAccess(), 1);
    EXPECT_TRUE(link.m_synchronous);
    manager.EndSynchronousAccess();
    EXPECT_FALSE(link.m_synchronous);
    EXPECT_EQ(link.m_leaves, 1);
    const int after = window.GetResponseCount();
    EXPECT_TRUE(WaitFor([&] { return window.GetResponseCount() > after; })) << "served again once the link is back";
    window.CancelAllQueries();
    manager.Stop();
}

namespace {

class RestReportingDistManager : public CDistManager {
public:
    using CDistManager::CDistManager;
    using CDistManager::GetRestMs;
};

}  // namespace

// A read whose period ran out while its answer was on its way goes again
// straight after the delivery: a rest first would cost every read of a busy
// line a wake-up. A read delivered before its period is up still rests.
TEST(DistManagerRestTest, AReadDueWhenItsAnswerIsDeliveredGoesWithoutARest)
{
    WakingLink link;
    RestReportingDistManager manager(&link);
    CDistMngrResponseReceiver receiver;
    receiver.SetDistManager(&manager);
    // Started for its period and its link's wakes, then driven cycle by cycle on the test clock.
    ASSERT_TRUE(manager.Start());
    manager.Stop();
    kvtest::FreezeClock(5000000);
    receiver.SendQuery(1, ABC, 10);
    kvtest::AdvanceClock(1);
    manager.ExecCycle();
    ASSERT_EQ(link.SubmittedCount(), 1u);

    link.AnswerAll();
    kvtest::AdvanceClock(3);
    manager.ExecCycle();
    EXPECT_GT(manager.GetRestMs(), CDThread::kRunNow) << "answered before its period was up";

    kvtest::AdvanceClock(8);
    manager.ExecCycle();
    ASSERT_EQ(link.SubmittedCount(), 2u);
    link.AnswerAll();
    kvtest::AdvanceClock(12);
    manager.ExecCycle();
    EXPECT_EQ(manager.GetRestMs(), CDThread::kRunNow);
    manager.ExecCycle();
    EXPECT_EQ(link.SubmittedCount(), 3u);
    EXPECT_NE(manager.GetRestMs(), CDThread::kRunNow);
    receiver.CancelAllQueries();
    kvtest::ThawClock();
}

// A read that joins one already asked does not take that answer: it may have been asked before
// a write the new read follows. It gets the job's next answer, asked after it joined.
TEST_F(DistManagerTest, AReadJoiningOneAlreadyAskedTakesTheNextAnswer)
{
    CDistMngrResponseReceiver window, writer, checker;
    const int first = window.SendQuery(1, ABC, 0, kQryOneShot);
    Run(1);
    ASSERT_EQ(m_link.SubmittedCount(), 1u) << "the first read is on its way";
    m_link.SetRegister(1, "ABC", 5);
    m_link.AnswerAllSubmitted();  // the reading of before the write
    writer.SendCommand(1, ABC, 7);
    const int joined = checker.SendQuery(1, ABC, 0, kQryOneShot);
    ASSERT_EQ(m_manager.FindJobOfQuery(static_cast<DWORD>(joined)), m_manager.FindJobOfQuery(static_cast<DWORD>(first)))
        << "merged into the read on its way";
    Run(2);
    ASSERT_EQ(Drain(window).size(), 1u);
    EXPECT_TRUE(Drain(checker).empty()) << "the answer asked before it joined is not its own";
    m_link.SetRegister(1, "ABC", 7);
    m_link.AnswerAllSubmitted();
    Run(2);
    const auto answers = Drain(checker);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].m_value, 7);
}
