#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>

#include "CommTestSupport.h"
#include "comm/protocol/AmpErrors.h"
#include "comm/trace/CommDebugTrace.h"
#include "comm/trace/CommManagerTraceClient.h"
#include "platform/core/IniFile.h"
#include "platform/core/MessageBox.h"
#include "testing/TempDir.h"
#include "testing/WaitFor.h"

namespace {

CAmpQryCmdFromDistMngr MakeJob(DWORD id, BYTE address, WORD code, WORD flags = 0x14)
{
    CAmpQryCmdFromDistMngr job;
    job.m_jobId = id;
    job.m_address = address;
    job.m_code = code;
    job.m_jobFlags = flags;
    return job;
}

CAmpQryCmdFromDistMngr MakeWrite(DWORD id, BYTE address, WORD code, LONG value, WORD flags)
{
    CAmpQryCmdFromDistMngr job = MakeJob(id, address, code, flags);
    job.SetValueAuto(value);
    return job;
}

std::vector<CAmpResponseToDistMngr> TakeResponses(CCommManager& manager)
{
    std::vector<CAmpResponseToDistMngr> responses;
    CAmpResponseToDistMngr response;
    while (manager.GetResponseList().PopResponse(response))
        responses.push_back(response);
    return responses;
}

struct CommManagerTest : ::testing::Test {
    CommManagerTest()
    {
        port = manager.AttachTestPort();
        for (int address : {1, 2, 3})
            manager.GetDriveNames().SetName(address, address == 2 ? "Axis2" : "Drive");
    }
    // Submits and frames the jobs, and forgets what was written.
    void SubmitAndSend(std::initializer_list<CAmpQryCmdFromDistMngr> jobs)
    {
        for (const auto& job : jobs)
            manager.SubmitJob(job);
        manager.Cycle();
        port->TakeWritten();
    }
    void Reply(const CAmpMsg& frame)
    {
        port->QueueFrame(frame);
        manager.Cycle();
    }

    FrozenClock clock;
    TestAppServices app;
    TestableCommManager manager;
    TestCommPort* port;
};

}  // namespace

TEST_F(CommManagerTest, SubmitAnswersErrorsAndQueuesNothingThen)
{
    SubmitAndSend({MakeJob(7, 2, 500)});
    manager.SubmitJob(MakeJob(7, 2, 501));    // duplicate id
    manager.SubmitJob(MakeJob(8, 9, 500));    // no drive 9
    manager.SubmitJob(MakeJob(9, 0, 500));    // the module needs no name
    EXPECT_EQ(manager.GetJobQueue().GetCount(), 2);
    auto responses = TakeResponses(manager);
    ASSERT_EQ(responses.size(), 2u);
    EXPECT_EQ(responses[0].m_error, AMP_ERR_DUPLICATE_JOB);
    EXPECT_EQ(responses[0].m_code, 501);
    EXPECT_EQ(responses[0].m_jobId, 7u);
    EXPECT_EQ(responses[1].m_error, AMP_ERR_INVALID_ADDRESS);
    EXPECT_EQ(responses[1].m_address, 9);

    manager.CloseCommunications();
    manager.SubmitJob(MakeJob(10, 2, 500));
    responses = TakeResponses(manager);
    ASSERT_EQ(responses.size(), 1u);
    EXPECT_EQ(responses[0].m_error, AMP_ERR_COMM_NOT_ENABLED);
    EXPECT_EQ(manager.GetJobQueue().GetCount(), 0) << "a job answered at once is not queued as well";
}

