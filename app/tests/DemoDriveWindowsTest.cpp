// The demo as a new user meets it: every setup and status window of both demo
// drives, opened from the menus after "&Demo", shows what a small real servo
// system could hold, and the motor windows take their values without warnings.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "AppTestFixture.h"
#include "framework/GuiUpdateItem.h"
#include "framework/GuiUpdateList.h"
#include "framework/GuiUpdatePropSheet.h"
#include "framework/QvxGuiEditCtrl.h"
#include "platform/core/Profile.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/TabCtrl.h"
#include "resources/ids/ControlPanelIds.h"
#include "resources/ids/ControlSignalsIds.h"
#include "resources/ids/SetupAutoManualTuningIds.h"
#include "resources/ids/MotorSafetyIds.h"
#include "testing/WindowShot.h"

namespace {

constexpr int kKreln = 1, kTavro = 2;

struct DemoWindow {
    int drive;
    const char* menu;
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
    {kKreln, "&Status|&Control Loop Signals...", "CQvxGuiStatusControlSignalDlg2"},
    {kKreln, "&Status|Last Drive Fault Status...", "CQvxLastFaultsLampDlg"},
    {kKreln, "&Status|Kreln Drive|Drive Status...", "CQvxStatusLampsDlg"},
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
    {kTavro, "&Status|&Control Loop Signals...", "CQvxGuiStatusControlSignalDlg2"},
    {kTavro, "&Status|Last Drive Fault Status...", "CQvxLastFaultsLampDlg"},
    {kTavro, "&Status|Tavro Drive|Drive Status...", "CQvxTavroStatusLampsDlg"},
    {kTavro, "&Status|Tavro Drive|Digital Inputs Status...", "CQvxGuiTavroGeneralDigitalInputsDlg"},
    {kTavro, "&Status|Tavro Drive|Motor and Other Status...", "CQvxGuiTavroDedicatedDigitalInputsDlg"},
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
    {"Number of Poles", 2, 100},
    {"Phase Lead (deg/krpm):", -15, 15},
    {"Phase Lead (deg/krpm)", -15, 15},
    {"Thermal time constant (sec):", 1, 10000},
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
};

std::string IdOutOfRange(CWnd* window, const char* className)
{
    for (const IdRange& range : kIdRanges) {
        if (std::string(range.className) != className)
            continue;
        CString text;
        window->GetDlgItemText(range.id, text);
        double value = 0;
        if (!text.IsEmpty() && (!IsNumber(text.GetString(), value) || value < range.low || value > range.high))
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
        ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|&Demo"));
        ASSERT_EQ(std::vector<CString>{"DEMO Communications active."}, Messages()) << "the demo library was restored";
    }
    void TearDown() override
    {
        if (Frame())
            kvtest::ChooseMenuItem(Frame(), "&File|&Close");
        AppFixture::TearDown();
    }

    CGuiUpdateItem* Open(const DemoWindow& window)
    {
        AfxWriteProfileInt("GENERAL", "DFLTDRV", window.drive);
        if (!kvtest::ChooseMenuItem(Frame(), window.menu))
            return nullptr;
        CGuiUpdateItem* item = nullptr;
        Wait([&] { return (item = Frame()->GetUpdateList()->FindItem(window.className, window.drive)) != nullptr; });
        return item;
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

// Each drive, enabled, turns the demo motor in the thousands of rpm its
// velocity scale can hold, never above its rated speed.
TEST_F(DemoDriveWindowsTest, AnEnabledDriveShowsItsVelocityInThousandsOfRpm)
{
    for (int drive : {kKreln, kTavro}) {
        SCOPED_TRACE(drive);
        CGuiUpdateItem* panel = Open({drive, "&Setup|&Control Panel", "CQvxGuiCPanelDlg"});
        ASSERT_NE(panel, nullptr);
        SettledTexts(panel);
        kvtest::Click(panel->GetWnd()->GetDlgItem(IDC_CPANEL_ENABLE));
        ASSERT_TRUE(Wait([&] { return panel->GetEnableBit() != 0; })) << "the panel enabled the drive";
        Messages();

        CGuiUpdateItem* signals = Open({drive, "&Status|&Control Loop Signals...", "CQvxGuiStatusControlSignalDlg2"});
        ASSERT_NE(signals, nullptr);
        double fastest = 0;
        std::vector<double> seen;
        ASSERT_TRUE(Wait([&] {
            CString text;
            signals->GetWnd()->GetDlgItemText(IDC_SIGNALS_VELOCITY_MEAS, text);
            if (text.IsEmpty())
                return false;
            const double rpm = atof(text);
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
