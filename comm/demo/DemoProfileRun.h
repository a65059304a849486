// CDemoProfileRun: a demo drive running the profile in its current parameter
// table, step by step through a loop model: each step's control (current,
// torque, velocity or position) is followed until its trigger fires, then its
// action goes on to the next step or ends the run, as a drive does. Stepped
// once per simulator cycle, never by the wall clock.
#pragma once

#include <vector>

#include "comm/demo/DemoLoopModel.h"
#include "platform/core/WinTypes.h"

class CDemoProfileRun {
public:
    // One row of the table: the control value, the trigger value and the packed
    // word (action << 8 | trigger << 4 | control).
    struct Step {
        LONG controlValue = 0;
        LONG triggerValue = 0;
        DWORD packed = 0;
    };
    // What the drive measures after a cycle, and how the run stands.
    struct Motion {
        double current = 0;
        double velocity = 0;
        double position = 0;
    };
    enum Result { kRunning, kEnded, kEndedDisabled };

    // `countsPerVelocityUnit`: position counts a second at one velocity unit.
    explicit CDemoProfileRun(double countsPerVelocityUnit) : m_countsPerVelocityUnit(countsPerVelocityUnit) {}

    // The current the demo motor draws to change its velocity (in velocity
    // units) from `before` to `now` in one cycle, within the drive's limit.
    static double CurrentToAccelerate(double before, double now);
    // The motion after a cycle in which a position loop reached `position`, or
    // a velocity loop `velocity`: the other values follow from `before`.
    static Motion AfterPositionCycle(const Motion& before, double position, double countsPerVelocityUnit);
    static Motion AfterVelocityCycle(const Motion& before, double velocity, double countsPerVelocityUnit);

    // Starts at the first step from the motion the drive has now.
    void Start(const std::vector<Step>& steps, const Motion& now);
    void Stop() { m_running = false; }
    bool IsRunning() const { return m_running; }
    // One cycle: follows the step's control, then tests its trigger.
    Result Cycle();
    const Motion& Now() const { return m_now; }
    int CurrentStep() const { return m_step; }

private:
    void BeginStep();
    bool Triggered() const;
    static int Control(const Step& step) { return static_cast<int>(step.packed & 0xF); }
    static int Trigger(const Step& step) { return static_cast<int>((step.packed >> 4) & 0xF); }
    static int Action(const Step& step) { return static_cast<int>((step.packed >> 8) & 0xF); }

    double m_countsPerVelocityUnit;
    std::vector<Step> m_steps;
    int m_step = 0;
    int m_cycles = 0;
    bool m_running = false;
    Motion m_now;
    Motion m_atStepStart;
    CDemoLoopModel m_loop;
};
