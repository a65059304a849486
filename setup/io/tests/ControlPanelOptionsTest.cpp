/*
 * Tests the control panel options and the helpers beside them. Limits are loaded from the settings
 * file, typed dialog texts are validated, and only changed options are saved. The tests cover
 * scaling between drive and engineering units, the bar's stepping, click and marker arithmetic,
 * control-signal box rules, and the choice and reading of analog signal lists. Each fixture test
 * starts with a fresh temporary home directory and default modes.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "setup/io/AnalogSignalLists.h"
#include "setup/io/ControlSignalRules.h"
#include "setup/io/PanelBarMath.h"
#include "setup/io/PanelOptionsModeList.h"
#include "setup/io/PanelOptionsSettings.h"
#include "setup/io/PanelScaling.h"
#include "testing/TempDir.h"

namespace {

class PanelOptionsTest : public ::testing::Test {
protected:
    // Default modes are rebuilt before each test, so a test's loads and edits never carry over.
    void SetUp() override { m_modes.BuildDefaults(); }
    // The path need not exist; loading from a missing file keeps the defaults.
    std::string Ini() const { return m_home.File("kvsettings.ini"); }
    // The dialog's texts: each option's shown value unless typed over.
    CPanelOptionsSettings::TextOf Texts(std::map<int, std::string> typed) const
    {
        // The lambda captures the map by value, so the returned function outlives the argument;
        // the map's keys are option key numbers.
        return [typed](const CPanelOption& option) {
            const auto found = typed.find(option.m_keyNumber);
            return found != typed.end() ? CString(found->second.c_str()) : CPanelOptionsSettings::ShowText(option);
        };
    }

    TempDir m_home;
    CPanelOptionsModeList m_modes;
};

// Text that is not a number loads as 0, while a readable key in the same section still applies.
// Mode 12 is out of range and throws, but slot 0 exists and holds no mode.
TEST_F(PanelOptionsTest, NoSectionKeepsTheDefaultsAndTextGivesZero)
{
    CPanelOptionsSettings::Load(m_modes, Ini().c_str());
    EXPECT_EQ(m_modes.GetMode(kPanelVelocity)->Max(), 2000.0);
    EXPECT_EQ(m_modes.GetMode(kPanelCurrent)->Min(), -2.0);
    EXPECT_EQ(m_modes.GetMode(kPanelPosition)->Step(), 250.0);
    EXPECT_EQ(m_modes.GetMode(kPanelPosition)->Option(kPanelMin).EditId(), 1571);

    m_home.Write("kvsettings.ini", "[CONTROL PANEL OPTIONS]\r\nVelocityStep=abc\r\nMaximumCurrent=3.5\r\n");
    CPanelOptionsSettings::Load(m_modes, Ini().c_str());
    EXPECT_EQ(m_modes.GetMode(kPanelVelocity)->Step(), 0.0);
    EXPECT_EQ(m_modes.GetMode(kPanelCurrent)->Max(), 3.5);
    EXPECT_THROW(m_modes.GetMode(12), std::out_of_range);
    EXPECT_EQ(m_modes.GetMode(0), nullptr);
}

// Unreadable velocity limits leave the velocity mode at its -2000 to 2000 defaults rather than 0
// to 0; other modes' keys still load.
TEST_F(PanelOptionsTest, LimitsWithoutARangeGiveThatModeItsDefaults)
{
    m_home.Write("kvsettings.ini",
                 "[CONTROL PANEL OPTIONS]\r\nMinimumVelocity=abc\r\nMaximumVelocity=abc\r\nMaximumCurrent=5\r\n");
    CPanelOptionsSettings::Load(m_modes, Ini().c_str());
    EXPECT_EQ(m_modes.GetMode(kPanelVelocity)->Min(), -2000.0);
    EXPECT_EQ(m_modes.GetMode(kPanelVelocity)->Max(), 2000.0);
    EXPECT_EQ(m_modes.GetMode(kPanelCurrent)->Max(), 5.0);
}

// An empty message means the case must pass. Examples: a step of 4000 fails because it is not less
// than 2000 - (-2000); "2,000" reads as grouped digits, but "1,5" and "25O" (a letter O) are
// refused.
TEST_F(PanelOptionsTest, Validation)
{
    // Keys: 9 MinimumVelocity, 8 MaximumVelocity, 10 VelocityStep, 13 PositionStep.
    const struct {
        std::map<int, std::string> typed;
        const char* message;
    } cases[] = {
        {{}, ""},
        {{{9, "0"}, {8, "2000"}}, ""},
        {{{9, "10"}, {8, "2000"}}, "Velocity Min/Max must include zero within the range."},
        {{{9, "100"}, {8, "100"}}, "Velocity Min option must be less than the Max option."},
        {{{10, "4000"}}, "Velocity Step option must be less than difference between Min and Max."},
        {{{13, "0"}}, "Position Step option must be within the range 2 to 32766."},
        {{{13, "40000"}}, "Position Step option must be within the range 2 to 32766."},
        {{{11, "3000000000"}}, "Position Max option must be within the range -2147483646 to 2147483646."},
        {{{6, "-1"}, {5, "-0.5"}, {7, "0.1"}}, "Current Min/Max must include zero within the range."},
        {{{8, "2,000"}, {10, "1,000"}}, ""},
        {{{9, "abc"}, {8, "abc"}}, "\"Velocity Min\" takes a number; \"abc\" is not one, and nothing was kept."},
        {{{10, "1,5"}}, "\"Velocity Step\" takes a number; \"1,5\" is not one, and nothing was kept."},
        {{{13, "25O"}}, "\"Position Step\" takes a number; \"25O\" is not one, and nothing was kept."},
    };
    for (const auto& c : cases) {
        CString message;
        // Validate must succeed exactly when the expected message is empty, and the message is
        // compared verbatim.
        EXPECT_EQ(CPanelOptionsSettings::Validate(m_modes, Texts(c.typed), message), *c.message == 0);
        EXPECT_EQ(std::string(message), c.message);
    }
}

TEST_F(PanelOptionsTest, OnlyChangedKeysAreWrittenAsTyped)
{
    CPanelOption& step = m_modes.GetMode(kPanelVelocity)->Option(kPanelStep);
    CPanelOption& max = m_modes.GetMode(kPanelVelocity)->Option(kPanelMax);
    // "2000.00" parses to the velocity mode's current maximum, so nothing is written and 0 is
    // returned.
    EXPECT_EQ(CPanelOptionsSettings::SaveOption(max, "2000.00", Ini().c_str()), 0);
    // A changed value returns 1, updates m_value, and is written as typed, leading space included.
    EXPECT_EQ(CPanelOptionsSettings::SaveOption(step, " 150", Ini().c_str()), 1);
    EXPECT_EQ(step.m_value, 150.0);
    const std::string text = m_home.Read("kvsettings.ini");
    EXPECT_NE(text.find("[CONTROL PANEL OPTIONS]"), std::string::npos) << text;
    EXPECT_NE(text.find("VelocityStep= 150"), std::string::npos) << text;
    EXPECT_EQ(text.find("MaximumVelocity"), std::string::npos) << text;

    // Group commas are typed text only: the file holds the number its own reader gives back.
    EXPECT_EQ(CPanelOptionsSettings::SaveOption(max, "3,000", Ini().c_str()), 1);
    // "1,5" is not a grouped number, so it is refused with 0 and the file keeps 150.
    EXPECT_EQ(CPanelOptionsSettings::SaveOption(step, "1,5", Ini().c_str()), 0);
    CPanelOptionsModeList loaded;
    loaded.BuildDefaults();
    CPanelOptionsSettings::Load(loaded, Ini().c_str());
    EXPECT_EQ(loaded.GetMode(kPanelVelocity)->Max(), 3000.0);
    EXPECT_EQ(loaded.GetMode(kPanelVelocity)->Step(), 150.0);
}

// Fixed gains for every case; a case then changes only the mode value, cs or one gain.
CPanelScaling Scaling(int modeValue)
{
    CPanelScaling s;
    s.m_modeValue = modeValue;
    s.m_cs = 5;
    s.m_velInduction = 0.5;
    s.m_currentGain = 0.001;
    s.m_velGain = 0.25;
    s.m_tachGain = 2.0;
    s.m_etf = 1;
    return s;
}

// The engineering values match the reading times the mode's gain. Examples: velocity 4 × 0.25 = 1,
// tach 4 × 2 = 8, current 1000 × 0.001 = 1. Commands go back by division and round to the nearest
// unit: 1.9 / 0.25 = 7.6 gives 8, 9 / 2 = 4.5 gives 5. Results past the range saturate: current 50
// / 0.001 = 50000 gives 32767, position 3e9 gives the LONG maximum. A zero gain gives 0 both ways.
TEST(PanelScaling, Conversions)
{
    CPanelScaling position = Scaling(4 | 2);
    CPanelScaling velocity = Scaling(2);
    CPanelScaling current = Scaling(0);
    CPanelScaling induction = Scaling(2);
    induction.m_cs = 1;
    CPanelScaling tach = Scaling(2);
    tach.m_cs = 16;
    CPanelScaling tiny = Scaling(2);
    tiny.m_velGain = 1e-300;
    CPanelScaling none = Scaling(0);
    none.m_currentGain = 0;

    const struct {
        const char* name;
        const CPanelScaling& scaling;
        double reading;
        double engineering;
        double command;
        LONG drive;
    } cases[] = {
        {"position", position, 123, 123, 3000000000.0, 2147483647},
        {"velocity", velocity, 4, 1, 1.9, 8},  // the nearest unit, as every mode rounds
        {"velocity negative", velocity, -4, -1, -1.9, -8},
        {"tach", tach, 4, 8, 9, 5},
        {"current", current, 1000, 1.0, 2.0005, 2001},
        {"current saturates", current, 0, 0, 50.0, 32767},
        {"induction", induction, 10, 5, -1e9, -32768},
        {"tiny factor", tiny, 0, 0, 1000.0, 2147483647},
        {"zero gain", none, 7, 0, 1.0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(c.scaling.EngineeringFromDrive(c.reading), c.engineering) << c.name;
        EXPECT_EQ(c.scaling.DriveFromEngineering(c.command), c.drive) << c.name;
    }
    // Registers 3 and 35 are clamped to ±32767, while 16995 passes 40000 through.
    EXPECT_EQ(PanelRegisterValue(3, 40000), 32767);
    EXPECT_EQ(PanelRegisterValue(35, -40000), -32767);
    EXPECT_EQ(PanelRegisterValue(16995, 40000), 40000);
    EXPECT_DOUBLE_EQ(position.FineIncrement(), 1.0);
    EXPECT_DOUBLE_EQ(velocity.FineIncrement(), 0.251);
    EXPECT_DOUBLE_EQ(current.FineIncrement(), 0.0011);
    // The mode value maps to its mode entry: 6 to position, 2 to velocity, 1 to current.
    EXPECT_EQ(CPanelScaling::EntryOf(CPanelScaling::ModeOf(6)), kPanelPosition);
    EXPECT_EQ(CPanelScaling::EntryOf(CPanelScaling::ModeOf(2)), kPanelVelocity);
    EXPECT_EQ(CPanelScaling::EntryOf(CPanelScaling::ModeOf(1)), kPanelCurrent);
}

TEST(PanelBarMath, StepsClicksAndMarker)
{
    CPanelOptionsModeList modes;
    modes.BuildDefaults();
    const CPanelOptionsMode& velocity = *modes.GetMode(kPanelVelocity);
    // Stepping never leaves the velocity limits of -2000 to 2000, in either direction.
    EXPECT_EQ(CPanelBarMath::Stepped(velocity, 1950, velocity.Step(), 1), 2000.0);
    EXPECT_EQ(CPanelBarMath::Stepped(velocity, 2000, velocity.Step(), 1), 2000.0);
    EXPECT_EQ(CPanelBarMath::Stepped(velocity, -1950, velocity.Step(), 0), -2000.0);

    CPanelScaling scaling = Scaling(2);
    scaling.m_velGain = 1.0;
    // The bar spans 0 to 200 pixels over -2000 to 2000. Pixel 150 gives -2000 + 0.75 × 4000 =
    // 1000. With a gain of 3 the target lands on a whole drive unit, 333 × 3 = 999.
    EXPECT_DOUBLE_EQ(CPanelBarMath::ClickTarget(velocity, scaling, 100, 0, 200), 0.0);
    EXPECT_DOUBLE_EQ(CPanelBarMath::ClickTarget(velocity, scaling, 0, 0, 200), -2000.0);
    EXPECT_DOUBLE_EQ(CPanelBarMath::ClickTarget(velocity, scaling, 150, 0, 200), 1000.0);
    scaling.m_velGain = 3.0;
    EXPECT_DOUBLE_EQ(CPanelBarMath::ClickTarget(velocity, scaling, 150, 0, 200), 999.0);
    const CPanelOptionsMode& position = *modes.GetMode(kPanelPosition);
    EXPECT_DOUBLE_EQ(CPanelBarMath::ClickTarget(position, Scaling(4), 133, 0, 200), 2640.0);

    // The marker sits two pixels inside each end: -2000 gives 2 and 2000 gives 198.
    EXPECT_EQ(CPanelBarMath::MarkerX(velocity, 0, 0, 200), 100);
    EXPECT_EQ(CPanelBarMath::MarkerX(velocity, -2000, 0, 200), 2);
    EXPECT_EQ(CPanelBarMath::MarkerX(velocity, 2000, 0, 200), 198);
    CPanelOptionsModeList flat;
    flat.BuildDefaults();
    // Max is set equal to min, so the range is empty; the marker falls to the left inset rather
    // than dividing by zero.
    flat.GetMode(kPanelVelocity)->Option(kPanelMax).m_value = -2000;
    EXPECT_EQ(CPanelBarMath::MarkerX(*flat.GetMode(kPanelVelocity), 5, 0, 200), 2);
}

}  // namespace

namespace {

TEST(ControlSignalRules, EnableRules)
{
    // Short aliases keep the table's rows on one line.
    const int E = kBoxEnabled, D = kBoxDisabled, B = kBoxBlanked;
    // Each row gives a mode, a cs and a linear flag, then each box's expected state, whether rpm
    // is enabled, and its caption. A linear row gives "mm/sec".
    const struct {
        int mode, cs, linear;
        int currentCommanded, velocityMeasured, velocityCommanded, velocityError, positionCommanded, positionError,
            positionMeasured, rpmEnabled;
        const char* rpm;
    } cases[] = {
        {0x0, 5, 0, E, E, B, B, D, D, E, 1, "Rpm"},
        {0x2, 9, 1, E, E, E, E, D, D, D, 1, "mm/sec"},
        {0x6, 16, 0, E, E, E, E, E, E, E, 1, "Rpm"},
        {0x12, 12, 0, B, B, E, E, D, D, D, 0, "Rpm"},
        {0x0, 1, 0, B, E, E, B, D, D, E, 1, "Rpm"},
        {0x10, 15, 0, B, B, B, B, D, D, D, 0, "Rpm"},
    };
    for (const auto& c : cases) {
        const ControlSignalBoxes b = CControlSignalRules::Apply(c.mode, c.cs, c.linear);
        EXPECT_EQ(b.currentCommanded, c.currentCommanded) << c.mode << " " << c.cs;
        EXPECT_EQ(b.velocityMeasured, c.velocityMeasured) << c.mode << " " << c.cs;
        EXPECT_EQ(b.velocityCommanded, c.velocityCommanded) << c.mode << " " << c.cs;
        EXPECT_EQ(b.velocityError, c.velocityError) << c.mode << " " << c.cs;
        EXPECT_EQ(b.positionCommanded, c.positionCommanded) << c.mode << " " << c.cs;
        EXPECT_EQ(b.positionError, c.positionError) << c.mode << " " << c.cs;
        EXPECT_EQ(b.positionMeasured, c.positionMeasured) << c.mode << " " << c.cs;
        EXPECT_EQ(b.rpmEnabled, c.rpmEnabled) << c.mode << " " << c.cs;
        EXPECT_EQ(std::string(b.rpmCaption), c.rpm);
    }
}

}  // namespace

namespace {

// Channel 9 with param7 1 has no aux list. Channel 13 with param7 0 disables the aux output.
// Channel 5 falls back to the FW3 list, and has an aux list only when param7 is 1.
TEST(AnalogSignalLists, SectionsLabelsAndCounts)
{
    const struct {
        int ch, param7;
        const char* output;
        const char* aux;
        int disabled;
    } cases[] = {
        {9, 1, "Analog_Out_SIGNALS_TWO_PH", "", 0},
        {16, 0, "Analog_Out_SIGNALS_Kreln", "Analog_Out_SIGNALS_Kreln", 0},
        {13, 0, "Analog_Out_SIGNALS_FW3", "Analog_Out_SIGNALS_FW3", 1},
        {13, 1, "Analog_Out_SIGNALS_FW3", "Analog_Out_SIGNALS_FW3", 0},
        {5, 1, "Analog_Out_SIGNALS_FW3", "Analog_Out_SIGNALS_FW3", 0},
        {5, 0, "Analog_Out_SIGNALS_FW3", "", 0},
    };
    for (const auto& c : cases) {
        const AnalogListSections s = CAnalogSignalLists::SectionsFor(c.ch, c.param7);
        EXPECT_EQ(std::string(s.output), c.output) << c.ch;
        EXPECT_EQ(std::string(s.aux), c.aux) << c.ch;
        EXPECT_EQ(s.disableAuxOutput, c.disabled) << c.ch;
    }
    EXPECT_EQ(std::string(CAnalogSignalLists::AuxLabels(16, 1).gain), "Tach Scale:");
    EXPECT_EQ(std::string(CAnalogSignalLists::AuxLabels(16, 0).gainUnit), "amps/volt");
    EXPECT_EQ(std::string(CAnalogSignalLists::AuxLabels(9, 1).offset), "Signal Offset:");

    TempDir home;
    // A count of 3 gives four entries, numbered 0 to 3. Entries missing from the section are named
    // "Source n". The Kreln count is damaged.
    home.Write("kvfact.ini", "[AO_SIGNAL_COUNT]\r\nAnalog_Out_SIGNALS_FW3=3\r\nAnalog_Out_SIGNALS_Kreln=99999999\r\n"
                             "[Analog_Out_SIGNALS_FW3]\r\nSource 1=Velocity\r\n");
    CStringArray entries;
    CAnalogSignalLists::ReadList(home.File("kvfact.ini").c_str(), "Analog_Out_SIGNALS_FW3", entries);
    ASSERT_EQ(entries.GetSize(), 4);
    EXPECT_EQ(std::string(entries[0]), "Source 0");
    EXPECT_EQ(std::string(entries[1]), "Velocity");
    EXPECT_EQ(std::string(entries[3]), "Source 3");
    // The entries are replaced rather than appended. A list with no count yields one entry.
    CAnalogSignalLists::ReadList(home.File("kvfact.ini").c_str(), "Analog_Out_SIGNALS_TWO_PH", entries);
    ASSERT_EQ(entries.GetSize(), 1);
    CAnalogSignalLists::ReadList(home.File("kvfact.ini").c_str(), "Analog_Out_SIGNALS_Kreln", entries);
    EXPECT_EQ(entries.GetSize(), 1025) << "a damaged count is capped";
}

}  // namespace
