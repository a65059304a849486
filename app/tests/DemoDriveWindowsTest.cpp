// The demo as a new user meets it: every setup and status window of both demo
// drives, opened from the menus after "&Demo", shows what a small real servo
// system could hold, and the motor windows take their values without warnings.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "AppTestFixture.h"
#include "app/FrameFirmwareLink.h"
#include "app/HelpWnd.h"
#include "comm/demo/DemoRegisterCodes.h"
#include "comm/trace/CommManagerTraceClient.h"
#include "controls/DPopupSelectListDlg.h"
#include "controls/DPopupSelectListEditCtrl.h"
#include "framework/GuiLayoutFile.h"
#include "framework/GuiUpdateDlg.h"
#include "framework/GuiUpdateItem.h"
#include "framework/GuiUpdateList.h"
#include "framework/GuiUpdatePpg.h"
#include "framework/GuiUpdatePropSheet.h"
#include "framework/QvxGuiEditCtrl.h"
#include "platform/core/Clock.h"
#include "platform/core/MessageBox.h"
#include "platform/core/Profile.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/MsgBoxTesting.h"
#include "platform/ui/TabCtrl.h"
#include "platform/ui/UserInput.h"
#include "resources/ids/AutoPhasingIds.h"
#include "resources/ids/ControlPanelIds.h"
#include "resources/ids/ControlSignalsIds.h"
#include "resources/ids/ModelInfoIds.h"
#include "resources/ids/MotorSafetyIds.h"
#include "resources/ids/QvxScopeIds.h"
#include "resources/ids/ScopeSettingsIds.h"
#include "resources/ids/SetupAutoManualTuningIds.h"
#include "resources/ids/SetupServoTuningIds.h"
#include "resources/ids/TavroCommutationConfigIds.h"
#include "resources/ids/TavroCommutationFeedbackIds.h"
#include "resources/ids/TuneFunctionGenIds.h"
#include "scope/windows/QvxScopeDlg.h"
#include "scope/windows/ScopeSettingSheet.h"
#include "setup/motor/windows/QvxGuiTavroCommutationSheet.h"
#include "setup/tuning/windows/QvxGuiMoveBuilderDlg.h"
#include "setup/tuning/windows/QvxGuiSetupServoTuningDlg.h"
#include "setup/tuning/windows/QvxGuiTuneFunctionGenDlg.h"
#include "testing/WindowPixels.h"
#include "testing/WindowShot.h"