// A drive answers its requests in turn: a reply answers the oldest request written that it
// fits, and a request written after it waits for its own reply (a write between the two would
// make the earlier reading wrong for it). A read the line passed over is written again and
// takes its own reply.
TEST_F(CommManagerTest, AReplyAnswersTheRequestItWasWrittenFor)
{
    struct Case {
        const char* name;
        std::vector<CAmpQryCmdFromDistMngr> sent;   // written in this order
        std::vector<std::pair<WORD, LONG>> replies;  // (code, value), in order
        std::vector<std::pair<DWORD, LONG>> answers;  // (job, value) handed on, in order
    };
    const Case cases[] = {
        {"reads of one register",
         {MakeJob(1, 2, 500), MakeJob(2, 3, 500), MakeJob(3, 2, 500), MakeJob(4, 2, 501)},
         {{500, 42}, {500, 43}},
         {{1, 42}, {3, 43}}},
        {"a read, then a write of its register",
         {MakeJob(11, 2, 500), MakeWrite(12, 2, 500, 9, 0x10)},
         {{500, 7}, {500, 9}},
         {{11, 7}, {12, 9}}},
        {"a write, then a read of its register",
         {MakeWrite(21, 2, 500, 9, 0x10), MakeJob(22, 2, 500)},
         {{500, 9}, {500, 9}},
         {{21, 9}, {22, 9}}},
        {"a read the line passed over, written again",
         {MakeJob(31, 2, 500), MakeJob(32, 2, 600), MakeJob(33, 2, 500)},
         {{600, 1}, {500, 5}, {500, 6}},
         {{32, 1}, {33, 5}, {31, 6}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& job : c.sent)
            SubmitAndSend({job});
        std::vector<std::pair<DWORD, LONG>> answers;
        for (const auto& [code, value] : c.replies) {
            Reply(CAmpMsg(2, code, value, 2));
            for (const auto& response : TakeResponses(manager))
                answers.emplace_back(response.m_jobId, response.m_value);
        }
        EXPECT_EQ(answers, c.answers);
        manager.GetJobQueue().RemoveAll();
    }
}

TEST_F(CommManagerTest, WriteRepliesFollowTheJobFlags)
{
    struct Case { WORD flags; bool error; bool handedOn; };
    const Case cases[] = {
        {0x00, false, false}, {0x10, false, true}, {0x04, false, false},
        {0x00, true, false},  {0x04, true, true},  {0x10, true, false},
    };
    DWORD id = 100;
    for (const Case& c : cases) {
        SubmitAndSend({MakeWrite(++id, 1, 700, 9, c.flags)});
        if (c.error)
            Reply(CAmpMsg(1, 98, (4 << 16) | (700 & 0xFF) << 8 | (700 >> 8), 3));
        else
            Reply(CAmpMsg(1, 700, 9, 1));
        const auto responses = TakeResponses(manager);
        EXPECT_EQ(manager.GetJobQueue().GetCount(), 0) << "flags " << c.flags;
        ASSERT_EQ(responses.size(), c.handedOn ? 1u : 0u) << "flags " << c.flags << " error " << c.error;
        if (c.handedOn && c.error) {
            EXPECT_EQ(responses[0].m_error, AMP_ERR_INVALID_ARGUMENT);
            EXPECT_EQ(responses[0].m_value, 9) << "an error keeps the job's value";
        }
    }
}

TEST_F(CommManagerTest, SubCommandsAreAnsweredInOrder)
{
    CAmpQryCmdFromDistMngr job = MakeJob(1, 2, 900);
    job.AddCommand(901, -5);
    job.AddCommand(902, 300);
    SubmitAndSend({job});
    Reply(CAmpMsg(2, 902, 300, 2));  // out of order: ignored
    Reply(CAmpMsg(2, 900, 1, 1));    // the job's own code before its sub-commands: ignored
    Reply(CAmpMsg(2, 901, 0xFB, 1));
    Reply(CAmpMsg(2, 902, 300, 2));
    EXPECT_TRUE(TakeResponses(manager).empty());
    Reply(CAmpMsg(2, 900, 77, 1));
    const auto responses = TakeResponses(manager);
    ASSERT_EQ(responses.size(), 1u);
    EXPECT_EQ(responses[0].m_value, 77);
    EXPECT_EQ(responses[0].m_subCommands.GetCount(), 2);
}

TEST_F(CommManagerTest, BlockTransferJobsStayQueuedAndStreamFollowUps)
{
    // The stream's job: never framed, answered by every in-progress frame.
    CAmpQryCmdFromDistMngr stream = MakeJob(50, 1, kCodeOSB, kJobBlockTransfer);
    stream.SetValue(0x10000, 4);
    SubmitAndSend({stream});
    EXPECT_TRUE(port->TakeWritten().empty());
    // A start reply (class 2) does not answer a class-1 job.
    Reply(CAmpMsg(1, kCodeOSB, 0x3412, 2));
    EXPECT_TRUE(TakeResponses(manager).empty());

    // Once the stream runs, its data comes with the drives' time stamps.
    auto reply = [&](const CAmpMsg& msg, DWORD stampMs, bool stamped) {
        port->QueueFrame(msg);
        if (stamped)
            port->QueueFrame(CAmpMsg(0, kCodeTSR, static_cast<LONG>(stampMs), 2));
        manager.Cycle();
    };
    DWORD stamp = 100;
    for (int frame = 0; frame < 3; ++frame) {
        reply(CAmpMsg(1, kCodeOSB, 0x00013412, 4), stamp++, frame > 0);
        auto responses = TakeResponses(manager);
        ASSERT_EQ(responses.size(), 1u);
        EXPECT_EQ(responses[0].m_blockFlag, 1);
        EXPECT_EQ(responses[0].m_jobId, 50u);
        // The streamed register's job is never framed; its first turns the time stamps on.
        const auto sent = port->TakeWrittenFrames();
        if (frame == 0) {
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].m_code, kCodeTRE);
            EXPECT_EQ(sent[0].m_value, 1);
        } else {
            EXPECT_TRUE(sent.empty());
        }
        // ...and answers each streamed value under the transfer's id.
        for (LONG value : {8, 9}) {
            reply(CAmpMsg(1, 0x1234, value, 1), stamp, true);
            responses = TakeResponses(manager);
            ASSERT_EQ(responses.size(), 1u);
            EXPECT_EQ(responses[0].m_jobId, 50u);
            EXPECT_EQ(responses[0].m_value, value);
            EXPECT_EQ(responses[0].m_blockFlag, 1);
            EXPECT_EQ(responses[0].m_timeStampValid, 1);
            EXPECT_EQ(responses[0].m_timeStamp, stamp++);
        }
    }
    // Repeated in-progress frames keep one follow-up.
    EXPECT_EQ(manager.GetJobQueue().GetCount(), 2);
    // Cancelling the stream stops it at the drive and removes its follow-up.
    EXPECT_EQ(manager.CancelJob(50), 1);
    EXPECT_EQ(manager.GetJobQueue().GetCount(), 0);
    manager.Cycle();
    const auto written = port->TakeWrittenFrames();
    ASSERT_EQ(written.size(), 3u);  // the stop, then CSE = 0 and TRE = 0 now no block job is queued
    EXPECT_EQ(written[0].m_code, kCodeOSB);
    EXPECT_EQ(written[0].m_width, 4);
    EXPECT_EQ(written[0].m_value, 0);
    EXPECT_EQ(written[2].m_code, kCodeTRE);
    EXPECT_EQ(written[2].m_value, 0);
    EXPECT_EQ(manager.CancelJob(50), 0);
}

TEST_F(CommManagerTest, UnansweredReadTimesOutOnce)
{
    CommSettleLimits limits;
    limits.lineSilentMs = 60000;  // a silent line's off-line answer is another test's
    manager.SetSettleLimits(limits);
    CAmpQryCmdFromDistMngr job = MakeJob(5, 2, 500);
    job.m_timeout = 3;
    SubmitAndSend({job});
    int waitedMs = 0;
    std::vector<CAmpResponseToDistMngr> responses;
    while (responses.empty() && waitedMs < 10000) {
        kvtest::AdvanceClock(48);
        waitedMs += 50;
        manager.Cycle();
        responses = TakeResponses(manager);
    }
    ASSERT_EQ(responses.size(), 1u);
    EXPECT_EQ(responses[0].m_error, AMP_ERR_RESPONSE_TIMEOUT);
    EXPECT_EQ(responses[0].m_jobId, 5u);
    EXPECT_GE(waitedMs, 3000);
    EXPECT_LE(waitedMs, 4000 + 100);
    const auto alerts = app.TakeAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].key, "COMMAND_TIMEOUT");
    EXPECT_EQ(alerts[0].text, "Timeout occurred on expected reply from drive \"Axis2\".");
    EXPECT_EQ(alerts[0].drive, 2);
    EXPECT_EQ(manager.GetStatistics().GetStatistics(kStatReplyTimeout)->GetCount(), 1);
    EXPECT_EQ(manager.GetStatistics().GetStatistics(CCommStatistics::DriveKey(2, kStatReplyTimeout))->GetCount(), 1);
    kvtest::AdvanceClock(5000);
    manager.Cycle();
    EXPECT_TRUE(TakeResponses(manager).empty());
}

TEST_F(CommManagerTest, TimeStampModeFollowsTheQueuedJobs)
{
    SubmitAndSend({MakeJob(1, 2, 500, 0x02)});
    // The cycle framed TRE = 1 before the job.
    manager.SubmitJob(MakeJob(2, 2, 501, 0x02));
    manager.Cycle();
    auto written = port->TakeWrittenFrames();
    ASSERT_EQ(written.size(), 1u) << "TRE is sent once";
    EXPECT_EQ(written[0].m_code, 501);
    manager.CancelJob(1);
    manager.CancelJob(2);
    manager.Cycle();
    written = port->TakeWrittenFrames();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].m_code, kCodeTRE);
    EXPECT_EQ(written[0].m_value, 0);
    EXPECT_EQ(written[0].m_address, 0);
}

