#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "comm/demo/DemoDriveLoader.h"

namespace {

// A backup engine whose operations take a few pump rounds, or never start; or
// whose worker is done at once and waits only for the end to be reported.
class FakeRestorer : public CDemoBackupRestorer {
public:
    void SetMessageHelpId(int id) override { helpId = id; }
    int RestoreFromFile(int address, const char* name, const char* path, int quiet, const char* message) override
    {
        calls.push_back({address, name, path, quiet, message});
        pausesAtStart.push_back(pauses);
        if (neverStarts)
            return 1;
        if (startsOnPump) {
            startPending = true;
            return 1;
        }
        Begin();
        return 1;
    }
    int GetOperationStatus() override { return status; }
    int GetPauses() const override { return pauses; }
    void SetPauses(int on) override { pauses = on; }
    void EndFinishedOperation() override
    {
        if (status && workerDoneAtOnce) {
            status = 0;
            ++ended;
        }
    }
    long GetOperationsEnded() override { return ended; }
    void Begin()
    {
        status = 1;
        roundsLeft = workerDoneAtOnce ? 0 : 3;
    }
    void Pump()
    {
        ++pumps;
        if (startPending) {
            startPending = false;
            Begin();  // the worker's start is seen from the GUI thread's loop
            if (endsWithItsStart) {
                status = 0;
                ++ended;
            }
        } else if (status && --roundsLeft == 0) {
            status = 0;  // the periodic service ends the operation
            ++ended;
        }
    }

    struct Call {
        int address;
        CString name, path;
        int quiet;
        CString message;
    };
    std::vector<Call> calls;
    int helpId = -1;
    int status = 0;
    int roundsLeft = 0;
    int pumps = 0;
    int pauses = 1;
    std::vector<int> pausesAtStart;
    bool neverStarts = false;
    bool startsOnPump = false;
    bool startPending = false;
    int ended = 0;
    bool workerDoneAtOnce = false;
    bool endsWithItsStart = false;  // begins and is ended within one service round
};

}  // namespace

TEST(DemoDriveLoaderTest, RestoresEachDriveInTurnSkippingTheModule)
{
    FakeRestorer engine;
    const std::vector<DemoDriveRecord> drives = {{0, "Module"}, {1, "Kreln"}, {2, "Tavro"}};
    EXPECT_EQ(LoadDemoDrives(drives, &engine, "/opt/korvane", DemoPollingWait([&] { engine.Pump(); })), 1);
    ASSERT_EQ(engine.calls.size(), 2u);
    EXPECT_EQ(engine.helpId, 0);
    EXPECT_EQ(engine.calls[0].address, 1);
    EXPECT_EQ(engine.calls[0].name, "DEMO-Kreln");
    EXPECT_EQ(engine.calls[0].path, CString("/opt/korvane/Demo Library/") + kDemoBackupFileName);
    EXPECT_EQ(engine.calls[0].quiet, 1);
    EXPECT_EQ(engine.calls[0].message, "");
    EXPECT_EQ(engine.calls[1].message, "DEMO Communications active.");
    EXPECT_GE(engine.pumps, 6);
    EXPECT_EQ(engine.status, 0);
}

// The simulated drives have nothing to settle, and the end of a finished restore
// is not left waiting for the engine's next periodic service.
TEST(DemoDriveLoaderTest, RestoresRunWithoutTheStartPausesAndEndWhenTheWorkerIsDone)
{
    FakeRestorer engine;
    engine.workerDoneAtOnce = true;
    DemoLoadLimits limits;
    limits.finishMs = 2000;
    EXPECT_EQ(LoadDemoDrives({{1, "A"}, {2, "B"}}, &engine, "/x/", nullptr, limits), 1);
    EXPECT_EQ(engine.pausesAtStart, (std::vector<int>{0, 0}));
    EXPECT_EQ(engine.pauses, 1) << "put back for the user's own runs";
    EXPECT_EQ(engine.status, 0);
}

// On the GUI thread the caller's wait runs its message loop: the windows stay live
// while a restore starts as well as while it runs.
TEST(DemoDriveLoaderTest, EveryWaitIsTheCallersOwn)
{
    FakeRestorer engine;
    engine.startsOnPump = true;
    DemoLoadLimits limits;
    limits.startMs = 200;
    const DemoWaitUntil loop = [&](const std::function<bool()>& condition, DWORD) {
        for (int round = 0; round < 100 && !condition(); ++round)
            engine.Pump();
        return condition();
    };
    EXPECT_EQ(LoadDemoDrives({{1, "A"}, {2, "B"}}, &engine, "/x/", loop, limits), 1);
    EXPECT_EQ(engine.ended, 2);
}

// A restore that begins and is ended by the caller's service between two looks
// is not taken for one that never started: nothing waits out the start's limit.
TEST(DemoDriveLoaderTest, ARestoreBegunAndEndedBetweenTwoLooksIsNotWaitedFor)
{
    FakeRestorer engine;
    engine.startsOnPump = true;
    engine.endsWithItsStart = true;
    DemoLoadLimits limits;
    limits.startMs = 2000;
    EXPECT_EQ(LoadDemoDrives({{1, "A"}, {2, "B"}}, &engine, "/x/", DemoPollingWait([&] { engine.Pump(); }), limits), 1);
    EXPECT_EQ(engine.ended, 2);
    EXPECT_LE(engine.pumps, 4) << "the start was waited for until its limit";
}

TEST(DemoDriveLoaderTest, ARestoreThatNeverStartsIsSkippedInsteadOfWaitedForForever)
{
    FakeRestorer engine;
    engine.neverStarts = true;
    DemoLoadLimits limits;
    limits.startMs = 30;
    EXPECT_EQ(LoadDemoDrives({{1, "A"}, {2, "B"}}, &engine, "/x/", nullptr, limits), 1);
    EXPECT_EQ(engine.calls.size(), 2u);
}

TEST(DemoDriveLoaderTest, WithoutAnEngineTheDrivesKeepTheirDefaults)
{
    EXPECT_EQ(LoadDemoDrives({{1, "A"}}, nullptr, "/x/"), 1);
}