namespace {

constexpr int kKreln = 1, kTavro = 2;
constexpr WORD kPositionCommand = 16995;

struct DemoWindow {
    int drive;
    const char* menu;  // or the router's command that opens it
    const char* className;
};

const DemoWindow kWindows[] = {
    {kKreln, "&Setup|Motor &Parameters...", "CQvxGuiSetupAutoManualTuningDlg"},
    {kKreln, "&Setup|Motor &Safety...", "CQvxGuiMotorSafetyDlg"},
    {kKreln, "&Setup|Servo T&uning...", "CQvxGuiSetupServoTuningDlg"},
    {kKreln, "&Setup|&Filters...", "CQvxGuiSetupFilters"},
    {kKreln, "&Setup|&Trajectory Generator...", "CQvxGuiTrajectoryGen"},
    {kKreln, "&Setup|&Control Panel", "CQvxGuiCPanelDlg"},
    {kKreln, "&Setup|&Model Info", "CQvxGuiModelInfoListDlg"},
    {kKreln, "&Setup|Kreln Drive|C&ommutation...", "CQvxGuiCommutat"},
    {kKreln, "&Setup|Kreln Drive|Select &Mode...", "QvxGuiSetupMode2"},
    {kKreln, "&Setup|Kreln Drive|&Gearing/Encoders...", "CQvxGuiGcodeEncodersDlg"},
    {kKreln, "&Setup|Kreln Drive|&Analog I/O...", "CQvxSetupAnalogIoDlg"},
    {kKreln, "&Setup|Kreln Drive|&Digital I/O...", "CQvxGuiSetupDigitalIoDlg"},
    {kKreln, "St&atus|&Control Loop Signals...", "CQvxGuiStatusControlSignalDlg2"},
    {kKreln, "St&atus|Last Drive Fault Status...", "CQvxLastFaultsLampDlg"},
    {kKreln, "St&atus|Kreln Drive|Drive Status...", "CQvxStatusLampsDlg"},
    // The model data as the maker's debug menu shows it.
    {kKreln, "OPENGUI(\"MODEL_INFO\")", "CQvxGuiModelInfo"},
    {kTavro, "&Setup|Motor &Parameters...", "CQvxGuiSetupAutoManualTuningDlg"},
    {kTavro, "&Setup|Motor &Safety...", "CQvxGuiMotorSafetyDlg"},
    {kTavro, "&Setup|Servo T&uning...", "CQvxGuiSetupServoTuningDlg"},
    {kTavro, "&Setup|&Filters...", "CQvxGuiSetupFilters"},
    {kTavro, "&Setup|&Trajectory Generator...", "CQvxGuiTrajectoryGen"},
    {kTavro, "&Setup|&Control Panel", "CQvxGuiCPanelDlg"},
    {kTavro, "&Setup|&Model Info", "CQvxGuiModelInfoListDlg"},
    {kTavro, "&Setup|Tavro Drive|Commutation...", "CQvxGuiTavroCommutationSheet"},
    {kTavro, "&Setup|Tavro Drive|Drive Mode...", "CQvxGuiAmpModeSettingsSheet"},
    {kTavro, "&Setup|Tavro Drive|Setup Digital Inputs...", "CQvxGuiSetupTavroDigitalInputDlg"},
    {kTavro, "&Setup|Tavro Drive|Setup Digital Outputs...", "CQvxGuiSetupTavroDigitalOutputDlg"},
    {kTavro, "&Setup|Tavro Drive|Setup Analog Outputs...", "CQvxGuiTavroAnalogOutputDlg"},
    {kTavro, "St&atus|&Control Loop Signals...", "CQvxGuiStatusControlSignalDlg2"},
    {kTavro, "St&atus|Last Drive Fault Status...", "CQvxLastFaultsLampDlg"},
    {kTavro, "St&atus|Tavro Drive|Drive Status...", "CQvxTavroStatusLampsDlg"},
    {kTavro, "St&atus|Tavro Drive|Digital Inputs Status...", "CQvxGuiTavroGeneralDigitalInputsDlg"},
    {kTavro, "St&atus|Tavro Drive|Motor and Other Status...", "CQvxGuiTavroDedicatedDigitalInputsDlg"},
    {kTavro, "OPENGUI(\"MODEL_INFO\")", "CQvxGuiModelInfo"},
    // Opened from the commutation sheet's "Auto Phasing..." button.
    {kTavro, "OPENGUI(\"TAVRO_AUTOPHASING\")", "CQvxAutoPhasingDlg"},
};

// Every text the window shows: its visible controls and each cell of its lists.
void CollectTexts(CWnd* window, std::vector<std::string>& texts)
{
    for (CWnd* child = window->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
        if (!child->IsWindowVisible())
            continue;
        if (auto* list = dynamic_cast<CListCtrl*>(child)) {
            for (int row = 0; row < list->GetItemCount(); ++row)
                for (int column = 0; column < list->GetColumnCount(); ++column)
                    texts.emplace_back(list->GetItemText(row, column).GetString());
        } else {
            CString text;
            child->GetWindowText(text);
            texts.emplace_back(text.GetString());
        }
        CollectTexts(child, texts);
    }
}

// What no drive could show: a conversion's failure word, nan or inf, or a
// number no 16- or 32-bit register converted to engineering units reaches.
std::string ImplausibleText(const std::vector<std::string>& texts)
{
    static const std::regex failure(R"(ERROR|Invalid|Unavailable)");
    static const std::regex notANumber(R"(\b(nan|inf)\b)", std::regex::icase);
    static const std::regex number(R"([-+]?\d+(\.\d+)?([eE][-+]?\d+)?)");
    for (const std::string& text : texts) {
        if (std::regex_search(text, failure) || std::regex_search(text, notANumber))
            return text;
        for (std::sregex_iterator it(text.begin(), text.end(), number), end; it != end; ++it)
            if (std::fabs(std::stod(it->str())) >= 1e8)
                return text;
    }
    return {};
}

// The demo system: a 3000 rpm motor on a 20 A drive (10 A continuous).
constexpr double kMotorRpm = 3000, kDrivePeakAmps = 20, kDriveContinuousAmps = 10;

// What the labelled fields of a small servo system can read: the values right
// after a label (its Working and Drive columns) must lie in the range.
struct FieldRange {
    const char* label;
    double low, high;
};
const FieldRange kFieldRanges[] = {
    {"Motor Resistance (ohms):", 0.01, 100},
    {"Motor Inductance (mH):", 0.01, 1000},
    {"Nominal DC Bus (volts):", 12, 800},
    {"Current Loop Bandwidth (Hz):", 100, 5000},
    {"Current Limit (amps):", 0.1, kDrivePeakAmps},
    {"Proportional Gain:", 0, 32767},
    {"Integral Gain:", 0, 32767},
    {"Number of Poles:", 2, 100},
    {"Encoder Divisor:", 1, 8},
    {"Number of Poles", 2, 100},
    {"Phase Lead (deg/krpm):", -15, 15},
    {"Phase Lead (deg/krpm)", -15, 15},
    {"Thermal time constant (sec):", 1, 10000},
    // The low-speed breaker trips after a tenth of a second or so, not in a few servo cycles.
    {"TripTime (sec):", 0.05, 10},
};

bool IsNumber(std::string text, double& value)
{
    text.erase(std::remove(text.begin(), text.end(), ','), text.end());
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && *end == '\0';
}

// What a label's unit allows the values after it: a velocity within the
// motor's speed, a limit of one at or above it, a current within the drive's.
bool UnitRange(const std::string& label, double& low, double& high)
{
    const bool rate = label.find("/s") != std::string::npos;
    if (label.find("(rpm") != std::string::npos && !rate) {
        const bool limit = label.find("Limit") != std::string::npos || label.find("threshold") != std::string::npos;
        low = limit ? kMotorRpm : -kMotorRpm;
        high = limit ? 8000 : kMotorRpm;
        return true;
    }
    if (label.find("(amps)") != std::string::npos && !rate) {
        low = -kDrivePeakAmps;
        high = kDrivePeakAmps;
        return true;
    }
    return false;
}

std::string UnitOutOfRange(const std::vector<std::string>& texts)
{
    for (size_t i = 0; i < texts.size(); ++i) {
        double low = 0, high = 0;
        if (!UnitRange(texts[i], low, high))
            continue;
        for (size_t j = i + 1; j < texts.size() && j <= i + 2; ++j) {
            double value = 0;
            if (IsNumber(texts[j], value) && (value < low || value > high))
                return texts[i] + " " + texts[j];
        }
    }
    return {};
}

// Fields a window draws itself, by id: what each may show in its unit.
struct IdRange {
    const char* className;
    int id;
    double low, high;
};
const IdRange kIdRanges[] = {
    {"CQvxGuiStatusControlSignalDlg2", IDC_SIGNALS_CURRENT_CMD, -kDrivePeakAmps, kDrivePeakAmps},
    {"CQvxGuiStatusControlSignalDlg2", IDC_SIGNALS_CURRENT_MEAS, -kDrivePeakAmps, kDrivePeakAmps},
    {"CQvxGuiStatusControlSignalDlg2", IDC_SIGNALS_CURRENT_LIMIT, -kDrivePeakAmps, kDrivePeakAmps},
    {"CQvxGuiStatusControlSignalDlg2", IDC_SIGNALS_R_CMD, -kDrivePeakAmps, kDrivePeakAmps},
    {"CQvxGuiStatusControlSignalDlg2", IDC_SIGNALS_S_CMD, -kDrivePeakAmps, kDrivePeakAmps},
    {"CQvxGuiStatusControlSignalDlg2", IDC_SIGNALS_T_CMD, -kDrivePeakAmps, kDrivePeakAmps},
    {"CQvxGuiStatusControlSignalDlg2", IDC_SIGNALS_VELOCITY_CMD, -kMotorRpm, kMotorRpm},
    {"CQvxGuiStatusControlSignalDlg2", IDC_SIGNALS_VELOCITY_MEAS, -kMotorRpm, kMotorRpm},
    {"CQvxGuiStatusControlSignalDlg2", IDC_SIGNALS_VELOCITY_ERR, -2 * kMotorRpm, 2 * kMotorRpm},
    // The I2T prediction for 10 s lies between the drive's continuous and peak ratings.
    {"CQvxGuiMotorSafetyDlg", IDC_MSAFE_ALLOWED_CURRENT1, kDriveContinuousAmps, kDrivePeakAmps},
    {"CQvxGuiMotorSafetyDlg", IDC_MSAFE_ALLOWED_TIME2, 0.01, 3600},
    // The 20 A drive's ratings, and bus limits on either side of its 48 V.
    {"CQvxGuiModelInfo", IDC_MI_CONT, 1, kDriveContinuousAmps},
    {"CQvxGuiModelInfo", IDC_MI_PEAK, kDriveContinuousAmps, kDrivePeakAmps},
    {"CQvxGuiModelInfo", IDC_MI_FEEDBACK, kDrivePeakAmps, kDrivePeakAmps},
    {"CQvxGuiModelInfo", IDC_MI_BUS_UNDER, 10, 47},
    {"CQvxGuiModelInfo", IDC_MI_BUS_OVER, 49, 100},
    // A current that turns the motor, reached and ramped in about a second.
    {"CQvxAutoPhasingDlg", IDC_AP_FINAL_CURRENT, 0.5, kDriveContinuousAmps},
    {"CQvxAutoPhasingDlg", IDC_AP_FINAL_CURRENT_DRIVE, 0.5, kDriveContinuousAmps},
    {"CQvxAutoPhasingDlg", IDC_AP_CURRENT_RAMP, 0.1, 10},
    {"CQvxAutoPhasingDlg", IDC_AP_CURRENT_RAMP_DRIVE, 0.1, 10},
};

std::string IdOutOfRange(CWnd* window, const char* className)
{
    for (const IdRange& range : kIdRanges) {
        if (std::string(range.className) != className)
            continue;
        CString text;
        window->GetDlgItemText(range.id, text);
        double value = 0;
        // Empty or "Waiting..." until the drive's value has come.
        if (text.IsEmpty() || text == "Waiting...")
            continue;
        if (!IsNumber(text.GetString(), value) || value < range.low || value > range.high)
            return std::to_string(range.id) + " " + text.GetString();
    }
    return {};
}

// A register-bound field the user can use that shows nothing: its value never came.
std::string BlankEnabledField(CWnd* window)
{
    for (CWnd* child = window->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
        if (!child->IsWindowVisible())
            continue;
        auto* control = dynamic_cast<CQvxGuiEditCtrl*>(child);
        if (control && child->IsWindowEnabled() && control->HasPollRegister() && control->IsPolling()) {
            CString text;
            child->GetWindowText(text);
            if (text.Trim().IsEmpty())
                return control->GetControlName().GetString();
        }
        const std::string inner = BlankEnabledField(child);
        if (!inner.empty())
            return inner;
    }
    return {};
}

std::string FieldOutOfRange(const std::vector<std::string>& texts)
{
    for (size_t i = 0; i < texts.size(); ++i)
        for (const FieldRange& range : kFieldRanges) {
            if (texts[i] != range.label)
                continue;
            for (size_t j = i + 1; j < texts.size() && j <= i + 2; ++j) {
                std::string digits = texts[j];
                digits.erase(std::remove(digits.begin(), digits.end(), ','), digits.end());
                char* end = nullptr;
                const double value = std::strtod(digits.c_str(), &end);
                if (digits.empty() || *end != '\0')
                    continue;
                if (value < range.low || value > range.high)
                    return texts[i] + " " + texts[j];
            }
        }
    return {};
}

class DemoDriveWindowsTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        ASSERT_TRUE(Start());
        OpenDemo();
    }
    void TearDown() override
    {
        if (Frame())
            kvtest::ChooseMenuItem(Frame(), "&File|&Close");
        AppFixture::TearDown();
    }

    bool IsDriveWindowOpenHere(const char* className) const
    {
        return Frame()->GetUpdateList()->FindItem(className, kTavro) != nullptr;
    }
    CGuiUpdateItem* Open(const DemoWindow& window)
    {
        AfxWriteProfileInt("GENERAL", "DFLTDRV", window.drive);
        if (CString(window.menu).Left(7) == "OPENGUI") {
            CString reply;
            m_app->ExecuteCommandLine(window.menu, reply);
            if (reply != "SUCCESS")
                return nullptr;
        } else if (!kvtest::ChooseMenuItem(Frame(), window.menu)) {
            return nullptr;
        }
        CGuiUpdateItem* item = nullptr;
        Wait([&] { return (item = Frame()->GetUpdateList()->FindItem(window.className, window.drive)) != nullptr; });
        return item;
    }

    // What a user does to replace a field's text: into the field, select all, type.
    static void TypeOver(CWnd* edit, const char* text)
    {
        edit->SetFocus();
        kvtest::PressKey(edit, 'A', true);
        kvtest::TypeText(edit, text);
    }
    // A user moving the enabled drive to and fro from the Control Panel's
    // command bar: each call once `hold` has passed types the next command.
    class CommandCycle {
    public:
        CommandCycle(CGuiUpdateItem* panel, std::vector<const char*> commands, std::chrono::milliseconds hold)
            : m_panel(panel), m_commands(std::move(commands)), m_hold(hold)
        {
        }
        void Next()
        {
            const auto now = std::chrono::steady_clock::now();
            if (m_sent > 0 && now - m_last < m_hold)
                return;
            CWnd* edit = m_panel->GetWnd()->GetDlgItem(IDC_CPANEL_BAR1_EDIT);
            TypeOver(edit, m_commands[m_sent++ % m_commands.size()]);
            kvtest::PressKey(edit, VK_RETURN);
            m_last = now;
        }

    private:
        CGuiUpdateItem* m_panel;
        std::vector<const char*> m_commands;
        std::chrono::milliseconds m_hold;
        size_t m_sent = 0;
        std::chrono::steady_clock::time_point m_last;
    };
    // The Tavro's Servo Tuning set up as a user does, for a forward position
    // step from 0 to `target` as a sample test, its scope opened and the drive enabled.
    void OpenStepTest(const char* target, const char* steps, const char* duration, const char* dwell,
                      CQvxGuiSetupServoTuningDlg*& tuning, CQvxScopeDlg*& scope)
    {
        CGuiUpdateItem* item = Open({kTavro, "&Setup|Servo T&uning...", "CQvxGuiSetupServoTuningDlg"});
        ASSERT_NE(item, nullptr);
        tuning = dynamic_cast<CQvxGuiSetupServoTuningDlg*>(item);
        ASSERT_NE(tuning, nullptr);
        ASSERT_TRUE(Wait([&] { return tuning->GetModeWord() & 4; }, 30000)) << "position mode";
        SettledTexts(item);
        ASSERT_TRUE(Wait([&] { return tuning->GetDlgItem(IDC_ST_SETUP_PARAMS)->IsWindowEnabled(); }));
        kvtest::Click(tuning->GetDlgItem(IDC_ST_SETUP_PARAMS));
        CWnd* generator = nullptr;
        ASSERT_TRUE(Wait([&] { return (generator = tuning->GetFunctionGenDialog()) && generator->IsWindowVisible(); }));
        kvtest::Click(generator->GetDlgItem(IDC_TFG_SAMPLE));
        kvtest::Click(generator->GetDlgItem(IDC_TFG_FORWARD));
        TypeOver(generator->GetDlgItem(IDC_TFG_BASE), "0");
        TypeOver(generator->GetDlgItem(IDC_TFG_TARGET), target);
        TypeOver(generator->GetDlgItem(IDC_TFG_STEPS), steps);
        TypeOver(generator->GetDlgItem(IDC_TFG_DURATION), duration);
        TypeOver(generator->GetDlgItem(IDC_TFG_DWELL), dwell);
        kvtest::Click(generator->GetDlgItem(IDOK));
        ASSERT_TRUE(Wait([&] { return tuning->GetDlgItem(IDC_ST_START)->IsWindowEnabled(); }));
        kvtest::Click(tuning->GetDlgItem(IDC_ST_SCOPE));
        scope = Frame()->GetOscilloscope();
        ASSERT_TRUE(scope && scope->IsWindowVisible());
        kvtest::Click(tuning->GetDlgItem(IDC_ST_ENABLE));
        ASSERT_TRUE(Wait([&] { return tuning->GetEnableBit() != 0; }));
        Messages();
    }
    static CString Text(CWnd* window, int id)
    {
        CString text;
        window->GetDlgItemText(id, text);
        return text;
    }
    static std::string Joined(const std::vector<CString>& lines)
    {
        std::string all;
        for (const CString& line : lines)
            all += std::string(line.GetString()) + " | ";
        return all;
    }

    // The window has read the drive: its query stages are done and what it
    // shows has not changed for a few of its polling periods.
    // Every value shown on the way, from the first moment, goes to seen.
    std::vector<std::string> SettledTexts(CGuiUpdateItem* item, std::vector<std::string>* seen = nullptr,
                                          const char* className = nullptr)
    {
        using Clock = std::chrono::steady_clock;
        std::vector<std::string> last;
        Clock::time_point changed = Clock::now();
        Wait([&] {
            std::vector<std::string> now;
            CollectTexts(item->GetWnd(), now);
            if (seen) {
                for (std::string problem : {UnitOutOfRange(now), IdOutOfRange(item->GetWnd(), className)})
                    if (!problem.empty())
                        seen->push_back(problem);
            }
            if (now != last || !item->AreStagesDone())
                changed = Clock::now();
            last = std::move(now);
            return Clock::now() - changed > std::chrono::milliseconds(2000);
        }, 30000);
        return last;
    }
};

}  // namespace