TEST_F(CommManagerTest, IdleCycleWritesNothing)
{
    const int calls = port->GetWriteCalls();
    manager.Cycle();
    manager.Cycle();
    EXPECT_EQ(port->GetWriteCalls(), calls);
}

namespace {
struct CountingClient : CCommManagerTraceClient {
    int CountRead()
    {
        int count = 0;
        CAmpMsg message;
        DWORD tag;
        while (GetNextItem(message, tag))
            count += tag == 0;
        return count;
    }
};
}  // namespace

TEST_F(CommManagerTest, PortReadNeverOverflowsTheReceiveRing)
{
    CountingClient client;
    manager.AddClient(&client);
    std::vector<BYTE> flood;
    for (int i = 0; i < 1500; ++i) {
        const auto frame = EncodeFrame(CAmpMsg(1, static_cast<WORD>(1000 + i), i & 0x7F, 1));
        flood.insert(flood.end(), frame.begin(), frame.end());
    }
    port->QueueInput(flood);
    SubmitAndSend({MakeJob(1, 1, 1000 + 1499)});
    int cycles = 0;
    while (port->PendingInput() > 0 && cycles++ < 100)
        manager.Cycle();
    manager.Cycle();
    const auto responses = TakeResponses(manager);
    ASSERT_EQ(responses.size(), 1u) << "the last frame of the flood was not lost";
    EXPECT_EQ(responses[0].m_value, 1499 & 0x7F);
    EXPECT_EQ(client.CountRead(), 1500) << "every frame arrived whole";
    EXPECT_EQ(app.CountAlerts("RX_DATA_ERROR"), 0);
}

// A line answering noise: one alert for each run of bad bytes, however many
// reads it spans, told when a good frame ends it or the line falls quiet.
TEST_F(CommManagerTest, NoiseBurstRaisesOneAlertWithItsByteCount)
{
    port->QueueInput(BadHeaderBytes(20));
    manager.Cycle();
    port->QueueInput(BadHeaderBytes(17));
    manager.Cycle();
    manager.Cycle();
    EXPECT_EQ(app.CountAlerts("RX_DATA_ERROR"), 0) << "the burst is still running";

    Reply(CAmpMsg(1, 500, 3, 1));
    auto alerts = app.TakeAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].key, "RX_DATA_ERROR");
    EXPECT_EQ(alerts[0].text, "Communications data receive error. Communications will be recovered, though data may "
                              "have been lost. (37 bad bytes)");
    EXPECT_EQ(alerts[0].level, 3);
    EXPECT_EQ(alerts[0].flags, kAlertStatusBar);
    EXPECT_EQ(alerts[0].drive, -1);

    port->QueueInput(BadHeaderBytes(5));
    manager.Cycle();
    kvtest::AdvanceClock(CDataErrorBurst::kQuietGapMs - 3);
    manager.Cycle();
    EXPECT_TRUE(app.TakeAlerts().empty()) << "the line has not been quiet long enough";
    kvtest::AdvanceClock(1);
    manager.Cycle();
    alerts = app.TakeAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].text.find("(5 bad bytes)"), std::string::npos) << alerts[0].text;
    EXPECT_EQ(manager.GetStatistics().GetStatistics(kStatRxFrameError)->GetCount(), 42) << "every bad byte is counted";
}

// Noise that never pauses for the quiet gap (500 bytes over 5 s) is told while
// it lasts: a burst is closed once it has run a second, so the user hears of it
// within a second of its start and then at most once a second, and every bad
// byte is in exactly one alert.
TEST_F(CommManagerTest, NoiseThatNeverPausesIsToldOnceASecondWhileItLasts)
{
    std::vector<int> toldAtMs;
    int told = 0;
    auto take = [&](int nowMs) {
        for (const RecordedAlert& alert : app.TakeAlerts()) {
            ASSERT_EQ(alert.key, "RX_DATA_ERROR");
            const size_t open = alert.text.rfind('(');
            ASSERT_NE(open, std::string::npos) << alert.text;
            told += std::atoi(alert.text.c_str() + open + 1);
            toldAtMs.push_back(nowMs);
        }
    };
    for (int nowMs = 0; nowMs < 5000; nowMs += 50) {
        port->QueueInput(BadHeaderBytes(5));
        kvtest::AdvanceClock(48);
        manager.Cycle();  // 2 ms more
        take(nowMs + 50);
    }
    ASSERT_FALSE(toldAtMs.empty()) << "nothing told while the noise lasted";
    EXPECT_LE(toldAtMs.front(), 1000 + 50);
    for (size_t i = 1; i < toldAtMs.size(); ++i) {
        EXPECT_GE(toldAtMs[i] - toldAtMs[i - 1], 1000) << "at most one alert a second";
        EXPECT_LE(toldAtMs[i] - toldAtMs[i - 1], 1000 + 50) << "heard again within a second";
    }
    kvtest::AdvanceClock(CDataErrorBurst::kQuietGapMs);
    manager.Cycle();
    take(5000 + CDataErrorBurst::kQuietGapMs);
    EXPECT_EQ(told, 500);
}

TEST_F(CommManagerTest, RawBlocksGoOutBetweenTheirMarkers)
{
    const BYTE block[] = {1, 2, 3, 4, 5, 6, 7};
    manager.AddRawBlock(block, sizeof(block));
    manager.Cycle();
    const auto bytes = port->TakeWritten();
    std::vector<BYTE> expected = EncodeFrame(CAmpMsg(0, kCodeAPE, 0, 1));
    expected.insert(expected.end(), block, block + sizeof(block));
    const auto on = EncodeFrame(CAmpMsg(0, kCodeAPE, 1, 1));
    expected.insert(expected.end(), on.begin(), on.end());
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(manager.GetRawBlockCount(), 0);

    // A block that could never fit the ring is dropped with an alert, not retried for ever.
    const std::vector<BYTE> huge(5000, 9);
    manager.AddRawBlock(huge.data(), static_cast<int>(huge.size()));
    manager.AddRawBlock(block, sizeof(block));
    manager.Cycle();
    EXPECT_EQ(manager.GetRawBlockCount(), 0);
    EXPECT_EQ(app.CountAlerts("TX_BUFF_OVRFLW"), 1);
}

