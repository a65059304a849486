// The windows of the gallery. A new window joins by adding one line to the
// table in GalleryWindows.cpp and a function that opens it in its typical
// states and hands each state to GalleryShots::Take.
#pragma once

#include <functional>

#include "GalleryShots.h"

// One row of the registration table that GalleryEntries returns: a name and a title for the index,
// and the function that opens the window and takes its shots.
struct GalleryEntry {
    // Used as <entry> in each shot's file name, <entry>-<state>.png, so any other character would
    // end up in a file name. Two rows with the same name would write the same files for equal
    // states.
    const char* name;     // file-name part and test name: letters, digits and '-'
    // Goes to the index page only through Shot::title; it takes no part in file names.
    const char* title;    // shown in the index
    // Receives the GalleryShots made for this entry and calls its Take methods. The show functions
    // use gtest ASSERT macros, which return early from a function on failure and so need this void
    // return.
    void (*show)(GalleryShots& shots);
};

// The one registration place.
const std::vector<GalleryEntry>& GalleryEntries();

// Shows, one per window (defined beside the folder they come from).
void ShowCommunicationsStatistics(GalleryShots& shots);
// Each declaration has exactly the show signature, so its address fits a GalleryEntry row as it
// is. The definitions shown build their own stage inside the call, so one show does not depend on
// another having run.
void ShowWarningDialog(GalleryShots& shots);
void ShowModelessMessage(GalleryShots& shots);
void ShowExportDialog(GalleryShots& shots);
void ShowReportListDialog(GalleryShots& shots);
void ShowListCombo(GalleryShots& shots);
void ShowTreeCombo(GalleryShots& shots);
void ShowPopupSelectList(GalleryShots& shots);
void ShowButtons(GalleryShots& shots);
void ShowToolbar(GalleryShots& shots);
void ShowDriveWindow(GalleryShots& shots);
void ShowBoundControls(GalleryShots& shots);
void ShowSettingsList(GalleryShots& shots);
void ShowPlot(GalleryShots& shots);
void ShowFiltersWindow(GalleryShots& shots);
void ShowSaveToNvm(GalleryShots& shots);
void ShowTrajectoryGen(GalleryShots& shots);
void ShowAutoPhasing(GalleryShots& shots);
void ShowAnaMotorCalibrate(GalleryShots& shots);
// Takes six shots: drive 2 and then drive 1, each under three display settings, with a fresh stage
// for each of the six.
void ShowModelInfo(GalleryShots& shots);
void ShowModelInfoList(GalleryShots& shots);
void ShowDriveModeSheet(GalleryShots& shots);
void ShowCommandMode(GalleryShots& shots);
void ShowElectronicGearing(GalleryShots& shots);
void ShowProfileGenerator(GalleryShots& shots);
void ShowCustomerLoadFirmware(GalleryShots& shots);
void ShowLoadFirmware(GalleryShots& shots);
void ShowTerminal(GalleryShots& shots);
void ShowDebugWatch(GalleryShots& shots);
void ShowLogViewer(GalleryShots& shots);
void ShowDriveNames(GalleryShots& shots);
void ShowWindowsList(GalleryShots& shots);
void ShowBrowser(GalleryShots& shots);
void ShowAlertLog(GalleryShots& shots);
void ShowAlertPopup(GalleryShots& shots);
void ShowServoTuning(GalleryShots& shots);
void ShowMotorParameters(GalleryShots& shots);
void ShowScriptPlayer(GalleryShots& shots);
void ShowTutorial(GalleryShots& shots);
// Every shot here is taken inside WithLiveScope, after the first trace has run past three seconds
// and before the scope window is destroyed.
void ShowScope(GalleryShots& shots);
void ShowEditor(GalleryShots& shots);
void ShowWatchRegisters(GalleryShots& shots);
void ShowRegisterFlagTool(GalleryShots& shots);
void ShowStatusLamps(GalleryShots& shots);
void ShowLastFaults(GalleryShots& shots);
void ShowControlSignals(GalleryShots& shots);
// Makes two passes, each with its own stage. The pass with one bar gives four shots, the options
// dialog among them, and the pass with the second bar gives one.
void ShowControlPanel(GalleryShots& shots);
void ShowTavroAnalogOutput(GalleryShots& shots);
void ShowSetupAnalogIo(GalleryShots& shots);
void ShowSetupDigitalInputs(GalleryShots& shots);
void ShowSetupDigitalOutputs(GalleryShots& shots);
void ShowInputStatusWindows(GalleryShots& shots);
void ShowTavroLampsAndDedicatedIo(GalleryShots& shots);
void ShowKrelnSetupDigitalIo(GalleryShots& shots);
void ShowSelectAbsEnc(GalleryShots& shots);
void ShowManageCloudDatabase(GalleryShots& shots);
void ShowDatabaseTest(GalleryShots& shots);
void ShowEditAbsEncDb(GalleryShots& shots);
void ShowCommutationAddCalc(GalleryShots& shots);
void ShowKrelnCommutation(GalleryShots& shots);
void ShowMotorSafety(GalleryShots& shots);
void ShowTavroCommutationSheet(GalleryShots& shots);
void ShowSelectCommInterface(GalleryShots& shots);
void ShowCommTest(GalleryShots& shots);
void ShowMultiDropCommTest(GalleryShots& shots);
void ShowBackupDialog(GalleryShots& shots);
void ShowRestoreDialog(GalleryShots& shots);
void ShowBackupAbandonQuestion(GalleryShots& shots);
void ShowReportDialog(GalleryShots& shots);
void ShowEditorTransferDialog(GalleryShots& shots);
void ShowDistributionMonitor(GalleryShots& shots);
void ShowGlobalParams(GalleryShots& shots);
void ShowPassword(GalleryShots& shots);
void ShowAbout(GalleryShots& shots);
void ShowSplash(GalleryShots& shots);
void ShowFileDialogs(GalleryShots& shots);
void ShowScriptSectionSettings(GalleryShots& shots);
void ShowScriptPlayerSettings(GalleryShots& shots);
void ShowFilterPreset(GalleryShots& shots);
void ShowAddManufacturer(GalleryShots& shots);
void ShowEditSubmitter(GalleryShots& shots);
void ShowModifyDriveSetting(GalleryShots& shots);
// This and the next open their modal dialog from the live scope through TakeModal, which pictures
// the dialog and then cancels it.
void ShowPlotTimeRange(GalleryShots& shots);
void ShowPlotAxisRange(GalleryShots& shots);
void ShowScopeChannels(GalleryShots& shots);
void ShowHelpWindow(GalleryShots& shots);
