#include "setup/tuning/windows/ServoScopeSettings.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/File.h"
#include "scope/DIniFile.h"
#include "scope/ScopeSourceData.h"
#include "scope/ScopeSourceDataList.h"
#include "scope/ScopeTraceDataArray.h"
#include "setup/tuning/TuningSettings.h"

namespace {

struct Signal {
    const char* name;     // as the drive's scope catalogue names it
    const char* command;  // the drive mnemonic read
    signed char units;
    double scale;
};

// What a step shows: the loop's command beside what the axis did.
std::vector<Signal> SignalsOfLoop(int driveModeFlags)
{
    // The step writes the position command; the following position is the axis's answer.
    if (driveModeFlags & kTuningPositionMode)
        return {{"Position Command", "PSC", 0, 1.0}, {"Following Position", "PSF", 0, 1.0}};
    if (driveModeFlags & kTuningVelocityMode)
        return {{"Commanded Velocity", "SVS", 2, 1.0}, {"Actual Velocity", "SVC", 2, 1.0}};
    return {{"Commanded Current", "SIA", 1, 2000.0}, {"Actual Current", "SIC", 1, 2000.0}};
}

// The general file's own signals are another drive's: only its look is kept.
void DropSignals(CDIniFile& settings)
{
    const CStringList keys = settings.GetKeyOrder();
    for (POSITION pos = keys.GetHeadPosition(); pos;) {
        const CString& key = keys.GetNext(pos);
        if (key.Find("Scope.Source") == 0 || key.Find("Scope.Trace") == 0 || key == "Scope.LastSourceID")
            settings.RemoveKey(key);
    }
}

// The step from its low to its high value with half its height above and below:
// a loop being tuned can overshoot by a third and more, and undershoot on return.
void SetStepScale(CDIniFile& settings, double low, double high, double scale)
{
    double a = low * scale;
    double b = high * scale;
    if (a > b)
        std::swap(a, b);
    const double margin = b > a ? (b - a) * 0.5 : std::max(1.0, std::fabs(a) * 0.5);
    settings.SetDouble("Scope.ScaleMinY", a - margin);
    settings.SetDouble("Scope.ScaleMaxY", b + margin);
}

// A new file: the general look with the loop's signals in place of its own.
void SetLoopSignals(CDIniFile& settings, int drive, const std::vector<Signal>& signals)
{
    // Each line keeps the general look's colour and width, each its own; only what it shows is the step's.
    CScopeTraceDataArray traces;
    traces.Load(settings);
    for (int i = 0; i < traces.GetSize(); ++i) {
        traces[i].Enabled = 0;
        traces[i].XSourceID = traces[i].YSourceID = -1;
    }
    DropSignals(settings);
    CScopeSourceDataList sources;
    int trace = 0;
    for (const Signal& signal : signals) {
        CScopeSourceData* source = sources.AddNew();
        source->AmpAddr = drive;
        source->QvxSourceIndex = source->SourceID;
        source->Command = CString("CMD_") + signal.command;
        source->Description = signal.name;
        source->DisplayName = signal.name;
        source->UnitsCode = signal.units;
        source->Scale = signal.scale;
        source->Enabled = 1;
        source->MinUpdateMs = 2;
        traces[trace].Enabled = 1;
        traces[trace].YSourceID = source->SourceID;
        ++trace;
    }
    traces.Save(settings);
    sources.Save(settings);
}

}  // namespace

double CServoScopeSettings::SweepSeconds(const TuningStepSettings& test)
{
    const double period = (test.Duration + test.Dwell) * (test.Direction == 0 ? 2 : 1);
    return test.TestMode == 1 ? period * (std::max(1, test.StepsPerTest) + 1) : period;
}

bool CServoScopeSettings::WriteForStep(const CString& path, const CString& generalSettings, int drive,
                                       int driveModeFlags, double stepLow, double stepHigh,
                                       const TuningStepSettings& test)
{
    const std::vector<Signal> signals = SignalsOfLoop(driveModeFlags);
    CDIniFile settings;
    if (CFile::Exists(path)) {
        if (!settings.LoadFile(path))
            return false;  // a file that cannot be read is not overwritten
    } else {
        if (!generalSettings.IsEmpty() && CFile::Exists(generalSettings))
            settings.LoadFile(generalSettings);
        SetLoopSignals(settings, drive, signals);
    }
    SetStepScale(settings, stepLow, stepHigh, signals.front().scale);
    const double seconds = SweepSeconds(test);
    if (seconds > 0)
        settings.SetDouble("Scope.SweepRange", seconds);
    return settings.SaveFile(path) != FALSE;
}
