/*
 * Chooses the factory INI sections that list the analog and aux outputs' signals, reads one
 * section's numbered source texts into a string array, and picks the aux input's labels.
 * SectionsFor comes first, and the names it sets are the sections ReadList reads; an empty name
 * gives no list.
 */
#include "setup/io/AnalogSignalLists.h"

#include "platform/core/IniFile.h"

namespace {
constexpr const char* kFw3 = "Analog_Out_SIGNALS_FW3";
// Far beyond any drive's signal count: a damaged count must not fill a combo for minutes.
constexpr int kMaxSources = 1024;
}  // namespace

// The checks run in this order: channel 9, then above 15, then 13, then the rest. For example, ch
// 13 with param7 2 reads both lists from the FW3 section but greys the aux output, while ch 5 with
// param7 0 gets an output list and no aux list.
AnalogListSections CAnalogSignalLists::SectionsFor(int ch, int param7)
{
    AnalogListSections sections;
    if (ch == 9) {
        sections.output = "Analog_Out_SIGNALS_TWO_PH";
    } else if (ch > 15) {
        sections.output = sections.aux = "Analog_Out_SIGNALS_Kreln";
    } else if (ch == 13) {
        sections.output = sections.aux = kFw3;
        sections.disableAuxOutput = param7 != 1;
    } else {
        sections.output = kFw3;
        if (param7 == 1)
            sections.aux = kFw3;
    }
    return sections;
}

void CAnalogSignalLists::ReadList(const char* factoryIni, const char* section, CStringArray& entries)
{
    ReadList(*ReadIniText(factoryIni), section, entries);
}

void CAnalogSignalLists::ReadList(const CIniText& factoryIni, const char* section, CStringArray& entries)
{
    entries.RemoveAll();
    // A negative count gives 0, and a count above kMaxSources is clamped to it.
    int count = static_cast<int>(factoryIni.GetInt("AO_SIGNAL_COUNT", section, 0));
    if (count < 0)
        count = 0;
    if (count > kMaxSources)
        count = kMaxSources;
    // The loop runs from 0 through count inclusive, so a count of 3 gives four entries and the
    // combo index matches the source number.
    for (int i = 0; i <= count; ++i) {
        CString key;
        key.Format("Source %d", i);
        char text[80] = {};
        // The key is also the default text, so a missing "Source 4" shows as "Source 4".
        factoryIni.GetString(section, key, key, text, sizeof text);
        entries.Add(CString(text));
    }
}

AuxInputLabels CAnalogSignalLists::AuxLabels(int ch, double param10)
{
    // The tach labels are used only when ch is above 15 and param10 is nonzero.
    if (ch > 15 && param10 != 0)
        return {"Tach Scale:", "volt/krpm", "Tach Offset:"};
    return {"Signal Gain:", "amps/volt", "Signal Offset:"};
}
