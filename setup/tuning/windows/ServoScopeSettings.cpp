#include "setup/tuning/windows/ServoScopeSettings.h"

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
    if (driveModeFlags & kTuningPositionMode)
        return {{"Actual Position", "PSC", 0, 1.0}, {"Position Error", "SPE", 0, 1.0}};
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

}  // namespace

bool CServoScopeSettings::WriteIfMissing(const CString& path, const CString& generalSettings, int drive, int driveModeFlags)
{
    if (CFile::Exists(path))
        return true;
    CDIniFile settings;
    if (!generalSettings.IsEmpty() && CFile::Exists(generalSettings))
        settings.LoadFile(generalSettings);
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
    for (const Signal& signal : SignalsOfLoop(driveModeFlags)) {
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
    return settings.SaveFile(path) != FALSE;
}