TEST_F(CommManagerTest, FailedPortWriteIsCountedAndRaised)
{
    port->m_failWrites = true;
    manager.SubmitJob(MakeJob(1, 1, 500));
    manager.Cycle();
    EXPECT_EQ(app.CountAlerts("TX_WRITE_ERROR"), 1);
    EXPECT_EQ(manager.GetStatistics().GetStatistics(kStatWriteError)->GetCount(), 1);
}

TEST_F(CommManagerTest, UnmatchedPsdAndApeRepliesAreCounted)
{
    Reply(CAmpMsg(1, kCodePSD, 1, 1));
    Reply(CAmpMsg(0, kCodeAPE, 1, 1));
    Reply(CAmpMsg(0, kCodeAPE, 1, 1));
    Reply(CAmpMsg(0, 4444, 1, 1));
    EXPECT_EQ(manager.GetJobQueue().GetUnmatchedCount(0), 1);
    EXPECT_EQ(manager.GetJobQueue().GetUnmatchedCount(1), 2);
}

TEST_F(CommManagerTest, SynchronousModeTalksToThePortDirectly)
{
    port->SetResponder([](const CAmpMsg& frame, TestCommPort& p) {
        if (frame.m_code == 321)
            p.QueueFrame(CAmpMsg(frame.m_address, 321, 55, 1));
    });
    CAmpResponseMsg response;
    EXPECT_EQ(manager.SendReceiveSynchronous(CAmpMsg(2, 321, 0, 0), response, 50), 0) << "only in synchronous mode";
    ASSERT_EQ(manager.EnterSynchronousMode(), 1);
    EXPECT_EQ(port->m_syncEntered, 1);
    ASSERT_EQ(manager.SendReceiveSynchronous(CAmpMsg(2, 321, 0, 0), response, 200), 1);
    EXPECT_EQ(response.m_value, 55);
    EXPECT_EQ(manager.SendReceiveSynchronous(CAmpMsg(2, 322, 4, 1), response, 50), 0);
    EXPECT_EQ(response.m_error, AMP_ERR_RESPONSE_TIMEOUT);
    EXPECT_EQ(response.m_code, 322);
    EXPECT_EQ(response.m_value, 4);
    EXPECT_EQ(port->m_purges, 2);
    manager.LeaveSynchronousMode();
    EXPECT_EQ(port->m_syncLeft, 1);
}

// A port that can tell when every answer is in (the demo simulator) is not
// waited on for a silence: a quiet wait ends with the read after it says so,
// which still takes what had arrived, and the settle on entering synchronous
// mode lasts only while answers are on their way.
TEST_F(CommManagerTest, APortThatTellsItsAnswersAreInEndsTheWaitsForQuiet)
{
    port->m_pendingAnswers = 0;
    port->QueueFrame(CAmpMsg(1, 321, 5, 1));
    EXPECT_GT(manager.ReadPort(10000), 0) << "what arrived before the port said so is read";
    const int reads = port->GetReadCalls();
    EXPECT_EQ(manager.ReadPort(10000), 0);
    EXPECT_EQ(port->GetReadCalls(), reads + 1) << "one read, not ten seconds of them";

    port->m_answersOnTheirWay = 3;
    ASSERT_EQ(manager.EnterSynchronousMode(), 1);
    EXPECT_EQ(port->m_answersOnTheirWay, 0) << "the settle waited for the answers on their way";
    manager.LeaveSynchronousMode();
}

TEST_F(CommManagerTest, SynchronousModeGivesUpWhenAStreamKeepsTheQueueBusy)
{
    SubmitAndSend({MakeJob(4, 1, 500, 0x14 | kJobBlockTransfer)});  // stays queued until cancelled
    // A stream never ends by itself: the refusal comes at once, not after the whole wait.
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(manager.EnterSynchronousMode(), kSyncLinkBusy);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(1));
    EXPECT_EQ(port->m_syncEntered, 0);
    CAmpResponseMsg response;
    EXPECT_EQ(manager.SendReceiveSynchronous(CAmpMsg(2, 321, 0, 0), response, 50), 0) << "not in synchronous mode";
    manager.LeaveSynchronousMode();
    EXPECT_EQ(port->m_syncLeft, 0);
    manager.CancelJob(4);
    EXPECT_EQ(manager.EnterSynchronousMode(), 1) << "the cycle lock was never taken";
    manager.LeaveSynchronousMode();
}

// ---- Opening the link ---------------------------------------------------------

namespace {

struct OpenTest : ::testing::Test {
    OpenTest()
    {
        app.m_iniPath = home.File("kvsettings.ini");
        app.m_assignments = {{1, "Left"}, {2, "Right"}, {3, "Spare"}};
        factory.m_setUp = [this](TestCommPort& port) {
            port.EchoAll();
            port.m_identify = identify;
            port.m_destroyedFlag = &portDestroyed;
        };
        manager.SetPortFactory(&factory);
        manager.SetSettleLimits(QuickLimits());
        settings.m_linkType = kLinkSerial;
        settings.m_comPort = "/dev/ttyUSB0";
        settings.m_description = "USB serial";
        settings.m_binaryCom = 7;
        AfxTakeScriptedMessageLog();
    }
    ~OpenTest() override { manager.CloseCommunications(); }
    // The test port answers at once: a short quiet spell and start-up wait keep the tests quick.
    static CommSettleLimits QuickLimits()
    {
        CommSettleLimits limits;
        limits.quietMs = 30;
        limits.startupMs = 200;
        limits.setupMs = 300;
        return limits;
    }

    TempDir home;
    TestAppServices app;
    TestPortFactory factory;
    CCommManager manager;
    CCommLinkSettings settings;
    std::map<int, int> identify{{1, kFamilyKreln}, {2, kFamilyTavro}};
    int portDestroyed = 0;
};

}  // namespace