TEST_F(DemoDriveWindowsTest, EverySetupAndStatusWindowShowsPlausibleValues)
{
    for (const DemoWindow& window : kWindows) {
        SCOPED_TRACE(std::string(window.menu) + " on drive " + std::to_string(window.drive));
        CGuiUpdateItem* item = Open(window);
        ASSERT_NE(item, nullptr);
        std::vector<std::string> outOfRange;
        std::vector<std::string> texts = SettledTexts(item, &outOfRange, window.className);
        EXPECT_EQ(BlankEnabledField(item->GetWnd()), "");
        Screenshot(item->GetWnd(), ("demo-" + std::to_string(window.drive) + "-" + window.className).c_str());
        // A sheet shows one page at a time: each of its tabs, as a user clicks them.
        auto* sheet = dynamic_cast<CGuiUpdatePropSheet*>(item);
        CTabCtrl* tabs = sheet ? sheet->GetTabControl() : nullptr;
        for (int page = 1; tabs && page < tabs->GetItemCount(); ++page) {
            CRect tab;
            tabs->GetItemRect(page, &tab);
            kvtest::ClickAt(tabs, tab.CenterPoint());
            ASSERT_TRUE(Wait([&] { return sheet->GetActiveIndex() == page; })) << "tab " << page;
            const std::vector<std::string> shown = SettledTexts(item, &outOfRange, window.className);
            texts.insert(texts.end(), shown.begin(), shown.end());
            EXPECT_EQ(BlankEnabledField(item->GetWnd()), "") << "tab " << page;
        }
        std::string all;
        for (const std::string& text : texts)
            all += text + " | ";
        EXPECT_EQ(ImplausibleText(texts), "") << all;
        EXPECT_EQ(FieldOutOfRange(texts), "") << all;
        EXPECT_EQ(outOfRange, std::vector<std::string>{}) << "a value outside the demo system, at any moment";
        // The demo drive has what its windows look for: none of them warns of a missing feature.
        const std::string said = Joined(Messages());
        EXPECT_EQ(said.find("does not have"), std::string::npos) << said;
        ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Window|Close All Setup Windows"));
        ASSERT_TRUE(Wait([&] { return !Frame()->GetUpdateList()->Contains(item); }));
        Messages();
    }
}

TEST_F(DemoDriveWindowsTest, MotorParametersSentUnchangedAskNoStabilityQuestion)
{
    for (int drive : {kKreln, kTavro}) {
        SCOPED_TRACE(drive);
        CGuiUpdateItem* item = Open({drive, "&Setup|Motor &Parameters...", "CQvxGuiSetupAutoManualTuningDlg"});
        ASSERT_NE(item, nullptr);
        SettledTexts(item);
        Messages();
        kvtest::Click(item->GetWnd()->GetDlgItem(IDC_MP_SEND));
        const std::vector<CString> asked = Messages();
        ASSERT_FALSE(asked.empty());
        for (const CString& text : asked)
            EXPECT_EQ(text.Find("unstable"), -1) << text.GetString();
        ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Window|Close All Setup Windows"));
        ASSERT_TRUE(Wait([&] { return !Frame()->GetUpdateList()->Contains(item); }));
    }
}

// Each drive, enabled and moved back and forth between two positions from the
// Control Panel, turns the demo motor in the thousands of rpm its velocity
// scale can hold, never above its rated speed.
TEST_F(DemoDriveWindowsTest, AnEnabledDriveShowsItsVelocityInThousandsOfRpm)
{
    for (int drive : {kKreln, kTavro}) {
        SCOPED_TRACE(drive);
        CGuiUpdateItem* panel = Open({drive, "&Setup|&Control Panel", "CQvxGuiCPanelDlg"});
        ASSERT_NE(panel, nullptr);
        SettledTexts(panel);
        CGuiUpdateItem* signals = Open({drive, "St&atus|&Control Loop Signals...", "CQvxGuiStatusControlSignalDlg2"});
        ASSERT_NE(signals, nullptr);
        kvtest::Click(panel->GetWnd()->GetDlgItem(IDC_CPANEL_ENABLE));
        ASSERT_TRUE(Wait([&] { return panel->GetEnableBit() != 0; })) << "the panel enabled the drive";
        Messages();

        double fastest = 0;
        std::vector<double> seen;
        CommandCycle mover(panel, {"8000", "0"}, std::chrono::milliseconds(1500));  // counts, settled
        ASSERT_TRUE(Wait([&] {
            mover.Next();
            CString text;
            signals->GetWnd()->GetDlgItemText(IDC_SIGNALS_VELOCITY_MEAS, text);
            double rpm = 0;
            if (!IsNumber(text.GetString(), rpm))
                return false;
            fastest = std::max(fastest, std::fabs(rpm));
            if (seen.empty() || seen.back() != rpm)
                seen.push_back(rpm);
            return seen.size() >= 5 && fastest > 1000;
        }, 30000)) << "the measured velocity moves";
        EXPECT_LE(fastest, kMotorRpm);
        kvtest::Click(panel->GetWnd()->GetDlgItem(IDC_CPANEL_ENABLE));
        ASSERT_TRUE(Wait([&] { return panel->GetEnableBit() == 0; })) << "the panel disabled the drive";
        ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Window|Close All Setup Windows"));
        Messages();
    }
}

TEST_F(DemoDriveWindowsTest, TheProfileGeneratorOpensForEitherDemoDrive)
{
    for (int drive : {kKreln, kTavro}) {
        SCOPED_TRACE(drive);
        AfxWriteProfileInt("GENERAL", "DFLTDRV", drive);
        ASSERT_TRUE(Wait([&] { return kvtest::MenuItemState(Frame(), "&Tools|Profile Generator") == 1; }))
            << "the drive reports the hardware feature the generator needs";
        CGuiUpdateItem* item = Open({drive, "&Tools|Profile Generator", "CQvxGuiMoveBuilderDlg"});
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Window|Close All Setup Windows"));
        ASSERT_TRUE(Wait([&] { return !Frame()->GetUpdateList()->Contains(item); }));
        Messages();
    }
}

// Opened and only read: a row drawn before the velocity conversion had come is
// drawn again with it, without a click in the window.
TEST_F(DemoDriveWindowsTest, TheProfileGeneratorsRowsShowVelocitiesOnceTheirConversionHasCome)
{
    AfxWriteProfileInt("GENERAL", "DFLTDRV", kKreln);
    ASSERT_TRUE(Wait([&] { return kvtest::MenuItemState(Frame(), "&Tools|Profile Generator") == 1; }));
    auto* generator = dynamic_cast<CQvxGuiMoveBuilderDlg*>(
        Open({kKreln, "&Tools|Profile Generator", "CQvxGuiMoveBuilderDlg"}));
    ASSERT_NE(generator, nullptr);
    ASSERT_TRUE(Wait([&] { return generator->UnitContext(false).haveVelocityGain; }, 60000));
    auto* rows = dynamic_cast<CListCtrl*>(generator->GetDlgItem(IDC_MOVE_WORK_LIST));
    ASSERT_NE(rows, nullptr);
    ASSERT_GE(rows->GetItemCount(), 1);
    EXPECT_TRUE(Wait([&] { return rows->GetItemText(0, 2).Find(" rpm") > 0; }, 3000))
        << rows->GetItemText(0, 2).GetString();
    Screenshot(generator, "demo-profile-generator");
}

namespace {
// The class names of the listed windows, in list order.
std::vector<std::string> ListedClasses(CGuiUpdateList& list)
{
    std::vector<std::string> names;
    for (POSITION pos = list.GetHeadPosition(); pos;)
        names.emplace_back(list.GetNext(pos)->GetGuiName().GetString());
    return names;
}
}  // namespace

TEST_F(DemoDriveWindowsTest, ARefusedLayoutLeavesTheWindowsAsTheyWereAndTheWholeFileLoadsNext)
{
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Tools|&Oscilloscope"));
    for (const DemoWindow& window : {DemoWindow{kKreln, "&Setup|&Control Panel", "CQvxGuiCPanelDlg"},
                                     DemoWindow{kKreln, "&Setup|&Filters...", "CQvxGuiSetupFilters"},
                                     DemoWindow{kTavro, "&Setup|&Control Panel", "CQvxGuiCPanelDlg"},
                                     DemoWindow{kTavro, "&Setup|&Trajectory Generator...", "CQvxGuiTrajectoryGen"}})
        ASSERT_NE(Open(window), nullptr) << window.className;
    CGuiUpdateList& list = *Frame()->GetUpdateList();
    const std::vector<std::string> open = ListedClasses(list);
    ASSERT_EQ(5u, open.size());
    const std::string whole = m_home.File("whole.kvl");
    kvtest::QueueFileDialogAnswer(whole.c_str());
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Layout|Save to File..."));
    const std::string bytes = m_home.Read("whole.kvl");
    ASSERT_GT(bytes.size(), 100u);
    m_home.Write("cut.kvl", bytes.substr(0, bytes.size() - 40));  // the last record cut short
    const std::string cut = m_home.File("cut.kvl");
    CQvxScopeDlg* scope = Frame()->GetOscilloscope();
    Messages();

    // With the windows open: the refused file leaves the same windows open.
    kvtest::QueueFileDialogAnswer(cut.c_str());
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Layout|Restore From File..."));
    EXPECT_EQ(std::vector<CString>{LayoutDamagedMessage(cut.c_str())}, Messages());
    EXPECT_EQ(open, ListedClasses(list));
    EXPECT_TRUE(scope->IsWindowVisible());

    // With none open: none is left on screen, the oscilloscope included.
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Window|Close All Setup Windows"));
    ASSERT_TRUE(Wait([&] { return list.IsEmpty(); }));
    kvtest::QueueFileDialogAnswer(cut.c_str());
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Layout|Restore From File..."));
    EXPECT_EQ(std::vector<CString>{LayoutDamagedMessage(cut.c_str())}, Messages());
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_FALSE(scope->IsWindowVisible()) << "no window outside the list";

    // The whole file then loads, and the link is not left waiting on a stream.
    kvtest::QueueFileDialogAnswer(whole.c_str());
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Layout|Restore From File..."));
    EXPECT_EQ(open, ListedClasses(list));
    EXPECT_TRUE(scope->IsWindowVisible());
}

