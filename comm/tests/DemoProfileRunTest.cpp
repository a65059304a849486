// The demo drive's profile run: each step's trigger ends it, and its action
// goes on or ends the run.
#include <gtest/gtest.h>

#include <algorithm>

#include "comm/demo/DemoProfileRun.h"

namespace {

// Packs control into bits 0 to 3, trigger into bits 4 to 7 and action from bit 8 up, so
// Packed(kVelocity, kTime, kStopHold) is 3 << 8 | 0 << 4 | 2 = 0x302.
DWORD Packed(int control, int trigger, int action)
{
    return static_cast<DWORD>(action << 8 | trigger << 4 | control);
}

enum { kVelocity = 2, kPosition = 3, kCurrent = 0 };
enum { kTime = 0, kTorque = 1, kVelocityReached = 3, kPositionAbs = 4, kPositionInc = 5, kDigitalInput = 6 };
enum { kStopDisable = 0, kStopHold = 3, kNext = 4 };

// Cycles until the run ends; -1 when it is still running after the limit.
int CyclesToEnd(CDemoProfileRun& run, CDemoProfileRun::Result& result, int limit = 2000)
{
    // Returns how many Cycle calls it took, counting the one that ended the run, and leaves that
    // call's outcome in result.
    for (int cycle = 1; cycle <= limit; ++cycle)
        if ((result = run.Cycle()) != CDemoProfileRun::kRunning)
            return cycle;
    return -1;
}

TEST(DemoProfileRunTest, EachTriggerEndsItsStep)
{
    const struct {
        const char* name;
        CDemoProfileRun::Step step;
        // At 20 ms a cycle, the 0.5 s time step must end on exactly cycle 25 (500 / 20).
        int lowest, highest;  // cycles of 20 ms
    } cases[] = {
        {"time 0.5 s", {500, 50, Packed(kVelocity, kTime, kStopHold)}, 25, 25},
        {"velocity reached", {1000, 800, Packed(kVelocity, kVelocityReached, kStopHold)}, 2, 25},
        {"position absolute", {5000, 2000, Packed(kPosition, kPositionAbs, kStopHold)}, 2, 25},
        {"position increment", {1000, 1500, Packed(kVelocity, kPositionInc, kStopHold)}, 2, 200},
        {"torque reached", {300, 200, Packed(kCurrent, kTorque, kStopHold)}, 2, 25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CDemoProfileRun run(10.0);
        run.Start({c.step}, {});
        CDemoProfileRun::Result result = CDemoProfileRun::kRunning;
        const int cycles = CyclesToEnd(run, result);
        EXPECT_GE(cycles, c.lowest);
        EXPECT_LE(cycles, c.highest);
        EXPECT_EQ(result, CDemoProfileRun::kEnded);
        EXPECT_FALSE(run.IsRunning());
    }
}

TEST(DemoProfileRunTest, StepsChainUntilAStopAndStopDisableSaysSo)
{
    CDemoProfileRun run(10.0);
    run.Start({{1000, 20, Packed(kVelocity, kTime, kNext)},
               {-1000, 20, Packed(kVelocity, kTime, kNext)},
               {0, 10, Packed(kVelocity, kTime, kStopDisable)},
               {5000, 10, Packed(kVelocity, kTime, kNext)}},
              {});
    CDemoProfileRun::Result result = CDemoProfileRun::kRunning;
    double furthest = 0;
    int cycles = 0;
    // Position is sampled only while the run reports kRunning, and the 1000-cycle guard keeps a
    // run that never ends from hanging the test.
    while ((result = run.Cycle()) == CDemoProfileRun::kRunning && ++cycles < 1000)
        furthest = std::max(furthest, run.Now().position);
    EXPECT_EQ(result, CDemoProfileRun::kEndedDisabled);
    // Index 2 is the stop-disable step, so the fourth step never runs.
    EXPECT_EQ(run.CurrentStep(), 2) << "the step after a stop is never reached";
    // The first step carries the position past 500, and the -1000 step brings it back below that
    // peak.
    EXPECT_GT(furthest, 500);
    EXPECT_LT(run.Now().position, furthest) << "the second step went back";

    // A trigger the demo cannot meet runs until the run is stopped.
    run.Start({{100, 1, Packed(kVelocity, kDigitalInput, kStopHold)}}, {});
    // Nothing meets a digital-input trigger, so the run is still going after 500 cycles; Stop
    // makes the very next Cycle report kEnded.
    EXPECT_EQ(CyclesToEnd(run, result, 500), -1);
    run.Stop();
    EXPECT_EQ(run.Cycle(), CDemoProfileRun::kEnded);
}

}  // namespace