TEST_F(OpenTest, OpenScansStartsUpAndRunsTheCycle)
{
    ASSERT_EQ(manager.OpenCommunications(settings), 1);
    EXPECT_TRUE(manager.IsOpen());
    EXPECT_EQ(CCommManager::GetLinkState(), 1);
    EXPECT_EQ(manager.GetPortName(), "USB serial");
    EXPECT_EQ(factory.m_lastPortName, "/dev/ttyUSB0");
    EXPECT_EQ(app.m_clearAllCalls, 1);
    const auto log = AfxTakeScriptedMessageLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].Find("The following drives were detected:\r\n     Drive: Left / Drive Type: KRELN\r\n"
                          "     Drive: Right / Drive Type: TAVRO\r\n     Drive: Spare / Drive Type: None detected\r\n"),
              -1)
        << log[0].GetString();
    const auto connected = app.Connected();
    ASSERT_EQ(connected.size(), 2u);
    EXPECT_EQ(connected[1].m_family, kFamilyTavro);
    char value[16];
    GetPrivateProfileString("OPEN COMMUNICATIONS", "Binary_Com", "", value, sizeof(value), app.m_iniPath.c_str());
    EXPECT_STREQ(value, "7");

    // Only drives that answered keep a name; the echoing port answered both.
    CString name;
    EXPECT_TRUE(manager.GetDriveNames().FindDriveName(2, name));
    EXPECT_EQ(name, "Right");
    EXPECT_FALSE(manager.GetDriveNames().HasDrive(3));
    EXPECT_EQ(CAmpMsg(2, 1, 0, 0).ToString(), "@2:A") << "the base message text does not look names up";
    CCompoundAmpMsg named(2, 1, 0, 0);
    EXPECT_EQ(named.ToString(), "Right:A");

    // The start-up frames, in order.
    const auto written = factory.m_last->TakeWrittenFrames();
    std::vector<std::pair<int, int>> heads;
    for (const CAmpMsg& frame : written)
        heads.emplace_back(frame.m_address, frame.m_code);
    const std::vector<std::pair<int, int>> expected = {
        {0, kCodeVRM}, {1, kCodeVRM}, {2, kCodeVRM}, {0, kCodeRQE}, {0, kCodeAPE}, {0, kCodeTRE},
        {1, kCodeOSA}, {1, 15970},   {1, 15971},   {1, kCodeOSD}, {2, kCodeOSA}, {2, 15970},
        {2, 15971},   {2, kCodeOSD}, {3, kCodeOSA}, {3, 15970},   {3, 15971},   {3, kCodeOSD},
        {1, kCodeVRM}, {2, kCodeVRM}, {3, kCodeVRM}};
    EXPECT_EQ(heads, expected);

    // The thread runs the road of one query.
    manager.SubmitJob(MakeJob(77, 1, 600));
    CAmpResponseToDistMngr response;
    ASSERT_TRUE(WaitFor([&] { return manager.GetResponseList().PopResponse(response); }));
    EXPECT_EQ(response.m_jobId, 77u);
    EXPECT_EQ(response.m_error, 0);

    manager.CloseCommunications();
    EXPECT_FALSE(manager.IsOpen());
    EXPECT_EQ(portDestroyed, 1);
    EXPECT_EQ(CCommManager::GetLinkState(), 0);
}

TEST_F(OpenTest, ScanOutcomesThatShutTheLink)
{
    struct Case { std::map<int, int> codes; const char* text; };
    const Case cases[] = {
        {{}, "No drives were detected on this connection.  Communication will be shut down now."},
        {{{1, kFamilyKreln}, {2, kFamilyZuvan}},
         "Zuvan series drive detected.  Please connect an Kreln or Tavro series drive.  Communication will be shut "
         "down now."},
        {{{1, kFamilyUnknown}}, "Connection or unknown drive.  Communication will be shut down now."},
        {{{1, -1}}, "Connection or unknown drive.  Communication will be shut down now."},
    };
    for (const Case& c : cases) {
        identify = c.codes;
        const int clears = app.m_clearAllCalls;
        EXPECT_EQ(manager.OpenCommunications(settings), 0) << c.text;
        EXPECT_FALSE(manager.IsOpen());
        EXPECT_EQ(app.m_clearAllCalls, clears + 1) << "alerts are cleared whether the open succeeded or not";
        const auto log = AfxTakeScriptedMessageLog();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_NE(log[0].Find(c.text), -1) << log[0].GetString();
        manager.CloseCommunications();
    }
}

TEST_F(OpenTest, SilentLineFailsTheStartUp)
{
    factory.m_setUp = [this](TestCommPort& port) { port.m_identify = identify; };
    EXPECT_EQ(manager.OpenCommunications(settings), 0);
    EXPECT_FALSE(manager.IsOpen());
    EXPECT_EQ(CCommManager::GetLinkState(), 0);
}

TEST_F(OpenTest, MissingPortNameCreatesNoPort)
{
    settings.m_comPort = "";
    EXPECT_EQ(manager.OpenCommunications(settings), 0);
    EXPECT_EQ(factory.m_serialMade, 0);
    settings.m_linkType = kLinkUdp;
    settings.m_remoteName = "Module-7";
    WritePrivateProfileString("LINK TYPE", "Type", "0", app.m_iniPath.c_str());
    EXPECT_EQ(manager.OpenCommunications(settings), 1);
    EXPECT_EQ(factory.m_udpMade, 1);
}

namespace {
struct StatisticsWindow : CCommStatisticsView {
    int hidden = 0;
    void HideStatistics() override { ++hidden; }
};
}  // namespace

TEST_F(OpenTest, DemoLinkOpensAndClosesLikeAnyOther)
{
    StatisticsWindow window;
    manager.GetStatistics().SetWindow(&window);
    ASSERT_EQ(manager.OpenDemoCommunications(), 1);
    EXPECT_TRUE(manager.IsOpen());
    EXPECT_TRUE(manager.IsDemo());
    EXPECT_TRUE(AfxTakeScriptedMessageLog().empty()) << "the demo scan shows no box";
    EXPECT_EQ(manager.OpenDemoCommunications(), 0) << "refused while open";
    manager.CloseCommunications();
    EXPECT_FALSE(manager.IsOpen()) << "closing a demo link clears the open flag";
    EXPECT_EQ(window.hidden, 1);
    manager.GetStatistics().SetWindow(nullptr);
    EXPECT_FALSE(manager.IsDemo());
    EXPECT_EQ(portDestroyed, 1);
    manager.SubmitJob(MakeJob(1, 1, 500));
    CAmpResponseToDistMngr response;
    ASSERT_TRUE(manager.GetResponseList().PopResponse(response));
    EXPECT_EQ(response.m_error, AMP_ERR_COMM_NOT_ENABLED);
}

TEST_F(OpenTest, StreamingDriveFailsTheDemoSetUp)
{
    factory.m_setUp = [this](TestCommPort& port) {
        port.m_identify = identify;
        // Answers everything and, after the stop commands, keeps talking.
        port.SetResponder([](const CAmpMsg& frame, TestCommPort& p) {
            p.QueueFrame(frame);
            if (frame.m_code >= kCodeOSA && frame.m_code <= kCodeOSD)
                p.m_chatter = true;
        });
    };
    // The line never falls quiet: only the set-up limit ends the wait.
    EXPECT_EQ(manager.OpenDemoCommunications(), 0);
    EXPECT_FALSE(manager.IsOpen());
    EXPECT_EQ(app.CountAlerts("RX_UNEXPECTED_DATA"), 1);
}

