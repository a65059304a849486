/*
 * Generates a stepped test profile in engineering units: steps of the mode's target height above
 * the base, below it, or both in turn, each step held for Duration and followed by Dwell at the
 * base. Start copies the settings through Prepare and restarts the stopwatch, and later samples
 * take the elapsed time. The drive variants convert through the active mode.
 */
#include "setup/tuning/FunctionGeneratorProfileGen.h"

#include <cmath>

void CFunctionGeneratorProfileGen::Prepare(const TuningContext& context)
{
    const CTFGAbstractBaseMode& mode = m_modes.ActiveMode(context.driveModeFlags);
    const TuningStepSettings& settings = m_modes.m_settings;
    m_base = mode.m_base;
    m_amplitude = mode.m_target;
    m_duration = settings.Duration;
    m_dwell = settings.Dwell;
    m_direction = settings.Direction == 1 ? kForward : settings.Direction == -1 ? kReverse : kBidirectional;
    // TestMode 1 takes StepsPerTest steps, and any other mode gives -1.
    m_steps = settings.TestMode == 1 ? settings.StepsPerTest : -1;
    m_remaining = m_steps;
    m_period = m_duration + m_dwell;
    // A bidirectional period holds an up step and a down step.
    if (m_direction == kBidirectional)
        m_period *= 2;
}

void CFunctionGeneratorProfileGen::Start(const TuningContext& context)
{
    Prepare(context);
    m_stopwatch.Restart();
    m_running = true;
}

bool CFunctionGeneratorProfileGen::GetValue(double& value) { return ValueAt(m_stopwatch.GetElapsedSeconds(), value); }

bool CFunctionGeneratorProfileGen::ValueAt(double t, double& value)
{
    if (!(m_period > 0))
        return false;  // settings that give no period never step
    const double periods = std::trunc(t / m_period);
    // Caps k at the int maximum so the cast cannot overflow on long runs.
    const int k = periods < 2147483647.0 ? static_cast<int>(periods) : 2147483647;
    m_remaining = m_steps - k;
    if (IsSample() && k >= m_steps)
        return false;
    const double e = std::fmod(t, m_period);
    switch (m_direction) {
    case kForward:
        value = e < m_duration ? m_base + m_amplitude : m_base;
        break;
    case kReverse:
        value = e < m_duration ? m_base - m_amplitude : m_base;
        break;
    default:
        // With Duration 2 and Dwell 1 the period is 6. At t = 10, e = 4, which falls in [3, 5) and
        // gives the down step.
        if (e < m_duration)
            value = m_base + m_amplitude;
        else if (e < m_duration + m_dwell)
            value = m_base;
        else if (e < 2 * m_duration + m_dwell)
            value = m_base - m_amplitude;
        else
            value = m_base;
        break;
    }
    return true;
}

bool CFunctionGeneratorProfileGen::GetDriveValue(const TuningContext& context, int& value)
{
    double engineering = 0;
    if (!GetValue(engineering))
        return false;
    value = m_modes.ActiveMode(context.driveModeFlags).ToDriveValue(engineering, context);
    return true;
}

bool CFunctionGeneratorProfileGen::GetFirstDriveValue(const TuningContext& context, int& value)
{
    double engineering = 0;
    // Reads the value at t = 0 without the stopwatch, so Prepare alone is enough before calling
    // it.
    if (!ValueAt(0.0, engineering))
        return false;
    value = m_modes.ActiveMode(context.driveModeFlags).ToDriveValue(engineering, context);
    return true;
}

CString CFunctionGeneratorProfileGen::GetStartText() const
{
    if (m_running)
        return "Stop";
    return m_modes.m_settings.TestMode == 1 ? "Start (Sample)" : "Start (Continuous)";
}
