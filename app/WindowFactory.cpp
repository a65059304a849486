/*
 * Holds the command table and the GUI-name registrations of the drive windows, and turns a menu
 * command into an open window. RegisterWindowClasses puts each registered class that CRuntimeClass
 * knows into the id map. Find picks a command's row and ClassFor picks its class by display flags.
 * IsAvailable asks the map, or, for modal rows, whether a modal opener is set. Open then either
 * calls that opener or creates the window, after an optional drive count through the update list.
 * IsEnabled uses the same lookups together with the communication and backup state.
 */
#include "WindowFactory.h"

#include "framework/FactorySettings.h"
#include "framework/GuiUpdateDlg.h"
#include "framework/GuiUpdateDlgIdMap.h"
#include "framework/GuiUpdateList.h"
#include "platform/core/RuntimeClass.h"

namespace {
std::vector<FactoryRow>& MutableRows()
{
    // A function-local static, built on the first call and shared by every factory, so AddRow and
    // RemoveRow change it for all of them. A row's altClassName is tried when its first class
    // cannot be used; the model information and firmware rows also let ClassFor swap the class by
    // display flag.
    static std::vector<FactoryRow> rows = {
        {32791, "CQvxGuiSetupServoTuningDlg", false, kUpdateGeneric, nullptr},
        {32889, "CQvxCommTestDlg", false, kUpdateGeneric, nullptr},
        {32848, "CQvxGuiCPanelDlg", true, kUpdateGeneric, nullptr},
        {32877, "CQvxGuiModelInfoListDlg", false, kUpdateGeneric, nullptr},
        {32795, "QvxGuiSetupMode2", false, kUpdateGeneric, nullptr},
        {32789, "CQvxGuiMotorSafetyDlg", false, kUpdateGeneric, nullptr},
        {32812, "CQvxGuiStatusControlSignalDlg2", true, kUpdateGeneric, nullptr},
        {32796, "CQvxSetupAnalogIoDlg", false, kUpdateGeneric, nullptr},
        {32786, "CQvxGuiGcodeEncodersDlg", false, kUpdateGeneric, nullptr},
        {32816, "CQvxGuiSetupDigitalIoDlg", false, kUpdateGeneric, nullptr},
        {32875, "CQvxGuiSetupAutoManualTuningDlg", false, kUpdateGeneric, nullptr},
        {32817, "CQvxGuiTrajectoryGen", false, kUpdateGeneric, nullptr},
        {32790, "CQvxGuiCommutat", false, kUpdateGeneric, nullptr},
        {32797, "CQvxGuiSaveToNVMDlg", false, kUpdateGeneric, nullptr},
        {32799, "CQvxTerminalDlg", true, kUpdateGeneric, nullptr},
        {32906, "CQvxStatusLampsDlg", true, kUpdateGeneric, nullptr},
        {32908, "CQvxLastFaultsLampDlg", false, kUpdateGeneric, nullptr},
        {32924, "CQvxGuiSetupTavroDigitalInputDlg", false, kUpdateGeneric, nullptr},
        {32931, "CQvxGuiSetupTavroDigitalOutputDlg", false, kUpdateGeneric, nullptr},
        {32932, "CQvxGuiTavroGeneralDigitalInputsDlg", false, kUpdateGeneric, nullptr},
        {32933, "CQvxGuiTavroDedicatedDigitalInputsDlg", false, kUpdateGeneric, nullptr},
        {32935, "CQvxTavroStatusLampsDlg", false, kUpdateGeneric, nullptr},
        {32946, "CQvxGuiAmpModeSettingsSheet", false, kUpdateGeneric, nullptr},
        {32976, "CQvxDedicatedIoSettingsDlg", false, kUpdateNone, nullptr},
        {32977, "CQvxGuiTavroCommutationSheet", false, kUpdateGeneric, nullptr},
        {32838, "CQvxGuiSetupFilters", false, kUpdateGeneric, nullptr},
        {32984, "CQvxGuiTavroAnalogOutputDlg", false, kUpdateGeneric, nullptr},
        {32986, "CQvxStatusLampsDlg", true, kUpdateGeneric, "CQvxTavroStatusLampsDlg"},
        {32987, "CQvxWatchRegistersDlg", false, kUpdateNone, nullptr},
        {33019, "CQvxWatchRegistersDlg", false, kUpdateGeneric, nullptr},
        {33024, "CQvxGuiMoveBuilderDlg", false, kUpdateGeneric, nullptr},
        {33036, "CQvxGuiModelInfoListDlg", false, kUpdateNone, nullptr},
        {33038, "CQvxRegisterFlagTool", false, kUpdateNone, nullptr},
        {33067, "CLoadFirmwareDlg", false, kUpdateModal, nullptr},
        {33068, "CCustomerLoadFirmwareDlg", false, kUpdateModal, nullptr},
        {33069, "CCustomerLoadFirmwareDlg", false, kUpdateModal, "CLoadFirmwareDlg"},
    };
    // Find returns pointers into this vector, so AddRow and RemoveRow may leave those pointers
    // dangling.
    return rows;
}

// The command of the CQvxGuiModelInfoListDlg row, which ClassFor and UsesDisplayFlags treat
// specially.
constexpr UINT kModelInfoCommand = 32877;
}  // namespace