// A read and a write sent while the line was dead are never answered. The cycle asks
// the overdue read again (a read asked twice changes nothing; a write is never sent
// again); unanswered still, both leave the queue only by their own
// time-outs: the link is lent once those have come, not refused while they run (the
// refusal would blame a stream that is not there).
TEST_F(OpenTest, SynchronousModeWaitsOutAReadLostOnADeadLine)
{
    CommSettleLimits limits = QuickLimits();
    limits.syncQueueMs = 100;
    limits.overdueReadMs = 50;
    limits.lineSilentMs = 60000;  // the time-outs come first here
    manager.SetSettleLimits(limits);
    ASSERT_EQ(manager.OpenCommunications(settings), 1);
    factory.m_last->SetResponder([](const CAmpMsg& frame, TestCommPort& port) {
        if (frame.m_code != 600 && frame.m_code != 601)  // the line is good again, but these went out on the dead one
            port.QueueFrame(frame);
    });
    factory.m_last->TakeWrittenFrames();
    CAmpQryCmdFromDistMngr lost = MakeJob(80, 1, 600);
    lost.m_timeout = 1;
    CAmpQryCmdFromDistMngr lostWrite = MakeWrite(81, 1, 601, 5, kJobReplyOnWriteError | kJobReplyOnWriteSuccess);
    lostWrite.m_timeout = 1;
    manager.SubmitJobs({lost, lostWrite});

    ASSERT_EQ(manager.EnterSynchronousMode(), 1);
    std::vector<CAmpResponseToDistMngr> responses = TakeResponses(manager);
    ASSERT_EQ(responses.size(), 2u) << "both timed out first";
    for (const CAmpResponseToDistMngr& response : responses)
        EXPECT_EQ(response.m_error, AMP_ERR_RESPONSE_TIMEOUT);
    std::map<WORD, int> sent;
    for (const CAmpMsg& frame : factory.m_last->TakeWrittenFrames())
        ++sent[frame.m_code];
    EXPECT_GE(sent[600], 2) << "asked again on the dead line";
    EXPECT_EQ(sent[601], 1);
    manager.LeaveSynchronousMode();
}