// A sheet saved with its auto-phasing window open reopens that window as its
// record is read: a file refused after that leaves neither window behind,
// not even for a moment, and the whole file brings the auto-phasing window
// back once.
TEST_F(DemoDriveWindowsTest, ARefusedLayoutClosesTheWindowsItsWindowsOpened)
{
    auto* sheet = dynamic_cast<CQvxGuiTavroCommutationSheet*>(
        Open({kTavro, "&Setup|Tavro Drive|Commutation...", "CQvxGuiTavroCommutationSheet"}));
    ASSERT_NE(sheet, nullptr);
    CQvxGuiTavroCommutationConfigPpg& page = sheet->GetConfigPage();
    sheet->SelectPage(&page);
    CWnd* autoPhase = page.GetDlgItem(IDC_CCFG_AUTOPHASE_BUTTON);
    ASSERT_TRUE(Wait([&] { return autoPhase->IsWindowEnabled() != 0; }));
    kvtest::Click(autoPhase);
    CGuiUpdateList& list = *Frame()->GetUpdateList();
    const auto autoPhasingListed = [&] {
        const std::vector<std::string> listed = ListedClasses(list);
        return std::count(listed.begin(), listed.end(), "CQvxAutoPhasingDlg");
    };
    ASSERT_TRUE(Wait([&] { return autoPhasingListed() == 1; })) << "the auto-phasing window opened";
    ASSERT_NE(Open({kKreln, "&Setup|&Control Panel", "CQvxGuiCPanelDlg"}), nullptr);
    const std::vector<std::string> open = ListedClasses(list);
    const std::string whole = m_home.File("whole.kvl");
    kvtest::QueueFileDialogAnswer(whole.c_str());
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Layout|Save to File..."));
    const std::string bytes = m_home.Read("whole.kvl");
    m_home.Write("cut.kvl", bytes.substr(0, bytes.size() - 10));  // the last record cut short
    const std::string cut = m_home.File("cut.kvl");
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Window|Close All Setup Windows"));
    ASSERT_TRUE(Wait([&] { return list.IsEmpty(); }));
    Messages();

    list.LoadLayout(cut.c_str());
    EXPECT_TRUE(list.IsEmpty()) << "every window the load opened is closed before it returns";
    EXPECT_EQ(std::vector<CString>{LayoutDamagedMessage(cut.c_str())}, Messages());
    AfxPumpMessages();
    EXPECT_TRUE(list.IsEmpty());

    kvtest::QueueFileDialogAnswer(whole.c_str());
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Layout|Restore From File..."));
    Messages();
    EXPECT_EQ(1, autoPhasingListed());
    std::vector<std::string> reopened = ListedClasses(list);
    std::vector<std::string> saved = open;
    std::sort(reopened.begin(), reopened.end());
    std::sort(saved.begin(), saved.end());
    EXPECT_EQ(saved, reopened);
}