const std::vector<FactoryRow>& CWindowFactory::Rows() { return MutableRows(); }

void CWindowFactory::AddRow(const FactoryRow& row)
{
    // Removing first keeps commands unique: AddRow with an existing command replaces that row, and
    // the new row goes to the end of the table.
    RemoveRow(row.command);
    MutableRows().push_back(row);
}

// Erases every row with the command; an unknown command leaves the table as it is.
void CWindowFactory::RemoveRow(UINT command) { std::erase_if(MutableRows(), [command](const FactoryRow& r) { return r.command == command; }); }

const std::vector<GuiRegistration>& CWindowFactory::Registrations()
{
    // Built once, on first use. A class name the program does not hold is skipped by
    // RegisterWindowClasses, so its GUI name stays unregistered. The two masks are passed to
    // RegisterGui unchanged.
    static const std::vector<GuiRegistration> registrations = {
        {"MOTOR_PARAMS", "CQvxGuiSetupAutoManualTuningDlg", 6, 0},
        {"MOTOR_SAFETY", "CQvxGuiMotorSafetyDlg", 6, 0},
        {"MODE", "QvxGuiSetupMode2", 2, 0},
        {"ANALOGIO", "CQvxSetupAnalogIoDlg", 2, 0},
        {"ENCODERS", "CQvxGuiGcodeEncodersDlg", 2, 0},
        {"DIGITALIO", "CQvxGuiSetupDigitalIoDlg", 2, 0},
        {"TRAJECTORY_GEN", "CQvxGuiTrajectoryGen", 6, 0},
        {"COMMUTATION", "CQvxGuiCommutat", 2, 0},
        {"OPEN_COMM", "CSelectCommInterfaceDlg", 6, 0},
        {"SERVO_TUNING", "CQvxGuiSetupServoTuningDlg", 6, 0},
        {"TERMINAL", "CQvxTerminalDlg", 6, 0},
        {"FILTERS", "CQvxGuiSetupFilters", 6, 0},
        {"CONTROL_PANEL", "CQvxGuiCPanelDlg", 6, 0},
        {"MODEL_INFO", "CQvxGuiModelInfo", 6, 0},
        {"MODEL_INFO_2", "CQvxGuiModelInfoListDlg", 6, 0},
        {"SAVE_NVM", "CQvxGuiSaveToNVMDlg", 6, 0},
        {"LAST_FAULTS", "CQvxLastFaultsLampDlg", 6, 0},
        {"STATUS", "CQvxStatusLampsDlg", 2, 0},
        {"TAVRO_STATUS", "CQvxTavroStatusLampsDlg", 4, 0},
        {"TAVRO_GENERAL_DIGITAL_INPUTS", "CQvxGuiTavroGeneralDigitalInputsDlg", 4, 0},
        {"TAVRO_SETUP_GENERAL_DIGITAL_INPUTS", "CQvxGuiSetupTavroDigitalInputDlg", 4, 0},
        {"TAVRO_SETUP_GENERAL_DIGITAL_OUTPUTS", "CQvxGuiSetupTavroDigitalOutputDlg", 4, 0},
        {"TAVRO_DEDICATED_DIGITAL_INPUTS", "CQvxGuiTavroDedicatedDigitalInputsDlg", 4, 0},
        {"STATUS_CONTROL_SIGNALS", "CQvxGuiStatusControlSignalDlg2", 6, 0},
        {"AMP_MODE_SETTINGS_SHEET", "CQvxGuiAmpModeSettingsSheet", 4, 0},
        {"TAVRO_COMMUTATION_SETTINGS", "CQvxGuiTavroCommutationSheet", 4, 0},
        {"TAVRO_AUTOPHASING", "CQvxAutoPhasingDlg", 4, 0},
        {"TAVRO_ANAMOTORCALIB", "CQvxAnaMotorCalibrateDlg", 4, 0},
        {"TAVRO_ANALOGIO", "CQvxGuiTavroAnalogOutputDlg", 4, 0},
        {"WATCH_REGISTERS", "CQvxWatchRegistersDlg", 6, 0},
        {"MOVE_MAKER", "CQvxGuiMoveBuilderDlg", 6, 1},
        {"FLAG_TOOL", "CQvxRegisterFlagTool", 6, 0},
        // The two windows of commands without a menu item: the factory finds a class by its name here.
        {"COMM_TEST", "CQvxCommTestDlg", 6, 0},
        {"DEDICATED_IO_SETTINGS", "CQvxDedicatedIoSettingsDlg", 4, 0},
    };
    return registrations;
}

