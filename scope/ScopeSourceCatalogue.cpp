/*
 * Builds one drive's list of scope signals from the factory settings file. A connected drive's
 * type comes from its conversion parameter; a drive that is not connected uses the demo type. The
 * type picks the section "IS_CS <type>", whose count and "Scope n" keys name the signals. Each
 * name then looks up its command, units code and update period in sections of their own.
 */
#include "ScopeSourceCatalogue.h"

#include <algorithm>
#include <cstdlib>

#include "ScopeDriveServices.h"
#include "platform/core/IniFile.h"

namespace {
constexpr int kDemoType = 21;  // the catalogue of a drive that is not connected
// Far more than any drive offers: a hand-edited count cannot make the list endless.
constexpr int kMaxSources = 256;

CString ReadText(const char* section, const char* key, const char* defaultValue, const CString& file)
{
    // Longer texts come back cut to 79 characters by the buffer.
    char text[80] = "";
    GetPrivateProfileString(section, key, defaultValue, text, sizeof text, file);
    return text;
}
}  // namespace

int BuildDriveScopeSourceList(CScopeSourceQueryDataList& list, int address, CScopeDriveServices& services)
{
    list.RemoveAll();
    int type = kDemoType;
    if (services.IsDriveConnected(address)) {
        if (!services.HasConversionParameter(address, kScopeTypeParameter))
            return 0;
        double value = 0.0;
        if (!services.GetConversionParameter(address, kScopeTypeParameter, value))
            return kScopeTypeNotKnownYet;
        // The parameter arrives as a double; its fraction is dropped.
        type = static_cast<int>(value);
    }
    CString section;
    section.Format("IS_CS %d", type);
    const CString file = services.GetFactorySettingsPath();
    // A missing count gives an empty list that still returns 1; a hand-edited count of 1000 is
    // read as 256.
    const int count = std::min(static_cast<int>(GetPrivateProfileInt("CS SCOPECOUNT", section, 0, file)), kMaxSources);
    for (int i = 1; i <= count; ++i) {
        CString key;
        key.Format("Scope %d", i);
        // A missing name falls back to its key, e.g. "Scope 3", and a missing command or units
        // code falls back to the name, which atoi reads as 0 unless it starts with digits.
        const CString name = ReadText(section, key, key, file);
        CString command = ReadText("AMP SCOPECOMMAND", name, name, file);
        const int units = std::atoi(ReadText("AMP UNITSCODE", name, name, file));
        const int updateMs = std::atoi(ReadText("AMP UPDATEMS", name, "2", file));
        // The prefix is dropped, so "CMD_SPEED" is stored as "SPEED".
        if (command.Left(4) == "CMD_")
            command = command.Mid(4);
        list.AddTail(CScopeSourceQueryDataItem(name, command, units, updateMs));
    }
    return 1;
}