// Whatever holds a window's unsent change (a bound entry, a page's own choice),
// closing the link asks once, before any window starts to close.
TEST_F(DemoDriveWindowsTest, ClosingTheLinkAsksOnceAboutUnsentChangesWhereverTheyAreKept)
{
    CGuiUpdateList& list = *Frame()->GetUpdateList();
    const auto typedEntry = [&]() -> CGuiUpdateItem* {
        CGuiUpdateItem* item = Open({kKreln, "&Setup|Motor &Safety...", "CQvxGuiMotorSafetyDlg"});
        if (!item || !Wait([&] { return item->AreStagesDone(); }))
            return nullptr;
        auto* limit = dynamic_cast<CQvxGuiEditCtrl*>(item->GetWnd()->GetDlgItem(IDC_MSAFE_CURRENT_LIMIT));
        limit->SetFocus();
        limit->SetSel(0, -1);
        kvtest::TypeText(limit, "8.5");
        return item;
    };
    const auto pageChoice = [&]() -> CGuiUpdateItem* {
        CGuiUpdateItem* item = Open({kTavro, "&Setup|Tavro Drive|Commutation...", "CQvxGuiTavroCommutationSheet"});
        if (!item)
            return nullptr;
        CWnd* page = &static_cast<CQvxGuiTavroCommutationSheet*>(item)->GetConfigPage();
        const auto driveShown = [&] {
            for (int radio : {IDC_CCFG_NONE_DRIVE, IDC_CCFG_HALL_EDGE_DRIVE, IDC_CCFG_INDEX_AUTO_DRIVE,
                              IDC_CCFG_INDEX_MANUAL_DRIVE})
                if (page->IsDlgButtonChecked(radio))
                    return true;
            return false;
        };
        if (!Wait([&] { return item->AreStagesDone() && driveShown(); }))
            return nullptr;
        for (int radio : {IDC_CCFG_NONE_WORK, IDC_CCFG_HALL_EDGE_WORK, IDC_CCFG_INDEX_AUTO_WORK})
            if (!page->IsDlgButtonChecked(radio) && page->GetDlgItem(radio)->IsWindowEnabled()) {
                kvtest::Click(page->GetDlgItem(radio));
                break;
            }
        return item;
    };
    using Change = std::function<CGuiUpdateItem*()>;
    // The link closes from File > Close, or for a firmware run that takes the port.
    CFrameFirmwareLink programming(*Frame());
    struct Closer {
        const char* keeping;
        std::function<void()> close;
    };
    const Closer closers[] = {
        {"keep communications open", [&] { ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|&Close")); }},
        {"cancel programming",
         [&] {
             if (programming.MayCloseLink())
                 programming.CloseLinkForRun();
         }},
    };
    for (const Closer& closer : closers)
    for (const Change& change : {Change(typedEntry), Change(pageChoice)}) {
        SCOPED_TRACE(closer.keeping);
        CGuiUpdateItem* item = change();
        ASSERT_NE(item, nullptr);
        ASSERT_EQ(1, item->GetPendingChangesState(0));
        Messages();
        for (int answer : {IDCANCEL, IDOK}) {
            SCOPED_TRACE(answer);
            AfxQueueScriptedAnswer(answer);
            closer.close();
            AfxPumpMessagesUntil([] { return false; }, 300);  // the windows' posted closes, were there any
            const std::vector<CString> boxes = Messages();
            ASSERT_EQ(1u, boxes.size()) << testing::PrintToString(boxes);
            EXPECT_EQ(0, boxes[0].Find("The following windows have data that needs to be saved"));
            EXPECT_GT(boxes[0].Find(closer.keeping), 0);
            EXPECT_EQ(answer == IDCANCEL, Frame()->IsCommOpen() != FALSE);
        }
        EXPECT_FALSE(Frame()->IsCommOpen());
        EXPECT_TRUE(Wait([&] { return list.IsEmpty(); }));
        ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|&Demo"));
        Messages();
    }
}

// A new motor from the shipped table: picked from the list beside the part
// number, loaded by part or by model number, and on into Tavro Commutation.
TEST_F(DemoDriveWindowsTest, TheDemoMotorLoadsFromTheTableIntoTheWindowAndCommutation)
{
    CGuiUpdateItem* item = Open({kTavro, "&Setup|Motor &Parameters...", "CQvxGuiSetupAutoManualTuningDlg"});
    ASSERT_NE(item, nullptr);
    SettledTexts(item);
    Messages();
    CWnd* window = item->GetWnd();
    auto* number = dynamic_cast<CDPopupSelectListEditCtrl*>(window->GetDlgItem(IDC_MP_PART_NUMBER));
    ASSERT_NE(number, nullptr);
    const auto load = [&](const char* typed) {
        TypeOver(number, typed);
        number->ClosePopup();
        kvtest::Click(window->GetDlgItem(IDC_MP_LOAD_DEFAULTS));
        return Text(window, IDC_MP_RESISTANCE) + " ohm " + Text(window, IDC_MP_INDUCTANCE) + " mH";
    };
    // Another motor first, so the demo's own shows it is loaded, not left from the drive.
    EXPECT_EQ(load("QX17-24-1000"), "2.40 ohm 3.10 mH");
    // Loading opens Tavro Commutation, which takes the focus once it is shown; the user turns
    // back to Motor Parameters for the list after it has, not while the focus is on its way.
    CGuiUpdateItem* commutation = nullptr;
    ASSERT_TRUE(Wait([&] {
        return (commutation = Frame()->GetUpdateList()->FindItem("CQvxGuiTavroCommutationSheet", kTavro)) != nullptr;
    })) << "loading opens Tavro Commutation";
    AfxPumpMessagesUntil(
        [&] {
            CWnd* focus = CWnd::GetFocus();
            return focus && focus->GetTopLevelParent() == commutation->GetWnd();
        },
        5000);

    kvtest::Click(window->GetDlgItem(IDC_MP_PART_LIST));
    ASSERT_TRUE(Wait([&] { return number->GetPopup() != nullptr; })) << "the list beside the part number opens";
    AfxPumpMessagesUntil([] { return false; }, 300);
    ASSERT_NE(number->GetPopup(), nullptr) << "and stays open";
    CListCtrl& list = number->GetPopup()->GetList();
    int demoMotor = -1, demoModel = -1;
    for (int i = 0; i < list.GetItemCount(); ++i) {
        if (list.GetItemText(i, 0) == "QX23-48-2000")
            demoMotor = i;
        if (list.GetItemText(i, 0) == "QMBM-23A4820")
            demoModel = i;
    }
    ASSERT_GE(demoMotor, 0) << "the list offers the demo's motor";
    EXPECT_GT(demoModel, demoMotor) << "and its model number, after the part numbers";
    list.EnsureVisible(demoMotor, FALSE);
    CRect row;
    list.GetItemRect(demoMotor, &row, LVIR_BOUNDS);
    kvtest::DoubleClick(&list, row.CenterPoint());
    ASSERT_TRUE(Wait([&] { return Text(window, IDC_MP_PART_NUMBER) == "QX23-48-2000"; }));
    kvtest::Click(window->GetDlgItem(IDC_MP_LOAD_DEFAULTS));
    EXPECT_EQ(Text(window, IDC_MP_RESISTANCE), "1.00");
    EXPECT_EQ(Text(window, IDC_MP_INDUCTANCE), "2.00");
    // By model number: the demo's own, and another whose lines per revolution reach the commutation window.
    EXPECT_EQ(load("QMBM-17A2410"), "2.40 ohm 3.10 mH");
    EXPECT_EQ(load("QMBM-23A4820"), "1.00 ohm 2.00 mH");
    Screenshot(window, "demo-motor-parameters-loaded");
    EXPECT_EQ(load("QMBM-17A2410"), "2.40 ohm 3.10 mH");
    for (const CString& line : Messages())
        EXPECT_EQ(line.Find("Could not find match"), -1) << line.GetString();
    EXPECT_EQ(Frame()->GetUpdateList()->GetOpenCount("CQvxGuiTavroCommutationSheet"), 1);
    // The feedback page, as the user opens its tab.
    auto* sheet = dynamic_cast<CGuiUpdatePropSheet*>(commutation);
    ASSERT_NE(sheet, nullptr);
    CWnd* feedback = nullptr;
    for (int page = 0; page < sheet->GetPageCount() && !feedback; ++page) {
        CRect tab;
        sheet->GetTabControl()->GetItemRect(page, &tab);
        kvtest::ClickAt(sheet->GetTabControl(), tab.CenterPoint());
        ASSERT_TRUE(Wait([&] { return sheet->GetActiveIndex() == page; }));
        if (sheet->GetPage(page)->GetDlgItem(IDC_CFBK_LINES_WORK))
            feedback = sheet->GetPage(page);
    }
    ASSERT_NE(feedback, nullptr);
    auto lines = [&] {
        CString text = Text(feedback, IDC_CFBK_LINES_WORK);
        text.Remove(',');
        return text;
    };
    EXPECT_TRUE(Wait([&] { return lines() == "1000"; }, 30000)) << lines().GetString();
    Screenshot(commutation->GetWnd(), "demo-tavro-commutation-loaded");
}

// A bandwidth typed and left for another field is fitted as Enter would: the
// drive receives the gains of the typed bandwidth, and a window opened later
// reads that bandwidth back from them.
TEST_F(DemoDriveWindowsTest, ABandwidthLeftForAnotherFieldIsWhatTheDriveReceives)
{
    CGuiUpdateItem* item = Open({kKreln, "&Setup|Motor &Parameters...", "CQvxGuiSetupAutoManualTuningDlg"});
    ASSERT_NE(item, nullptr);
    SettledTexts(item);
    Messages();
    CWnd* window = item->GetWnd();
    ASSERT_NE(Text(window, IDC_MP_BANDWIDTH), "300");
    CCommManagerTraceClient trace;
    Frame()->GetCommManager().AddClient(&trace);
    TypeOver(window->GetDlgItem(IDC_MP_BANDWIDTH), "300");
    kvtest::Click(window->GetDlgItem(IDC_MP_RESISTANCE));
    AfxQueueScriptedAnswer(IDOK);
    kvtest::Click(window->GetDlgItem(IDC_MP_SEND));
    const std::vector<CString> asked = Messages();
    ASSERT_FALSE(asked.empty());
    EXPECT_NE(asked.back().Find("Press OK to send"), -1) << Joined(asked);
    EXPECT_EQ(Text(window, IDC_MP_BANDWIDTH_DRIVE), "300");
    // The gains of 300 Hz for the demo motor on the demo Kreln, as Enter fits them.
    std::vector<LONG> proportional;
    Wait([&] {
        CAmpMsg message;
        DWORD tag = 0;
        while (trace.GetNextItem(message, tag))
            if (tag == 1 && message.m_width > 0 && message.m_address == kKreln && message.m_code == 7472)
                proportional.push_back(message.m_value);
        return !proportional.empty();
    });
    Frame()->GetCommManager().RemoveClient(&trace);
    EXPECT_EQ(proportional, std::vector<LONG>{26660});
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Window|Close All Setup Windows"));
    ASSERT_TRUE(Wait([&] { return !Frame()->GetUpdateList()->Contains(item); }));

    item = Open({kKreln, "&Setup|Motor &Parameters...", "CQvxGuiSetupAutoManualTuningDlg"});
    ASSERT_NE(item, nullptr);
    SettledTexts(item);
    const double bandwidth = atof(Text(item->GetWnd(), IDC_MP_BANDWIDTH));
    EXPECT_NEAR(bandwidth, 300.0, 20.0) << "the drive holds the gains of 300 Hz";
}

// Another motor loaded gets gains fitted to it at the bandwidth the old gains give it: the
// one a send leaves the drive with, as a window opened afterwards reads it back.
TEST_F(DemoDriveWindowsTest, AnotherMotorShowsTheBandwidthTheGainsGiveIt)
{
    CGuiUpdateItem* item = Open({kKreln, "&Setup|Motor &Parameters...", "CQvxGuiSetupAutoManualTuningDlg"});
    ASSERT_NE(item, nullptr);
    SettledTexts(item);
    Messages();
    CWnd* window = item->GetWnd();
    const double before = atof(Text(window, IDC_MP_BANDWIDTH));
    const CString gains = Text(window, IDC_MP_GIP) + " " + Text(window, IDC_MP_GII);
    auto* number = dynamic_cast<CDPopupSelectListEditCtrl*>(window->GetDlgItem(IDC_MP_PART_NUMBER));
    ASSERT_NE(number, nullptr);
    TypeOver(number, "QX17-24-1000");
    number->ClosePopup();
    kvtest::Click(window->GetDlgItem(IDC_MP_LOAD_DEFAULTS));
    ASSERT_EQ(Text(window, IDC_MP_RESISTANCE) + " " + Text(window, IDC_MP_INDUCTANCE), "2.40 3.10");
    // The loaded motor's own fit, not the gains of the motor before.
    EXPECT_NE(Text(window, IDC_MP_GIP) + " " + Text(window, IDC_MP_GII), gains);
    EXPECT_EQ(Text(window, IDC_MP_GII), "5.94");
    const double shown = atof(Text(window, IDC_MP_BANDWIDTH));
    EXPECT_NEAR(shown, 960, 60) << "was " << before;
    Screenshot(window, "demo-motor-parameters-other-motor");
    AfxQueueScriptedAnswer(IDOK);
    kvtest::Click(window->GetDlgItem(IDC_MP_SEND));
    Messages();
    // Closed once the drive's column shows what was sent, as a user would see it.
    EXPECT_TRUE(Wait([&] {
        return atof(Text(window, IDC_MP_BANDWIDTH_DRIVE)) == shown && Text(window, IDC_MP_RESISTANCE_DRIVE) == "2.40";
    })) << Text(window, IDC_MP_BANDWIDTH_DRIVE).GetString() << " " << Text(window, IDC_MP_RESISTANCE_DRIVE).GetString();
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Window|Close All Setup Windows"));
    ASSERT_TRUE(Wait([&] { return Frame()->GetUpdateList()->IsEmpty(); }));
    Messages();

    item = Open({kKreln, "&Setup|Motor &Parameters...", "CQvxGuiSetupAutoManualTuningDlg"});
    ASSERT_NE(item, nullptr);
    SettledTexts(item);
    EXPECT_EQ(Text(item->GetWnd(), IDC_MP_RESISTANCE), "2.40");
    EXPECT_EQ(atof(Text(item->GetWnd(), IDC_MP_BANDWIDTH)), shown) << "the drive holds what the window showed";
}

// The bus voltage is held to its limits before it is listed and sent.
TEST_F(DemoDriveWindowsTest, ABusVoltageAboveItsLimitIsHeldToItBeforeSending)
{
    CGuiUpdateItem* item = Open({kKreln, "&Setup|Motor &Parameters...", "CQvxGuiSetupAutoManualTuningDlg"});
    ASSERT_NE(item, nullptr);
    SettledTexts(item);
    Messages();
    CWnd* window = item->GetWnd();
    TypeOver(window->GetDlgItem(IDC_MP_BUS), "5000");
    AfxQueueScriptedAnswer(IDOK);
    AfxQueueScriptedAnswer(IDOK);
    kvtest::Click(window->GetDlgItem(IDC_MP_SEND));
    const std::vector<CString> asked = Messages();
    ASSERT_GE(asked.size(), 2u) << Joined(asked);
    EXPECT_NE(asked.front().Find("Nominal DC Bus"), -1) << Joined(asked);
    EXPECT_NE(asked.front().Find("1000"), -1) << Joined(asked);
    EXPECT_NE(asked.back().Find("Nominal DC Bus = 1000"), -1) << Joined(asked);
    EXPECT_EQ(Text(window, IDC_MP_BUS), "1000");
    EXPECT_TRUE(Wait([&] { return Text(window, IDC_MP_BUS_DRIVE) == "1000"; }, 30000))
        << Text(window, IDC_MP_BUS_DRIVE).GetString();
}

// The Tavro's position step 0 -> 2000 as a sample test of 1.2 s, started while
// the scope's sweep stands half way: the scope the tuning window opens shows the
// test whole on one sweep (it starts at the left edge, and Pause pressed as it
// starts freezes the whole test and a period after it), the command and the
// response, overshoot and undershoot included, on its y scale.
TEST_F(DemoDriveWindowsTest, TheStepTestsScopeHoldsTheStepAndItsResponse)
{
    CQvxGuiSetupServoTuningDlg* tuning = nullptr;
    CQvxScopeDlg* scope = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenStepTest("2000", "1", "0.6", "0.6", tuning, scope));
    EXPECT_NEAR(scope->m_dXMax - scope->m_dXMin, 2.4, 1e-6) << "the test and a period for its settling";
    const double sweep = scope->m_dXMax - scope->m_dXMin;
    ASSERT_TRUE(Wait([&] {
        const double along = (scope->m_pPlotArea->m_dCurrentTime - scope->m_dXMin) / sweep;
        return along > 0.4 && along < 0.6;
    })) << "the sweep half way";
    AfxQueueScriptedAnswer(IDYES);
    AfxQueueScriptedAnswer(IDYES);
    kvtest::Click(tuning->GetDlgItem(IDC_ST_START));
    ASSERT_TRUE(tuning->IsTestRunning()) << Joined(Messages());
    kvtest::Click(scope->GetDlgItem(IDC_SCOPE_PAUSE));
    ASSERT_TRUE(Wait([&] { return scope->GetPauseRequest() == 2; }, 10000)) << "frozen at the sweep's end";
    // The frozen sweep shows the command's step up from its left edge and its return.
    scope->RedrawWindow();
    AfxPumpMessages();
    CBitmap image;
    Render(*scope, image);
    const CRect area = scope->m_pPlotArea->m_plotRect;
    const auto row = [&](double value) {
        return area.bottom - static_cast<int>((value - scope->m_dYMin) / (scope->m_dYMax - scope->m_dYMin) * area.Height());
    };
    const auto commandAt = [&](int x, int y) {
        for (int dy = -2; dy <= 2; ++dy)
            if (Near(image.GetPixel(x, y + dy), scope->m_traces[0].Color, 30))
                return true;
        return false;
    };
    int up = -1, down = -1;
    for (int x = area.left; x < area.right; ++x) {
        if (up < 0 && commandAt(x, row(2000)))
            up = x;
        else if (up >= 0 && commandAt(x, row(0)))
            down = x;
    }
    EXPECT_TRUE(up >= area.left && up < area.left + area.Width() * 3 / 10)
        << "the step starts at the left edge: column " << up << " of " << area.left << " to " << area.right;
    EXPECT_GT(down, up) << "and returns before the right edge";
    // What the frozen sweep shows of the test and of the response settling after it.
    std::vector<double> lows(2, 0.0), highs(2, 0.0);
    const auto shown = [&] {
        for (int trace = 0; trace < 2; ++trace) {
            double x0 = 0, x1 = 0, low = 0, high = 0;
            if (scope->GetTraceMinMax(trace, x0, x1, low, high)) {
                lows[trace] = std::min(lows[trace], low);
                highs[trace] = std::max(highs[trace], high);
            }
        }
    };
    ASSERT_TRUE(Wait([&] { shown(); return !tuning->IsTestRunning(); }, 30000));
    EXPECT_TRUE(Wait([&] { shown(); return highs[1] > 2400 && lows[1] < -400; }, 5000))
        << "the response overshoots and undershoots: " << lows[1] << " to " << highs[1];
    Screenshot(scope, "demo-2-step-test-scope");
    for (int trace = 0; trace < 2; ++trace) {
        EXPECT_GE(lows[trace], scope->m_dYMin) << trace;
        EXPECT_LE(highs[trace], scope->m_dYMax) << trace;
    }
    EXPECT_LT(scope->m_dYMax - scope->m_dYMin, 2000 * 2.5) << "the step still fills the plot";
    kvtest::Click(tuning->GetDlgItem(IDC_ST_ENABLE));
    ASSERT_TRUE(Wait([&] { return tuning->GetEnableBit() == 0; }));
    Messages();
}

// The Tavro's position step 0 -> 2000 twice as a sample test (steps of 0.5 s,
// 0.1 s between them), its scope open and monitoring: no later sweep wipes the
// test, and once it has ended the scope holds one sweep with the whole of it,
// from its first command at the left edge to the response at rest after the
// last step, until the user restarts monitoring.
TEST_F(DemoDriveWindowsTest, AnEndedStepTestStaysWholeOnTheScopeUntilMonitoringResumes)
{
    CQvxGuiSetupServoTuningDlg* tuning = nullptr;
    CQvxScopeDlg* scope = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenStepTest("2000", "2", "0.5", "0.1", tuning, scope));
    const double sweep = scope->m_dXMax - scope->m_dXMin;
    AfxQueueScriptedAnswer(IDYES);
    AfxQueueScriptedAnswer(IDYES);
    kvtest::Click(tuning->GetDlgItem(IDC_ST_START));
    ASSERT_TRUE(tuning->IsTestRunning()) << Joined(Messages());
    double laterSweep = 0;
    const auto sweeps = [&] {
        if (scope->m_pPlotArea->m_dCurrentTime > 0)
            laterSweep = std::max(laterSweep, scope->m_dXRangeStart);
    };
    ASSERT_TRUE(Wait([&] { sweeps(); return !tuning->IsTestRunning(); }, 30000));
    const std::vector<CString> said = Messages();
    EXPECT_NE(std::find(said.begin(), said.end(), "Step response test finished."), said.end()) << Joined(said);
    ASSERT_TRUE(Wait([&] { sweeps(); return scope->GetPauseRequest() == 2; }, 15000)) << "held";
    EXPECT_EQ(laterSweep, 0.0) << "the sweep that began with the test is the one held";
    EXPECT_EQ(Text(scope, IDC_SCOPE_PAUSE), "Restart");

    // What the held sweep shows: the command's two steps, the first from the left
    // edge, then the response settling after the last, to the right edge.
    scope->RedrawWindow();
    AfxPumpMessages();
    CBitmap image;
    Render(*scope, image);
    Screenshot(scope, "demo-2-step-test-held");
    const CRect area = scope->m_pPlotArea->m_plotRect;
    const auto row = [&](double value) {
        return area.bottom - static_cast<int>((value - scope->m_dYMin) / (scope->m_dYMax - scope->m_dYMin) * area.Height());
    };
    const auto drawn = [&](int trace, int x, int y) {
        for (int dy = -2; dy <= 2; ++dy)
            if (Near(image.GetPixel(x, y + dy), scope->m_traces[trace].Color, 30))
                return true;
        return false;
    };
    // The columns from each rise of the command to 2000 to its return to 0 (where
    // the response crosses it, the command is hidden for a few columns).
    std::vector<std::pair<int, int>> steps;
    bool up = false;
    for (int x = area.left; x < area.right; ++x) {
        if (drawn(0, x, row(2000))) {
            if (!up)
                steps.emplace_back(x, x);
            up = true;
            steps.back().second = x;
        } else if (drawn(0, x, row(0))) {
            up = false;
        }
    }
    ASSERT_EQ(steps.size(), 2u) << "both steps";
    EXPECT_LT(steps.front().first, area.left + area.Width() / 10) << "the first from the left edge";
    int lowest = area.top, restLeft = area.right, restRight = area.left, farthest = 0;
    for (int x = steps.back().second; x < area.right; ++x)
        for (int y = area.top; y < area.bottom; ++y) {
            if (!Near(image.GetPixel(x, y), scope->m_traces[1].Color, 30))
                continue;
            lowest = std::max(lowest, y);
            if (x >= area.right - area.Width() / 10) {
                farthest = std::max(farthest, std::abs(y - row(0)));
                restLeft = std::min(restLeft, x);
                restRight = std::max(restRight, x);
            }
        }
    EXPECT_GT(lowest, row(-400)) << "the undershoot after the last step";
    EXPECT_LE(farthest, row(-50) - row(0) + 2) << "at rest at the right: within 50 counts of 0";
    EXPECT_GE(restRight, area.right - area.Width() / 50) << "the response drawn to the right edge";
    EXPECT_LE(restLeft, area.right - area.Width() / 12);

    // Held while the user reads it, until Restart.
    const double held = scope->m_dXRangeEnd;
    AfxPumpMessagesUntil([] { return false; }, 2 * static_cast<int>(sweep * 1000));
    scope->RedrawWindow();
    AfxPumpMessages();
    EXPECT_EQ(scope->GetPauseRequest(), 2);
    EXPECT_EQ(scope->m_dXRangeStart, 0.0);
    EXPECT_EQ(scope->m_dXRangeEnd, held);
    kvtest::Click(scope->GetDlgItem(IDC_SCOPE_PAUSE));
    EXPECT_EQ(scope->GetPauseRequest(), 0);
    EXPECT_DOUBLE_EQ(scope->m_dXMax - scope->m_dXMin, sweep) << "the sweep set again";
    EXPECT_TRUE(Wait([&] { return Text(scope, IDC_SCOPE_STATUS) == " Monitoring..."; }));
    kvtest::Click(tuning->GetDlgItem(IDC_ST_ENABLE));
    ASSERT_TRUE(Wait([&] { return tuning->GetEnableBit() == 0; }));
    Messages();
}