void CWindowFactory::RegisterWindowClasses()
{
    // The lookup by name registers only classes present in the program; commands for the rest stay
    // unavailable.
    for (const GuiRegistration& entry : Registrations())
        if (const CRuntimeClass* runtimeClass = CRuntimeClass::FromName(entry.className))
            m_registry.RegisterGui(entry.guiName, runtimeClass, entry.familyMask, entry.featureMask);
}

const FactoryRow* CWindowFactory::Find(UINT command) const
{
    // The first row with the command wins.
    for (const FactoryRow& row : Rows())
        if (row.command == command)
            return &row;
    return nullptr;
}

bool CWindowFactory::UsesDisplayFlags(const FactoryRow& row)
{
    // In the built-in table this holds for 32877 and for 33069, the one modal row with an
    // altClassName.
    return row.command == kModelInfoCommand || (row.update == kUpdateModal && row.altClassName);
}

const char* CWindowFactory::ClassFor(const FactoryRow& row, int displayFlags) const
{
    // Keep UsesDisplayFlags in step with the rules below.
    if (row.command == kModelInfoCommand && (displayFlags & kDisplayDebug))
        return "CQvxGuiModelInfo";
    // The factory flag puts the factory's firmware window in place of the customer's.
    if (row.update == kUpdateModal && row.altClassName && (displayFlags & kDisplayFactory))
        return row.altClassName;
    // For example, 33069 gives CLoadFirmwareDlg with kDisplayFactory set and
    // CCustomerLoadFirmwareDlg without it; 32877 gives CQvxGuiModelInfo only with kDisplayDebug
    // set.
    return row.className;
}

bool CWindowFactory::IsAvailable(UINT command, int displayFlags) const
{
    const FactoryRow* row = Find(command);
    if (!row)
        return false;
    // A modal row is never looked up in the map: the frame opens it itself, so only a set opener
    // counts.
    if (row->update == kUpdateModal)
        return static_cast<bool>(m_modalOpener);
    if (m_registry.GetRuntimeClassByClassName(ClassFor(*row, displayFlags)))
        return true;
    // The alt class also counts, so 32986 stays available while only CQvxTavroStatusLampsDlg is
    // registered.
    return row->altClassName && m_registry.GetRuntimeClassByClassName(row->altClassName);
}

int CWindowFactory::DrivesFor(const char* className) const
{
    // A null class name counts no drives instead of reaching GetDrivesForGui.
    return className ? m_list.GetDrivesForGui(nullptr, className, 0, 1) : 0;
}

CGuiUpdateDlg* CWindowFactory::Create(const char* className)
{
    CGuiUpdateDlg* window = m_registry.CreateByClassName(className);
    if (window && !window->CreateGuiWindow(1)) {
        delete window;  // never made, so it cannot delete itself
        return nullptr;
    }
    return window;
}

int CWindowFactory::Open(UINT command, int displayFlags)
{
    const FactoryRow* row = Find(command);
    // IsAvailable also makes sure m_modalOpener is set before the call below.
    if (!row || !IsAvailable(command, displayFlags))
        return 0;
    const char* className = ClassFor(*row, displayFlags);
    if (row->update == kUpdateModal) {
        m_modalOpener(className);
        return 1;
    }
    if (row->drivesCheck) {
        int drives = DrivesFor(className);
        // If the first class has no drive and the alt class has one, the alt window is made: for
        // 32986, CQvxTavroStatusLampsDlg. Only rows with drivesCheck switch this way; the others
        // go straight to Create with ClassFor's class.
        if (drives < 1 && row->altClassName) {
            className = row->altClassName;
            drives = DrivesFor(className);
        }
        // A count below one is returned as it is; a failed creation gives 0 as well.
        if (drives < 1)
            return drives;
    }
    return Create(className) ? 1 : 0;
}

bool CWindowFactory::IsEnabled(UINT command, int displayFlags, bool commOpen, bool backupBusy) const
{
    const FactoryRow* row = Find(command);
    if (!row || !IsAvailable(command, displayFlags))
        return false;
    // Once their class is available, these rows ignore communications and backups.
    if (row->update == kUpdateNone || row->update == kUpdateModal)
        return true;
    // A generic row is off while a backup runs or communications are closed, whatever the drives
    // allow.
    if (backupBusy || !commOpen)
        return false;
    // The model information command is ruled by its first class whichever window it opens.
    if (DrivesFor(row->className) >= 1)
        return true;
    return row->altClassName && DrivesFor(row->altClassName) >= 1;
}
