/*
 * Simulates a drive running its parameter-table profile, one 20 ms cycle at a time. Each cycle
 * feeds the step's command through a CDemoLoopModel and derives the rest of the motion from the
 * loop's output. It then tests the step's trigger against the motion and against the motion saved
 * when the step began. BeginStep runs from Start and on each step change: it resets the cycle
 * count and holds the loop at the measured value before commanding the step's value.
 */
#include "comm/demo/DemoProfileRun.h"

#include <algorithm>
#include <cmath>

namespace {
enum Control { kCurrent = 0, kTorque = 1, kVelocity = 2, kPosition = 3 };
enum Trigger { kTime = 0, kTorqueReached = 1, kTorqueSensor = 2, kVelocityReached = 3, kPositionAbs = 4,
               kPositionInc = 5, kDigitalInput = 6 };
enum Action { kStopDisable = 0, kNextStep = 4 };
constexpr double kSeconds = CDemoLoopModel::kCycleSeconds;
// Current drawn per velocity unit of acceleration a second, and the motor's
// response to a current: a light load with some friction.
constexpr double kCurrentPerAcceleration = 0.05;
constexpr double kCurrentLimit = 4000;
constexpr double kAccelerationPerCurrent = 2.0;
constexpr double kFrictionPerSecond = 0.5;

// A value reached from where it started, whichever side that was.
bool Reached(double value, double start, double target)
{
    // Equal start and target count as rising. From start 0 to target -100, the value must fall to
    // -100 or below.
    return start <= target ? value >= target : value <= target;
}
}  // namespace

double CDemoProfileRun::CurrentToAccelerate(double before, double now)
{
    // Example: velocity 0 to 10 in one 0.02 s cycle gives 10 / 0.02 x 0.05 = 25, clamped to plus
    // or minus 4000.
    return std::clamp((now - before) / kSeconds * kCurrentPerAcceleration, -kCurrentLimit, kCurrentLimit);
}

CDemoProfileRun::Motion CDemoProfileRun::AfterPositionCycle(const Motion& before, double position,
                                                            double countsPerVelocityUnit)
{
    Motion now;
    now.position = position;
    // With 100 counts per velocity unit, moving 20 counts in a cycle gives 20 / 0.02 / 100 = 10
    // velocity units.
    now.velocity = (position - before.position) / kSeconds / countsPerVelocityUnit;
    now.current = CurrentToAccelerate(before.velocity, now.velocity);
    return now;
}

CDemoProfileRun::Motion CDemoProfileRun::AfterVelocityCycle(const Motion& before, double velocity,
                                                            double countsPerVelocityUnit)
{
    Motion now;
    now.velocity = velocity;
    now.position = before.position + velocity * countsPerVelocityUnit * kSeconds;
    now.current = CurrentToAccelerate(before.velocity, velocity);
    return now;
}

void CDemoProfileRun::Start(const std::vector<Step>& steps, const Motion& now)
{
    m_steps = steps;
    m_now = now;
    m_step = 0;
    m_running = !m_steps.empty();
    if (m_running)
        BeginStep();
}

void CDemoProfileRun::BeginStep()
{
    const Step& step = m_steps[static_cast<size_t>(m_step)];
    m_cycles = 0;
    m_atStepStart = m_now;
    const int control = Control(step);
    // Holding at the measured value makes the new command a step from where the motion is now.
    // Current and torque both hold at the current.
    m_loop.Hold(control == kPosition ? m_now.position : control == kVelocity ? m_now.velocity : m_now.current);
    m_loop.Command(static_cast<double>(step.controlValue));
}

CDemoProfileRun::Result CDemoProfileRun::Cycle()
{
    if (!m_running)
        return kEnded;
    const Step& step = m_steps[static_cast<size_t>(m_step)];
    const Motion before = m_now;
    switch (Control(step)) {
    case kPosition: m_now = AfterPositionCycle(before, m_loop.Step(), m_countsPerVelocityUnit); break;
    case kVelocity: m_now = AfterVelocityCycle(before, m_loop.Step(), m_countsPerVelocityUnit); break;
    default:  // current or torque
        // The loop output is the current. Velocity gains 2 per unit of current a second, less 0.5
        // of itself: current 100 from rest adds 200 x 0.02 = 4 in a cycle.
        m_now.current = m_loop.Step();
        m_now.velocity += (m_now.current * kAccelerationPerCurrent - m_now.velocity * kFrictionPerSecond) * kSeconds;
        m_now.position += m_now.velocity * m_countsPerVelocityUnit * kSeconds;
        break;
    }
    ++m_cycles;
    if (!Triggered())
        return kRunning;
    const int action = Action(step);
    // On the last step, kNextStep ends the run with kEnded. Any action other than kStopDisable
    // ends it the same way.
    if (action == kNextStep && m_step + 1 < static_cast<int>(m_steps.size())) {
        ++m_step;
        BeginStep();
        return kRunning;
    }
    m_running = false;
    return action == kStopDisable ? kEndedDisabled : kEnded;
}

bool CDemoProfileRun::Triggered() const
{
    const Step& step = m_steps[static_cast<size_t>(m_step)];
    const double target = static_cast<double>(step.triggerValue);
    switch (Trigger(step)) {
    // The trigger value is in hundredths of a second: 150 means 1.5 s, reached on cycle 75. The
    // small epsilon keeps rounding of 75 x 0.02 from needing a 76th cycle.
    case kTime: return m_cycles * kSeconds >= target * 0.01 - 1e-9;
    case kTorqueReached:
    case kTorqueSensor: return Reached(m_now.current, m_atStepStart.current, target);
    case kVelocityReached: return Reached(m_now.velocity, m_atStepStart.velocity, target);
    case kPositionAbs: return Reached(m_now.position, m_atStepStart.position, target);
    case kPositionInc: return std::fabs(m_now.position - m_atStepStart.position) >= std::fabs(target);
    default: return false;  // the demo drive has no digital inputs to wait for
    }
}