// The line answers again: a read it lost is asked again once it is overdue, and its
// answer frees the link long before the read's own ten-second time-out.
TEST_F(OpenTest, SynchronousModeIsLentOnceAReadLostOnADeadLineIsAnsweredAgain)
{
    ASSERT_EQ(manager.OpenCommunications(settings), 1);
    std::atomic<int> lostFrames{0};
    factory.m_last->SetResponder([&](const CAmpMsg& frame, TestCommPort& port) {
        if (frame.m_code != 600 || lostFrames++ > 0)  // only the first went out on the dead line
            port.QueueFrame(frame);
    });
    manager.SubmitJob(MakeJob(80, 1, 600));

    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(manager.EnterSynchronousMode(), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    std::vector<CAmpResponseToDistMngr> responses = TakeResponses(manager);
    ASSERT_EQ(responses.size(), 1u);
    EXPECT_EQ(responses[0].m_jobId, 80u);
    EXPECT_EQ(responses[0].m_error, 0) << "answered, not timed out";
    EXPECT_EQ(lostFrames.load(), 2);
    manager.LeaveSynchronousMode();
}

// Whoever asked it, a read the line lost is asked again as soon as the line answers a
// request of its drive written after it: the line is back and that read's answer will
// never come. A write lost with it is never sent again, and a read waiting on another
// drive is not taken for lost. The overdue span is set long, so only the answer tells.
TEST_F(OpenTest, AReadTheLineLostIsAskedAgainAsSoonAsTheLineAnswersALaterRequest)
{
    CommSettleLimits limits = QuickLimits();
    limits.overdueReadMs = 60000;
    manager.SetSettleLimits(limits);
    ASSERT_EQ(manager.OpenCommunications(settings), 1);
    std::atomic<bool> dead{true};
    factory.m_last->SetResponder([&](const CAmpMsg& frame, TestCommPort& port) {
        if (!dead && frame.m_address != 2)  // drive 2 answers nothing in this test
            port.QueueFrame(frame);
    });
    factory.m_last->TakeWrittenFrames();
    const WORD flags = kJobReplyOnWriteError | kJobReplyOnWriteSuccess;
    manager.SubmitJobs({MakeJob(80, 1, 600), MakeWrite(81, 1, 601, 5, flags), MakeJob(82, 2, 602)});
    std::map<WORD, int> sent;
    const auto takeWritten = [&] {
        for (const CAmpMsg& frame : factory.m_last->TakeWrittenFrames())
            ++sent[frame.m_code];
    };
    ASSERT_TRUE(WaitFor([&] {
        takeWritten();
        return sent[600] == 1 && sent[601] == 1 && sent[602] == 1;
    }));
    dead = false;
    manager.SubmitJob(MakeJob(83, 1, 603));

    std::map<DWORD, CAmpResponseToDistMngr> answered;
    ASSERT_TRUE(WaitFor(
        [&] {
            for (const CAmpResponseToDistMngr& response : TakeResponses(manager))
                answered[response.m_jobId] = response;
            return answered.count(80) && answered.count(81) && answered.count(83);
        },
        std::chrono::milliseconds(5000)))
        << "the lost read and write are answered long before their time-outs";
    EXPECT_EQ(answered[80].m_error, 0);
    EXPECT_EQ(answered[81].m_error, AMP_ERR_RESPONSE_TIMEOUT) << "the lost write is told as soon as it is known lost";
    EXPECT_LT(answered[81].m_askSerial, answered[83].m_askSerial);
    EXPECT_GT(answered[80].m_askSerial, answered[83].m_askSerial) << "its answer was read after the later request's";
    takeWritten();
    EXPECT_EQ(sent[600], 2);
    EXPECT_EQ(sent[601], 1) << "a write is never sent twice";
    EXPECT_EQ(sent[602], 1) << "another drive's answer says nothing of this one's";
    EXPECT_EQ(answered.count(82), 0u);
}

// A drive whose read the glitch lost, while another drive's reads keep the line busy
// after it: once overdue, its read is asked again, not left to its time-out.
TEST_F(OpenTest, AReadLostWhileAnotherDriveKeepsTheLineBusyIsAskedAgainOnceOverdue)
{
    CommSettleLimits limits = QuickLimits();
    limits.overdueReadMs = 200;
    manager.SetSettleLimits(limits);
    ASSERT_EQ(manager.OpenCommunications(settings), 1);
    std::atomic<int> lostFrames{0};
    factory.m_last->SetResponder([&](const CAmpMsg& frame, TestCommPort& port) {
        if (frame.m_address != 2 || lostFrames++ > 0)  // only drive 2's first request was lost
            port.QueueFrame(frame);
    });
    manager.SubmitJob(MakeJob(90, 2, 700));
    std::map<DWORD, CAmpResponseToDistMngr> answered;
    DWORD busy = 100;
    ASSERT_TRUE(WaitFor(
        [&] {
            manager.SubmitJob(MakeJob(++busy, 1, 701));  // drive 1 answers all along
            for (const CAmpResponseToDistMngr& response : TakeResponses(manager))
                answered[response.m_jobId] = response;
            return answered.count(90) != 0;
        },
        std::chrono::milliseconds(5000)));
    EXPECT_EQ(answered[90].m_error, 0) << "answered, not timed out";
    EXPECT_EQ(lostFrames.load(), 2);
}

// A line that answers nothing for a while is shown silent: a read it lost again is answered
// "Drive off-line" and the status lamp says so, until the line answers again.
TEST_F(OpenTest, ASilentLineIsShownOffLineAndClearsWithTheNextAnswer)
{
    CommSettleLimits limits = QuickLimits();
    limits.overdueReadMs = 100;
    limits.lineSilentMs = 300;
    manager.SetSettleLimits(limits);
    ASSERT_EQ(manager.OpenCommunications(settings), 1);
    app.SetCommStatus(kCommAllDrives);
    std::atomic<bool> dead{true};
    factory.m_last->SetResponder([&](const CAmpMsg& frame, TestCommPort& port) {
        if (!dead)
            port.QueueFrame(frame);
    });
    manager.SubmitJob(MakeJob(90, 1, 600));
    std::vector<CAmpResponseToDistMngr> responses;
    ASSERT_TRUE(WaitFor([&] {
        for (const CAmpResponseToDistMngr& response : TakeResponses(manager))
            responses.push_back(response);
        return !responses.empty();
    }));
    EXPECT_EQ(responses[0].m_error, AMP_ERR_DRIVE_OFFLINE);
    EXPECT_EQ(app.m_commStatus, kCommAllDrivesLost);

    dead = false;
    manager.SubmitJob(MakeJob(91, 1, 601));
    responses.clear();
    ASSERT_TRUE(WaitFor([&] {
        for (const CAmpResponseToDistMngr& response : TakeResponses(manager))
            responses.push_back(response);
        return !responses.empty() && app.m_commStatus == kCommAllDrives;
    }));
    EXPECT_EQ(responses[0].m_error, 0);
}

TEST(CommDebugTraceTest, TraceLineAndDriveNameLookup)
{
    TestAppServices app;
    app.m_seconds = 3.14159;
    CommDebugTrace("off");
    EXPECT_TRUE(app.m_debugLines.empty());
    app.m_traceOn = true;
    CommDebugTrace("Port opened");
    ASSERT_EQ(app.m_debugLines.size(), 1u);
    EXPECT_EQ(app.m_debugLines[0], "03.142: Port opened");

    app.m_assignments = {{4, "X"}, {5, "Y"}, {5, "Z"}};
    CString name = "unchanged";
    EXPECT_EQ(LookupDriveName(6, name), 0);
    EXPECT_EQ(name, "unchanged");
    EXPECT_EQ(LookupDriveName(5, name), 1);
    EXPECT_EQ(name, "Y");
}

namespace {

// A port that, like the real ones, wakes its reader when bytes arrive.
class WakingTestPort : public TestCommPort {
public:
    bool WakesReader() override { return true; }
    void Arrive(const CAmpMsg& frame)
    {
        QueueFrame(frame);
        WakeReader();
    }
    // As a port that has written a request and waits for its answer.
    void AwaitAnswer() { NoteAnswerUnderway(true); }
    void Answer(const CAmpMsg& frame)
    {
        NoteAnswerUnderway(false);
        Arrive(frame);
    }
};

class CountingManager : public TestableCommManager {
public:
    ~CountingManager() override { StopThread(1); }
    std::atomic<int> steps{0};
    // Set before the thread starts; run once when armed, after a cycle and
    // before the cycle decides how long to rest.
    std::function<void()> afterStep;
    std::atomic<bool> afterStepArmed{false};
    int Step() override
    {
        ++steps;
        const int result = TestableCommManager::Step();
        if (afterStepArmed.exchange(false))
            afterStep();
        return result;
    }
};

// Stands in for the distribution manager: rests until an answer wakes it.
class AnswerTaker : public CDThread {
public:
    ~AnswerTaker() override { StopThread(1); }
    std::atomic<int> wakes{0};

protected:
    int Step() override
    {
        ++wakes;
        return 0;
    }
    int GetRestMs() override { return kRestUntilWoken; }
};

}  // namespace

// The distribution manager's due jobs come as one batch: one wake of the
// cycle for them all, which frames them in their order.
TEST_F(CommManagerTest, ABatchOfJobsWakesTheCycleOnce)
{
    const long wakes = manager.GetWakeCount();
    manager.SubmitJobs({MakeJob(1, 1, 500), MakeJob(2, 9, 501), MakeJob(3, 3, 502)});
    EXPECT_EQ(manager.GetWakeCount(), wakes + 1);
    manager.Cycle();
    std::vector<WORD> codes;
    for (const CAmpMsg& frame : port->TakeWrittenFrames())
        codes.push_back(frame.m_code);
    EXPECT_EQ(codes, (std::vector<WORD>{500, 502}));
    const auto refused = TakeResponses(manager);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].m_error, AMP_ERR_INVALID_ADDRESS);
}

// The answers a cycle finishes wake their taker once, at the cycle's end; a
// job refused on the submitting thread wakes it at once.
TEST_F(CommManagerTest, ACycleWakesTheTakerOfAnswersOnceForAllItFinished)
{
    AnswerTaker taker;  // never started: only the wakes asked of it count
    manager.SetResponseTaker(&taker);
    SubmitAndSend({MakeJob(1, 1, 500), MakeJob(2, 2, 501), MakeJob(3, 3, 502)});
    EXPECT_EQ(taker.GetWakeCount(), 0);
    for (int i = 0; i < 3; ++i)
        port->QueueFrame(CAmpMsg(static_cast<BYTE>(1 + i), static_cast<WORD>(500 + i), i, 2));
    manager.Cycle();
    EXPECT_EQ(TakeResponses(manager).size(), 3u);
    EXPECT_EQ(taker.GetWakeCount(), 1);
    manager.Cycle();
    EXPECT_EQ(taker.GetWakeCount(), 1) << "a cycle that finishes nothing wakes no one";
    manager.SubmitJob(MakeJob(4, 9, 500));
    EXPECT_EQ(taker.GetWakeCount(), 2);
    manager.SetResponseTaker(nullptr);
}