// A careful engineer reads both questions before answering: the sample test
// then runs all its steps, counted down from the first.
TEST_F(DemoDriveWindowsTest, AStepTestWhoseQuestionsAreAnsweredLateRunsItsSteps)
{
    CGuiUpdateItem* item = Open({kKreln, "&Setup|Servo T&uning...", "CQvxGuiSetupServoTuningDlg"});
    ASSERT_NE(item, nullptr);
    auto* tuning = dynamic_cast<CQvxGuiSetupServoTuningDlg*>(item);
    ASSERT_NE(tuning, nullptr);
    // The Kreln in position mode, its axis far from the step: the first move is questioned.
    tuning->SendCommand(kKreln, demo_codes::MOD, 4);
    tuning->SendCommand(kKreln, kPositionCommand, 5000);
    ASSERT_TRUE(Wait([&] { return tuning->GetModeWord() == 4; }, 30000));
    SettledTexts(item);
    ASSERT_TRUE(Wait([&] { return tuning->GetDlgItem(IDC_ST_SETUP_PARAMS)->IsWindowEnabled(); }));
    kvtest::Click(tuning->GetDlgItem(IDC_ST_SETUP_PARAMS));
    CWnd* generator = tuning->GetFunctionGenDialog();
    ASSERT_TRUE(Wait([&] { return (generator = tuning->GetFunctionGenDialog()) && generator->IsWindowVisible(); }));
    kvtest::Click(generator->GetDlgItem(IDC_TFG_SAMPLE));
    kvtest::Click(generator->GetDlgItem(IDC_TFG_BIDIRECTIONAL));
    TypeOver(generator->GetDlgItem(IDC_TFG_BASE), "0");
    TypeOver(generator->GetDlgItem(IDC_TFG_TARGET), "200");
    TypeOver(generator->GetDlgItem(IDC_TFG_STEPS), "3");
    TypeOver(generator->GetDlgItem(IDC_TFG_DURATION), "0.5");
    TypeOver(generator->GetDlgItem(IDC_TFG_DWELL), "0.2");
    kvtest::Click(generator->GetDlgItem(IDOK));
    ASSERT_TRUE(Wait([&] { return tuning->GetDlgItem(IDC_ST_START)->IsWindowEnabled(); }));
    EXPECT_TRUE(Wait([&] { return Text(tuning, IDC_ST_START) == "Start (Sample)"; }));
    kvtest::Click(tuning->GetDlgItem(IDC_ST_ENABLE));
    ASSERT_TRUE(Wait([&] { return tuning->GetEnableBit() != 0; }));
    Messages();

    // Each question is read for a while, the program running meanwhile, then answered Yes.
    std::vector<CString> questions;
    kvtest::AnswerShownBoxesLate({IDYES, IDYES}, 5000, &questions);
    AfxSetScriptedMode(FALSE);
    kvtest::Click(tuning->GetDlgItem(IDC_ST_START));
    AfxSetScriptedMode(TRUE);
    kvtest::AnswerShownBoxesLate({}, 0, nullptr);
    ASSERT_EQ(questions.size(), 2u) << Joined(questions);
    EXPECT_EQ(questions.front(), "Start step response?");
    EXPECT_NE(questions.back().Find("The first step moves the axis"), -1) << Joined(questions);
    ASSERT_TRUE(tuning->IsTestRunning()) << Joined(questions);
    EXPECT_EQ(Text(tuning, IDC_ST_START), "Stop");
    std::vector<CString> counts;
    ASSERT_TRUE(Wait([&] {
        const CString count = Text(tuning, IDC_ST_REMAINING);
        if (tuning->IsTestRunning() && (counts.empty() || counts.back() != count))
            counts.push_back(count);
        return !tuning->IsTestRunning();
    }, 60000));
    EXPECT_EQ(counts, (std::vector<CString>{" 3", " 2", " 1"})) << Joined(counts);
    const std::vector<CString> told = Messages();
    EXPECT_TRUE(std::any_of(told.begin(), told.end(), [](const CString& text) { return text.Find("Step response test finished.") != -1; }))
        << Joined(told);
}

// File > Exit while a step test runs asks the tuning window's exit question,
// not its close refusal; No lets the program exit with the test running.
TEST_F(DemoDriveWindowsTest, ExitDuringAStepTestAsksTheExitQuestion)
{
    CGuiUpdateItem* item = Open({kKreln, "&Setup|Servo T&uning...", "CQvxGuiSetupServoTuningDlg"});
    ASSERT_NE(item, nullptr);
    auto* tuning = dynamic_cast<CQvxGuiSetupServoTuningDlg*>(item);
    ASSERT_NE(tuning, nullptr);
    SettledTexts(item);
    kvtest::Click(tuning->GetDlgItem(IDC_ST_ENABLE));
    ASSERT_TRUE(Wait([&] { return tuning->GetEnableBit() != 0; }));
    ASSERT_TRUE(Wait([&] { return tuning->GetDlgItem(IDC_ST_START)->IsWindowEnabled(); }));
    Messages();
    for (int answer = 0; answer < 3; ++answer)
        AfxQueueScriptedAnswer(IDYES);
    kvtest::Click(tuning->GetDlgItem(IDC_ST_START));
    ASSERT_TRUE(tuning->IsTestRunning()) << Joined(Messages());
    Messages();
    AfxQueueScriptedAnswer(IDNO);
    AfxQueueScriptedAnswer(IDYES);  // leaving the enabled drive
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|E&xit"));
    ASSERT_TRUE(Wait([&] { return Frame() == nullptr; })) << "the exit went on";
    const std::vector<CString> asked = Messages();
    ASSERT_FALSE(asked.empty());
    EXPECT_NE(asked.front().Find("Stop tuning now?"), -1) << Joined(asked);
    for (const CString& line : asked)
        EXPECT_EQ(line.Find("Please stop the function generator"), -1) << Joined(asked);
}

