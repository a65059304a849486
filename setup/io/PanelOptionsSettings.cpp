/*
 * Loads, checks and saves the control panel's Min, Max and Step limits for the velocity, current
 * and position entries in one section of the user settings INI. Load reads each option and puts a
 * mode back to its defaults when Max is not above Min. Validate takes the typed text of each
 * option through the caller's TextOf and stops at the first failure with a message naming the
 * field. SaveOption writes a changed number and then updates the option in memory, so a later Load
 * reads back what was saved.
 */
#include "setup/io/PanelOptionsSettings.h"

#include <cmath>
#include <cstdlib>

#include "foundation/TextHelpers.h"
#include "platform/core/IniFile.h"
#include "platform/core/TypedNumber.h"
#include "setup/io/PanelOptionsModeList.h"

const char* const CPanelOptionsSettings::kSection = "CONTROL PANEL OPTIONS";

namespace {

// The bounds are moved half a unit of the last shown digit inward. For example, 2 digits with a
// range of 0 to 100 give half = 0.005, so the values formatted are 0.005 and 99.995.
CString RangeMessage(int entry, int which, const CPanelOption& option)
{
    const double half = 0.5 * std::pow(10.0, -option.m_digits);
    CString message;
    message.Format("%s %s option must be within the range %s to %s.", CPanelOptionsModeList::ModeName(entry),
                   CPanelOptionsModeList::OptionName(which),
                   static_cast<const char*>(FormatDouble(option.m_lowest + half, option.m_digits)),
                   static_cast<const char*>(FormatDouble(option.m_highest - half, option.m_digits)));
    return message;
}

CString NotANumberMessage(int entry, int which, const CString& text)
{
    return NotANumberText(CPanelOptionsSettings::FieldName(entry, which), text, "nothing was kept");
}

// The first failed check sets the message, and an empty message means the mode passes. For
// example, min -10, max 10 and step 25 fail the step check because 20 <= 25. Min 5 with max 10
// fails the zero check because 50 > 0, while a min of 0 passes since the product is 0.
CString OrderMessage(int entry, double min, double max, double step)
{
    CString message;
    const char* name = CPanelOptionsModeList::ModeName(entry);
    if (min >= max)
        message.Format("%s Min option must be less than the Max option.", name);
    else if (max - min <= step)
        message.Format("%s Step option must be less than difference between Min and Max.", name);
    else if (min * max > 0)
        message.Format("%s Min/Max must include zero within the range.", name);
    return message;
}

}  // namespace

void CPanelOptionsSettings::LoadOption(CPanelOption& option, const char* iniPath)
{
    char fallback[64];
    // The fallback is the current value printed with two decimals and padded to 8 characters, so a
    // missing key keeps the value only to two decimals; atof ignores the trailing spaces.
    std::snprintf(fallback, sizeof fallback, "%-8.2lf", option.m_value);
    char buffer[80] = {};
    // If the text has no leading number, atof reads it as 0.
    GetPrivateProfileString(kSection, CPanelOptionsModeList::KeyName(option.m_keyNumber), fallback, buffer,
                            sizeof buffer, iniPath);
    // The settings file's own text, not a typed one: read by its leading number, as it always was.
    option.m_value = std::atof(buffer);
}

void CPanelOptionsSettings::Load(CPanelOptionsModeList& modes, const char* iniPath)
{
    // The defaults are built fresh each time, so that a mode with a bad range can be reset.
    CPanelOptionsModeList defaults;
    defaults.BuildDefaults();
    for (int entry = kPanelVelocity; entry <= kPanelPosition; ++entry) {
        CPanelOptionsMode* mode = modes.GetMode(entry);
        for (int which = kPanelMin; which <= kPanelStep; ++which)
            LoadOption(mode->Option(which), iniPath);
        // Limits that hold no range would divide the bar by zero: that mode keeps its defaults.
        if (!(mode->Max() > mode->Min()))
            for (int which = kPanelMin; which <= kPanelStep; ++which)
                mode->Option(which).m_value = defaults.GetMode(entry)->Option(which).m_value;
    }
}

int CPanelOptionsSettings::Validate(const CPanelOptionsModeList& modes, const TextOf& textOf, CString& message)
{
    for (int entry = kPanelVelocity; entry <= kPanelPosition; ++entry) {
        const CPanelOptionsMode* mode = modes.GetMode(entry);
        // values is indexed by the option kind and is filled before the order check uses all
        // three.
        double values[3] = {};
        for (int which = kPanelMin; which <= kPanelStep; ++which) {
            const CPanelOption& option = mode->Option(which);
            const CString text = textOf(option);
            if (!ReadTypedNumber(text, values[which])) {
                message = NotANumberMessage(entry, which, text);
                return 0;
            }
            // The condition is written negated, so a NaN fails the range check too.
            if (!(values[which] >= option.m_lowest && values[which] <= option.m_highest)) {
                message = RangeMessage(entry, which, option);
                return 0;
            }
        }
        // The order check runs only once all three values of the mode are numbers within range.
        message = OrderMessage(entry, values[kPanelMin], values[kPanelMax], values[kPanelStep]);
        if (!message.IsEmpty())
            return 0;
    }
    return 1;
}

int CPanelOptionsSettings::SaveOption(CPanelOption& option, const char* text, const char* iniPath)
{
    double value = 0;
    // Nothing is written when the text is not a number or its value equals the stored one exactly.
    if (!ReadTypedNumber(text, value) || value == option.m_value)
        return 0;
    // The file is read back without group commas: they are left out, the rest stays as typed.
    CString kept(text);
    // For example, "1,250.5" is written as "1250.5", because Load's atof would stop at the comma
    // and read 1.
    kept.Remove(',');
    WritePrivateProfileString(kSection, CPanelOptionsModeList::KeyName(option.m_keyNumber), kept, iniPath);
    option.m_value = value;
    return 1;
}

CString CPanelOptionsSettings::FieldName(int entry, int which)
{
    CString name;
    name.Format("%s %s", CPanelOptionsModeList::ModeName(entry), CPanelOptionsModeList::OptionName(which));
    return name;
}

// The value is shown rounded to the option's m_digits.
CString CPanelOptionsSettings::ShowText(const CPanelOption& option) { return FormatDouble(option.m_value, option.m_digits); }