// A manager on its own thread over a port that wakes it, as the real ones do.
class CommManagerRestTest : public ::testing::Test {
protected:
    CommManagerRestTest()
    {
        port->SetOpenState(1);
        manager.AttachPort(port, TRUE);
    }

    TestAppServices app;
    CountingManager manager;
    WakingTestPort* port = new WakingTestPort;  // the manager owns it
};

// With nothing to send the manager's thread rests; a job queued then is framed
// and flushed by the very next cycle, and its reply wakes the taker of answers.
TEST_F(CommManagerRestTest, AJobQueuedToARestingManagerIsWrittenInTheNextCycle)
{
    std::atomic<int> stepOfWrite{-1};
    port->SetResponder([&](const CAmpMsg& frame, TestCommPort&) {
        if (frame.m_code == 0x4142)
            stepOfWrite = manager.steps.load();
    });
    AnswerTaker taker;
    ASSERT_NE(taker.StartThread(THREAD_PRIORITY_NORMAL, 1), 0);
    manager.SetResponseTaker(&taker);
    ASSERT_NE(manager.StartThread(THREAD_PRIORITY_NORMAL, 1), 0);

    ASSERT_TRUE(WaitFor([&] { return manager.IsResting() && taker.IsResting(); }));
    const int stepsAtRest = manager.steps.load();
    // However briefly it rested, the flush clock has run out by now.
    kvtest::SetClockOffset(60000);
    manager.SubmitJob(MakeJob(7, 0, 0x4142));
    ASSERT_TRUE(WaitFor([&] { return stepOfWrite.load() >= 0; }));
    EXPECT_EQ(stepOfWrite.load(), stepsAtRest + 1);

    // While the read waits for its reply the manager rests, and the reply
    // wakes it: the job ends and the taker of answers is woken in turn.
    EXPECT_TRUE(WaitFor([&] { return manager.IsResting() && manager.GetJobQueue().GetCount() == 1; }));
    EXPECT_EQ(taker.wakes.load(), 0);
    port->Arrive(CAmpMsg(0, 0x4142, 99, 2));
    ASSERT_TRUE(WaitFor([&] { return manager.GetResponseList().GetCount() == 1; }));
    EXPECT_TRUE(WaitFor([&] { return taker.wakes.load() >= 1; }));
    EXPECT_TRUE(WaitFor([&] { return manager.IsResting() && manager.GetJobQueue().GetCount() == 0; }));
    manager.StopThread(1);
    manager.SetResponseTaker(nullptr);
    kvtest::SetClockOffset(0);
    const auto responses = TakeResponses(manager);
    ASSERT_EQ(responses.size(), 1u);
    EXPECT_EQ(responses[0].m_jobId, 7u);
    EXPECT_EQ(responses[0].m_value, 99);
}

// A job submitted while the port waits for an answer would only queue behind
// that request: it costs the resting cycle no wake-up, and the cycle the
// answer starts frames it (long before the next look for time-outs).
TEST_F(CommManagerRestTest, AJobSubmittedWhileAnAnswerIsUnderwayGoesWithThatAnswersCycle)
{
    std::vector<WORD> written;
    std::mutex writtenLock;
    port->SetResponder([&](const CAmpMsg& frame, TestCommPort&) {
        std::lock_guard<std::mutex> lock(writtenLock);
        if (frame.m_code >= 0x4142)
            written.push_back(frame.m_code);
    });
    auto writtenCount = [&] {
        std::lock_guard<std::mutex> lock(writtenLock);
        return written.size();
    };
    ASSERT_NE(manager.StartThread(THREAD_PRIORITY_NORMAL, 1), 0);
    kvtest::SetClockOffset(60000);  // no flush waits for the flush clock
    manager.SubmitJob(MakeJob(1, 0, 0x4142));
    ASSERT_TRUE(WaitFor([&] { return writtenCount() == 1 && manager.IsResting(); }));

    port->AwaitAnswer();
    const long wakes = manager.GetWakeCount();
    manager.SubmitJob(MakeJob(2, 0, 0x4143));
    EXPECT_EQ(manager.GetWakeCount(), wakes);
    port->Answer(CAmpMsg(0, 0x4142, 5, 2));
    EXPECT_TRUE(WaitFor([&] { return writtenCount() == 2; }, std::chrono::milliseconds(500)));

    const long wakesAfter = manager.GetWakeCount();
    manager.SubmitJob(MakeJob(3, 0, 0x4144));
    EXPECT_EQ(manager.GetWakeCount(), wakesAfter + 1) << "with no answer underway a job wakes the cycle";
    EXPECT_TRUE(WaitFor([&] { return writtenCount() == 3; }));
    manager.StopThread(1);
    kvtest::SetClockOffset(0);
    std::lock_guard<std::mutex> lock(writtenLock);
    EXPECT_EQ(written, (std::vector<WORD>{0x4142, 0x4143, 0x4144}));
}

// The distribution manager submits the next job as soon as the cycle wakes it
// with an answer, often before that cycle has decided how long to rest. While
// the port works on an answer the job waits for that answer's cycle, so the
// manager does not run a cycle of its own for it.
TEST_F(CommManagerRestTest, AJobSubmittedAsTheCycleEndsWaitsForTheAnswerUnderway)
{
    std::atomic<int> written{0};
    port->SetResponder([&](const CAmpMsg& frame, TestCommPort&) {
        if (frame.m_code >= 0x4142)
            ++written;
    });
    manager.afterStep = [&] { manager.SubmitJob(MakeJob(2, 0, 0x4143)); };
    ASSERT_NE(manager.StartThread(THREAD_PRIORITY_NORMAL, 1), 0);
    kvtest::SetClockOffset(60000);  // no flush waits for the flush clock
    manager.SubmitJob(MakeJob(1, 0, 0x4142));
    ASSERT_TRUE(WaitFor([&] { return written.load() == 1 && manager.IsResting(); }));

    port->AwaitAnswer();
    manager.afterStepArmed = true;
    manager.Wake();
    ASSERT_TRUE(WaitFor([&] { return !manager.afterStepArmed.load() && manager.IsResting(); }));
    const int steps = manager.steps.load();
    EXPECT_EQ(written.load(), 1) << "the job waits for the answer's cycle";

    kvtest::SetClockOffset(60010);  // nor for the pace of flushes
    port->Answer(CAmpMsg(0, 0x4142, 5, 2));
    EXPECT_TRUE(WaitFor([&] { return written.load() == 2; }));
    EXPECT_EQ(manager.steps.load(), steps + 1) << "the answer's cycle framed it";
    manager.StopThread(1);
    kvtest::SetClockOffset(0);
}