// After a send the I2T prediction runs on the demo drive's own ratings: the
// current allowed for 10 s lies between its continuous and peak currents.
TEST_F(DemoDriveWindowsTest, MotorSafetyPredictsWithinTheDrivesRatings)
{
    for (int drive : {kKreln, kTavro}) {
        SCOPED_TRACE(drive);
        CGuiUpdateItem* item = Open({drive, "&Setup|Motor &Safety...", "CQvxGuiMotorSafetyDlg"});
        ASSERT_NE(item, nullptr);
        SettledTexts(item);
        CWnd* window = item->GetWnd();
        kvtest::Click(window->GetDlgItem(IDC_MSAFE_SEND));
        const auto shown = [&](int id) {
            CString text;
            window->GetDlgItemText(id, text);
            return std::string(text.GetString());
        };
        ASSERT_TRUE(Wait([&] { return shown(IDC_MSAFE_ALLOWED_TIME2) != "10"; }, 30000)) << "the prediction ran";
        Screenshot(window, ("demo-" + std::to_string(drive) + "-i2t").c_str());
        EXPECT_EQ(IdOutOfRange(window, "CQvxGuiMotorSafetyDlg"), "")
            << shown(IDC_MSAFE_ALLOWED_CURRENT1) << " A for 10 s, 15 A for " << shown(IDC_MSAFE_ALLOWED_TIME2) << " s";
        ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Window|Close All Setup Windows"));
        ASSERT_TRUE(Wait([&] { return !Frame()->GetUpdateList()->Contains(item); }));
        Messages();
    }
}

namespace {
// The child of a window (or of its pages) that shows the text.
CWnd* FindShowing(CWnd* window, const char* text)
{
    for (CWnd* child = window->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
        CString shown;
        child->GetWindowText(shown);
        if (shown == text && child->IsWindowVisible())
            return child;
        if (CWnd* inner = FindShowing(child, text))
            return inner;
    }
    return nullptr;
}

// Tab until the control has the focus, as a user without a mouse gets there in its window.
bool TabTo(CWnd* window, CWnd* control)
{
    if (!window->IsChild(CWnd::GetFocus()))
        window->SetFocus();
    for (int press = 0; press < 200 && CWnd::GetFocus() != control; ++press) {
        CWnd* focus = CWnd::GetFocus();
        if (!focus)
            return false;
        kvtest::PressKey(focus, VK_TAB);
    }
    return CWnd::GetFocus() == control;
}
}  // namespace

// A user who reaches ENABLE DRIVE by Tab presses it with Space or Enter: each press
// enables or disables the drive once, in every window that has the button.
TEST_F(DemoDriveWindowsTest, SpaceAndEnterOnTheEnableButtonEnableAndDisableTheDrive)
{
    const DemoWindow windows[] = {
        {kKreln, "&Setup|Servo T&uning...", "CQvxGuiSetupServoTuningDlg"},
        {kTavro, "OPENGUI(\"TAVRO_AUTOPHASING\")", "CQvxAutoPhasingDlg"},
        {kTavro, "&Setup|Tavro Drive|Drive Mode...", "CQvxGuiAmpModeSettingsSheet"},
        {kTavro, "&Setup|&Control Panel", "CQvxGuiCPanelDlg"},
    };
    for (const DemoWindow& window : windows) {
        SCOPED_TRACE(window.className);
        CGuiUpdateItem* item = Open(window);
        ASSERT_NE(item, nullptr);
        CWnd* button = nullptr;
        ASSERT_TRUE(Wait([&] { return (button = FindShowing(item->GetWnd(), "ENABLE DRIVE")) && button->IsWindowEnabled(); }));
        ASSERT_TRUE(TabTo(item->GetWnd(), button));
        for (const UINT key : {VK_SPACE, VK_SPACE, VK_RETURN, VK_RETURN}) {
            const int enabled = item->GetEnableBit() ? 0 : 1;
            kvtest::PressKey(button, key);
            ASSERT_TRUE(Wait([&] { return item->GetEnableBit() == enabled; })) << (key == VK_SPACE ? "Space" : "Enter");
            ASSERT_TRUE(Wait([&] { return Text(item->GetWnd(), button->GetDlgCtrlID()) ==
                                          (enabled ? "DISABLE DRIVE" : "ENABLE DRIVE"); }));
            ASSERT_TRUE(Frame()->GetUpdateList()->Contains(item)) << "the key pressed the button, nothing else";
        }
        ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Window|Close All Setup Windows"));
        ASSERT_TRUE(Wait([&] { return !Frame()->GetUpdateList()->Contains(item); }));
        Messages();
    }
}

// The field that has the focus as a window opens has its text chosen, also once the
// drive's value has come in: what the user types replaces it.
TEST_F(DemoDriveWindowsTest, TypingIntoTheFieldFocusedAtOpeningReplacesItsValue)
{
    const struct {
        DemoWindow window;
        int field;
    } cases[] = {
        {{kKreln, "&Setup|Motor &Parameters...", "CQvxGuiSetupAutoManualTuningDlg"}, IDC_MP_RESISTANCE},
        {{kKreln, "&Setup|Servo T&uning...", "CQvxGuiSetupServoTuningDlg"}, IDC_ST_LOOP_GAIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window.className);
        CGuiUpdateItem* item = Open(c.window);
        ASSERT_NE(item, nullptr);
        SettledTexts(item);
        CWnd* field = item->GetWnd()->GetDlgItem(c.field);
        // On a loaded machine the new window may become active a little after its texts settle.
        ASSERT_TRUE(Wait([&] { return CWnd::GetFocus() == field; })) << "the field has the focus";
        ASSERT_NE(Text(item->GetWnd(), c.field), "") << "the drive's value is shown";
        kvtest::PressKey(field, '9');
        EXPECT_EQ(Text(item->GetWnd(), c.field), "9");
        ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Window|Close All Setup Windows"));
        Wait([&] { return !Frame()->GetUpdateList()->Contains(item); });
        Messages();
    }
}

// Esc closes Motor Parameters as it closes the other windows with a Close
// button, also while its part-number box holds text not yet looked up.
TEST_F(DemoDriveWindowsTest, EscClosesMotorParametersWithTextInItsPartNumberBox)
{
    CGuiUpdateItem* item = Open({kKreln, "&Setup|Motor &Parameters...", "CQvxGuiSetupAutoManualTuningDlg"});
    ASSERT_NE(item, nullptr);
    SettledTexts(item);
    auto* number = dynamic_cast<CDPopupSelectListEditCtrl*>(item->GetWnd()->GetDlgItem(IDC_MP_PART_NUMBER));
    ASSERT_NE(number, nullptr);
    // The first Esc closes the list, as a drop-down's does; the next the window. A desktop
    // may give the keyboard to the list's window or leave it in the box: Esc is typed there.
    for (const bool keysInBox : {false, true}) {
        SCOPED_TRACE(keysInBox ? "keys in the box" : "keys in the list");
        number->SetWindowText("");
        kvtest::ClickAt(number, CPoint(5, 5));
        kvtest::TypeText(number, "QX23");
        ASSERT_NE(number->GetPopup(), nullptr) << "typing opens the list of matching numbers";
        if (keysInBox)
            number->SetFocus();
        CWnd* typedIn = CWnd::GetFocus();
        ASSERT_EQ(typedIn, keysInBox ? static_cast<CWnd*>(number) : &number->GetPopup()->GetList());
        kvtest::PressKey(typedIn, VK_ESCAPE);
        ASSERT_EQ(number->GetPopup(), nullptr);
        ASSERT_TRUE(Frame()->GetUpdateList()->Contains(item));
        EXPECT_EQ(Text(item->GetWnd(), IDC_MP_PART_NUMBER), "QX23");
    }
    kvtest::PressKey(CWnd::GetFocus(), VK_ESCAPE);
    EXPECT_TRUE(Wait([&] { return !Frame()->GetUpdateList()->Contains(item); }));
    EXPECT_EQ(Messages(), std::vector<CString>{});
}

// Alt+S typed in a drive window's field opens the main window's Setup menu, as it
// does there, and the field keeps what was typed before.
TEST_F(DemoDriveWindowsTest, AltSInServoTuningOpensTheSetupMenuAndTypesNothing)
{
    CGuiUpdateItem* item = Open({kTavro, "&Setup|Servo T&uning...", "CQvxGuiSetupServoTuningDlg"});
    ASSERT_NE(item, nullptr);
    SettledTexts(item);
    CWnd* integral = item->GetWnd()->GetDlgItem(IDC_ST_VEL_I);
    TypeOver(integral, "53");
    kvtest::PressMenuKey(item->GetWnd(), 'S', true);
    EXPECT_EQ(kvtest::OpenMenuTitle(Frame()), "&Setup");
    kvtest::PressMenuKey(Frame(), VK_ESCAPE);
    EXPECT_EQ(Text(item->GetWnd(), IDC_ST_VEL_I), "53");
}

// F1 in Motor Parameters shows its own page, which explains each of its controls.
TEST_F(DemoDriveWindowsTest, F1InMotorParametersShowsItsOwnPage)
{
    CGuiUpdateItem* item = Open({kKreln, "&Setup|Motor &Parameters...", "CQvxGuiSetupAutoManualTuningDlg"});
    ASSERT_NE(item, nullptr);
    kvtest::PressKey(item->GetWnd()->GetDlgItem(IDC_MP_BANDWIDTH), VK_F1);
    CHelpWnd& help = Frame()->GetHelpWindow();
    ASSERT_TRUE(help.IsWindowVisible());
    EXPECT_EQ(1728, help.GetShownTopic());
    const CString page = help.GetBrowser().GetDocumentText();
    for (const char* control : {"Motor Resistance (ohms)", "Motor Inductance (mH)", "Nominal DC Bus (volts)",
                                "Proportional Current Gain (%)", "Integral Current Gain (%)", "Master Gain (GIM)",
                                "Current Loop Bandwidth (Hz)", "Manual Tuning", "Fine Tuning", "3-Phase",
                                "Calculate Auto Tuning", "Send Values to Drive", "ENABLE DRIVE",
                                "Quorvex Motor Part or Model Number", "Load Default Values*", "Close"})
        EXPECT_NE(page.Find(control), -1) << control;
}

// The oscilloscope's first view of the demo motor moved to and fro: velocity,
// position and current each swing over a readable share of the one y axis,
// none off it.
TEST_F(DemoDriveWindowsTest, TheDefaultScopeViewShowsEachTraceReadable)
{
    CGuiUpdateItem* panel = Open({kKreln, "&Setup|&Control Panel", "CQvxGuiCPanelDlg"});
    ASSERT_NE(panel, nullptr);
    auto* panelDlg = dynamic_cast<CGuiUpdateDlg*>(panel);
    ASSERT_NE(panelDlg, nullptr);
    panelDlg->SendCommand(kKreln, demo_codes::MOD, 2);  // velocity mode, as Select Mode sets it
    ASSERT_TRUE(Wait([&] { return Text(panelDlg, IDC_CPANEL_COMMAND_LABEL).Find("Velocity") != -1; }, 30000))
        << "the panel commands velocity";
    SettledTexts(panel);
    kvtest::Click(panel->GetWnd()->GetDlgItem(IDC_CPANEL_ENABLE));
    ASSERT_TRUE(Wait([&] { return panel->GetEnableBit() != 0; })) << "the panel enabled the drive";
    Messages();
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Tools|&Oscilloscope"));
    CQvxScopeDlg* scope = Frame()->GetOscilloscope();
    ASSERT_NE(scope, nullptr);
    const double low = scope->m_dYMin, high = scope->m_dYMax;
    ASSERT_GT(high, low);
    constexpr int kTraces = 3;
    std::vector<double> lows(kTraces, 0), highs(kTraces, 0);
    // The motor turns one way, stops, turns back: 3 s at 1200 rpm move the
    // position trace (counts x0.02) about 2500 up and back.
    CommandCycle mover(panel, {"1200", "0", "-1200", "0"}, std::chrono::milliseconds(3000));
    const auto swings = [&] {
        mover.Next();
        for (int trace = 0; trace < kTraces; ++trace) {
            double x0 = 0, x1 = 0;
            if (!scope->GetTraceMinMax(trace, x0, x1, lows[trace], highs[trace]) ||
                highs[trace] - lows[trace] < (high - low) / 4)
                return false;
        }
        return true;
    };
    const bool readable = Wait(swings, 30000);
    Screenshot(scope, "demo-scope-default");
    EXPECT_TRUE(readable) << "each trace swings over a quarter of the axis";
    for (int trace = 0; trace < kTraces; ++trace) {
        EXPECT_GE(lows[trace], low) << trace;
        EXPECT_LE(highs[trace], high) << trace;
    }
    kvtest::Click(panel->GetWnd()->GetDlgItem(IDC_CPANEL_ENABLE));
    ASSERT_TRUE(Wait([&] { return panel->GetEnableBit() == 0; }));
}

// The Kreln's Model Information list opened as the twelfth window, after the oscilloscope
// and ten other windows: its rows come as soon as those of a window opened alone, while the
// oscilloscope keeps sampling.
TEST_F(DemoDriveWindowsTest, TheModelInformationListFillsBesideARunningOscilloscope)
{
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Tools|&Oscilloscope"));
    int opened = 1;
    for (const DemoWindow& window : kWindows) {
        if (window.drive != kKreln || std::string(window.className) == "CQvxGuiModelInfoListDlg" || opened == 11)
            continue;
        CGuiUpdateItem* other = Open(window);
        ASSERT_NE(other, nullptr) << window.className;
        ASSERT_TRUE(Wait([&] { return other->AreStagesDone(); })) << window.className;
        ++opened;
    }
    Messages();
    const auto start = std::chrono::steady_clock::now();
    CGuiUpdateItem* item = Open({kKreln, "&Setup|&Model Info", "CQvxGuiModelInfoListDlg"});
    ASSERT_NE(item, nullptr);
    auto* list = dynamic_cast<CListCtrl*>(item->GetWnd()->GetDlgItem(2752));
    ASSERT_NE(list, nullptr);
    // Every row that reads the drive shows its value ("Drive" heads the rows).
    const auto filled = [&] {
        if (list->GetItemCount() < 4)
            return false;
        for (int row = 1; row < list->GetItemCount(); ++row)
            if (list->GetItemText(row, 1).IsEmpty())
                return false;
        return true;
    };
    ASSERT_TRUE(AfxPumpMessagesUntil(filled, 20000)) << "the list stayed empty";
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::seconds(3))
        << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    EXPECT_TRUE(Messages().empty());
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Window|Close All Setup Windows"));
}

// The oscilloscope's channel page reads a demo drive's signals through the drive's own
// conversion table: its type, told by the table if it has not come yet, picks the list.
TEST_F(DemoDriveWindowsTest, TheScopesChannelPageListsADemoDrivesSignalsByItsType)
{
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Tools|&Oscilloscope"));
    CQvxScopeDlg* scope = Frame()->GetOscilloscope();
    ASSERT_NE(scope, nullptr);
    bool ran = false;
    CScopeSettingSheet::OnNextOpen([&](CScopeSettingSheet& sheet) {
        ran = true;
        sheet.SendMessage(PSM_SETCURSEL, 1, 0);
        CScopeSettingsChannelsPpg& page = sheet.Channels;
        page.SelectChannel(5);
        ASSERT_TRUE(kvtest::PickItem(page.GetDlgItem(IDC_SSC_DRIVE), 0));
        auto* registers = static_cast<CComboBox*>(page.GetDlgItem(IDC_SSC_REGISTER));
        const auto last = [&] {
            CString text;
            registers->GetLBText(registers->GetCount() - 1, text);
            return text;
        };
        EXPECT_TRUE(Wait([&] { return registers->GetCount() > 2 && last() != CScopeSettingsChannelsPpg::kReadingSignals; }))
            << registers->GetCount() << " " << last();
        kvtest::Click(sheet.GetDlgItem(IDCANCEL));
    });
    kvtest::Click(scope->GetDlgItem(IDC_SCOPE_SETTINGS_SPLIT));
    EXPECT_TRUE(ran);
}

// Escape closes every drive window the menus open as its Close (or the title bar's close) does.
TEST_F(DemoDriveWindowsTest, EscapeClosesEveryDriveWindow)
{
    std::vector<DemoWindow> windows(std::begin(kWindows), std::end(kWindows));
    windows.push_back({kKreln, "&Tools|Terminal &Window...", "CQvxTerminalDlg"});
    windows.push_back({kKreln, "&Tools|Watch Registers", "CQvxWatchRegistersDlg"});
    windows.push_back({kKreln, "&Tools|Profile Generator", "CQvxGuiMoveBuilderDlg"});
    for (const DemoWindow& w : windows) {
        SCOPED_TRACE(testing::Message() << w.className << " drive " << w.drive);
        CGuiUpdateItem* item = Open(w);
        ASSERT_NE(item, nullptr);
        CWnd* window = item->GetWnd();
        Wait([&] { return item->AreStagesDone(); });
        CWnd* focus = nullptr;
        Wait([&] {
            focus = CWnd::GetFocus();
            return focus && (focus == window || window->IsChild(focus));
        });
        kvtest::PressKey(focus ? focus : window, VK_ESCAPE);
        const bool closed = Wait([&] { return !Frame()->GetUpdateList()->Contains(item); }, 2000);
        EXPECT_TRUE(closed);
        EXPECT_EQ(Joined(Messages()), "");
        if (!closed) {
            ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Window|Close All Setup Windows"));
            Wait([&] { return Frame()->GetUpdateList()->IsEmpty(); });
            Messages();
        }
    }
}

// Escape in a panel of a tabbed window (the Tavro commutation sheet's motor and feedback choices)
// closes the window too.
TEST_F(DemoDriveWindowsTest, EscapeInATabbedWindowsPanelClosesIt)
{
    auto* sheet = dynamic_cast<CQvxGuiTavroCommutationSheet*>(
        Open({kTavro, "&Setup|Tavro Drive|Commutation...", "CQvxGuiTavroCommutationSheet"}));
    ASSERT_NE(sheet, nullptr);
    SettledTexts(sheet);
    CWnd* choice = sheet->GetSubDlg().GetWindow(GW_CHILD);
    while (choice && !(choice->IsWindowVisible() && choice->IsWindowEnabled() && (choice->GetStyle() & WS_TABSTOP)))
        choice = choice->GetWindow(GW_HWNDNEXT);
    ASSERT_NE(choice, nullptr);
    choice->SetFocus();
    ASSERT_EQ(CWnd::GetFocus(), choice);
    kvtest::PressKey(choice, VK_ESCAPE);
    EXPECT_TRUE(Wait([&] { return !IsDriveWindowOpenHere("CQvxGuiTavroCommutationSheet"); }));
    EXPECT_EQ(Joined(Messages()), "");
}

// Tab out of any field of a tabbed window's pages takes what was typed there, also out of a
// page's last field, where the focus goes on to the tab strip or the window's buttons.
TEST_F(DemoDriveWindowsTest, TabOutOfEveryFieldOfATabbedWindowTakesItsEntry)
{
    for (const DemoWindow& w : {DemoWindow{kTavro, "&Setup|Tavro Drive|Commutation...", "CQvxGuiTavroCommutationSheet"},
                                DemoWindow{kTavro, "&Setup|Tavro Drive|Drive Mode...", "CQvxGuiAmpModeSettingsSheet"}}) {
        auto* sheet = dynamic_cast<CGuiUpdatePropSheet*>(Open(w));
        ASSERT_NE(sheet, nullptr);
        SettledTexts(sheet);
        int fieldPage = -1;
        for (int page = 0; page < sheet->GetPageCount(); ++page) {
            CRect tab;
            sheet->GetTabControl()->GetItemRect(page, &tab);
            kvtest::ClickAt(sheet->GetTabControl(), tab.CenterPoint());
            ASSERT_TRUE(Wait([&] { return sheet->GetActiveIndex() == page; }));
            CGuiUpdatePpg* shown = sheet->GetPage(page);
            for (CWnd* child = shown->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
                auto* field = dynamic_cast<CQvxGuiEditCtrl*>(child);
                if (!field || !field->IsWindowVisible() || !field->IsWindowEnabled() || (field->GetStyle() & ES_READONLY))
                    continue;
                SCOPED_TRACE(testing::Message() << w.className << " page " << page << " field " << field->GetDlgCtrlID());
                fieldPage = page;
                const CString before = Text(shown, field->GetDlgCtrlID());
                for (const bool back : {false, true}) {
                    Messages();
                    TypeOver(field, back ? "2y" : "1x");
                    kvtest::PressKey(field, VK_TAB, false, back);
                    EXPECT_EQ(Messages().size(), 1u) << (back ? "Shift+Tab" : "Tab") << " refuses the slip";
                    EXPECT_TRUE(Wait([&] { return CWnd::GetFocus() == field; })) << "and hands the focus back";
                    TypeOver(field, before);
                    kvtest::PressKey(field, VK_RETURN);
                    Messages();
                }
            }
        }
        // A click on another tab meets the slip as Tab does, and the page stays for it to be mended.
        const int page = fieldPage;
        ASSERT_GE(page, 0);
        CRect first;
        sheet->GetTabControl()->GetItemRect(page, &first);
        kvtest::ClickAt(sheet->GetTabControl(), first.CenterPoint());
        ASSERT_TRUE(Wait([&] { return sheet->GetActiveIndex() == page; }));
        CWnd* field = nullptr;
        for (CWnd* child = sheet->GetPage(page)->GetWindow(GW_CHILD); child && !field; child = child->GetWindow(GW_HWNDNEXT))
            if (dynamic_cast<CQvxGuiEditCtrl*>(child) && child->IsWindowVisible() && child->IsWindowEnabled() &&
                !(child->GetStyle() & ES_READONLY))
                field = child;
        ASSERT_NE(field, nullptr);
        Messages();
        TypeOver(field, "3z");
        CRect other;
        sheet->GetTabControl()->GetItemRect((page + 1) % sheet->GetPageCount(), &other);
        kvtest::ClickAt(sheet->GetTabControl(), other.CenterPoint());
        EXPECT_EQ(Messages().size(), 1u) << "the slip is refused as the tab is clicked";
        EXPECT_TRUE(Wait([&] { return CWnd::GetFocus() == field; }));
        EXPECT_EQ(sheet->GetActiveIndex(), page);
        ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Window|Close All Setup Windows"));
        Wait([&] { return Frame()->GetUpdateList()->IsEmpty(); });
        Messages();
    }
}
