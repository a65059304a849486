# The build compiles its sources in batches (CMAKE_UNITY_BUILD): the toolkit, platform and
# standard headers are parsed once per batch instead of once per file, which cuts a first build
# to a fraction. A file whose file-local names clash with a neighbour's in a batch builds alone.
set(KV_UNITY_ALONE
  alerts/tests/AlertWindowsTest.cpp
  alerts/tests/FaultLogFileTest.cpp
  alerts/tests/FaultManagerTest.cpp
  app/tests/AlertLogWiringTest.cpp
  app/tests/BackupWiringTest.cpp
  app/tests/DemoDriveWindowsTest.cpp
  app/tests/DemoSessionTest.cpp
  app/tests/EndToEndScriptTest.cpp
  app/tests/FirmwareCommandsTest.cpp
  app/tests/MainFrameTest.cpp
  app/tests/ScriptPlayerTest.cpp
  app/tests/ToolsWiringTest.cpp
  app/tests/TutorialTest.cpp
  app/tools/tests/DebugWatchTest.cpp
  app/tools/tests/DriveNamesTest.cpp
  app/tools/tests/EditorTest.cpp
  app/tools/tests/ShowLogTest.cpp
  app/tools/tests/SimpleBrowserTest.cpp
  app/tools/tests/TerminalTest.cpp
  app/tools/tests/WindowsListTest.cpp
  backup/tests/BackupRunTest.cpp
  backup/tests/DemoBackupTest.cpp
  backup/tests/TemplateLanguageTest.cpp
  backup/windows/SetupAmpReportDlg.cpp
  backup/windows/tests/BackupDialogsTest.cpp
  backup/windows/tests/SettingsListEngineTest.cpp
  comm/tests/CommManagerTest.cpp
  comm/tests/CommStatisticsTest.cpp
  comm/tests/CommunicationsModuleSimulatorTest.cpp
  comm/tests/DemoLinkTest.cpp
  comm/tests/FrameTest.cpp
  comm/tests/SerialLinkPortTest.cpp
  comm/tests/UdpLinkTest.cpp
  comm/windows/tests/LinkTestWindowsTest.cpp
  comm/windows/tests/SelectCommInterfaceDlgTest.cpp
  controls/tests/ComboControlsTest.cpp
  controls/tests/ListComboTest.cpp
  controls/tests/MessageDialogsTest.cpp
  controls/tests/PopupSelectListTest.cpp
  controls/tests/ReportCtrlTest.cpp
  controls/tests/WindowImageTest.cpp
  database/QvxDatabaseTableFieldDefArray.cpp
  database/QvxDatabaseTableList.cpp
  database/tests/CloudInterfaceTest.cpp
  database/tests/RecordsetTest.cpp
  database/windows/ManageCloudDatabaseSettingsDlg.cpp
  database/windows/tests/EditAbsEncDbDlgTest.cpp
  database/windows/tests/ManageCloudDatabaseDlgTest.cpp
  database/windows/tests/NavComboTest.cpp
  database/windows/tests/QvxDatabaseTestDlgTest.cpp
  database/windows/tests/SelectAbsEncFromDbDlgTest.cpp
  distribution/DistManager.cpp
  distribution/tests/DemoLinkTest.cpp
  distribution/tests/DistManagerTest.cpp
  distribution/tests/GlobalParameterTest.cpp
  distribution/tests/SynchronizedQueryTest.cpp
  distribution/windows/tests/DistributionWindowsTest.cpp
  firmware/SerialFlashProgrammer.cpp
  firmware/tests/FirmwareUpdateTest.cpp
  firmware/tests/FlashUpdateLibraryTest.cpp
  firmware/tests/PartsListTest.cpp
  firmware/tests/SerialFlashProgrammerScriptTest.cpp
  firmware/tests/SerialFlashProgrammerTest.cpp
  firmware/tests/UpdateFileTest.cpp
  firmware/windows/LoadFirmwareDlg.cpp
  firmware/windows/tests/CustomerLoadFirmwareDlgTest.cpp
  firmware/windows/tests/LoadFirmwareDlgTest.cpp
  framework/GuiFrameServices.cpp
  framework/GuiLayoutFile.cpp
  framework/GuiUpdatePropSheet.cpp
  framework/tests/BoundControlsDlg.cpp
  framework/tests/DriveWindowFrameTest.cpp
  framework/tests/DriveWindowTest.cpp
  framework/tests/LayoutTest.cpp
  framework/tests/SettingsListDlg.cpp
  framework/tests/SettingsListTest.cpp
  framework/tests/SheetTest.cpp
  framework/tests/TextCommandTest.cpp
  framework/tests/ToolbarTest.cpp
  framework/tests/UpdateListTest.cpp
  motion/tests/CoordinateMapTest.cpp
  motion/tests/TrajectoryPlannerTest.cpp
  platform/io/tests/SerialPortEnumTest.cpp
  platform/ui/ListCtrlItems.cpp
  platform/ui/RichEditView.cpp
  platform/ui/StatusBarPanes.cpp
  platform/ui/ToolBar.cpp
  platform/ui/tests/DialogTest.cpp
  platform/ui/tests/FrameWindowTest.cpp
  platform/ui/tests/GeometryTest.cpp
  platform/ui/tests/PropertySheetTest.cpp
  pragmix/MacroDefEntry.cpp
  pragmix/MacroDefs.cpp
  setup/io/TavroIoFunctionDefinition.cpp
  setup/io/TavroIoPinDefinition.cpp
  setup/io/tests/IoDefinitionsTest.cpp
  setup/io/windows/QvxGuiSetupTavroDigitalOutputDlg.cpp
  setup/io/windows/QvxGuiTavroAnalogOutputDlg.cpp
  setup/io/windows/QvxGuiTavroGeneralDigitalInputsDlg.cpp
  setup/io/windows/QvxRegisterFlagTool.cpp
  setup/io/windows/QvxSetupAnalogIoDlg.cpp
  setup/io/windows/QvxWatchRegistersDlg.cpp
  setup/io/windows/TavroDigitalIoSetupDlg.cpp
  setup/io/windows/tests/ControlSignalsTest.cpp
  setup/io/windows/tests/DriveStateBadgeTest.cpp
  setup/motor/FeedbackConfigLayout.cpp
  setup/motor/windows/QvxAutoPhasingDlg.cpp
  setup/motor/windows/QvxGuiAmpPosModePpg.cpp
  setup/motor/windows/QvxGuiAmpVelModePpg.cpp
  setup/motor/windows/QvxGuiCommutat.cpp
  setup/motor/windows/QvxGuiGcodeEncodersDlg.cpp
  setup/motor/windows/QvxGuiModelInfo.cpp
  setup/motor/windows/QvxGuiMotorSafetyDlg.cpp
  setup/motor/windows/QvxGuiSetupMode2.cpp
  setup/motor/windows/QvxGuiTavroCommutationConfigPpg.cpp
  setup/motor/windows/QvxGuiTavroCommutationFeedbackConfigPpg.cpp
  setup/motor/windows/QvxGuiTavroCommutationSheet.cpp
  setup/motor/windows/QvxGuiTavroCommutationSubDlg.cpp
  setup/motor/windows/QvxGuiTrajectoryGen.cpp
  setup/motor/windows/tests/AmpModeSheetTest.cpp
  setup/motor/windows/tests/CommutatTest.cpp
  setup/motor/windows/tests/GcodeEncodersTest.cpp
  setup/motor/windows/tests/MotorSafetyTest.cpp
  setup/motor/windows/tests/SetupMode2Test.cpp
  setup/tuning/tests/FunctionGeneratorTest.cpp
  setup/tuning/tests/ProfileStepTest.cpp
  setup/tuning/windows/tests/DriveColumnTest.cpp
  setup/tuning/windows/tests/MotorParametersTest.cpp
  setup/tuning/windows/tests/ServoTuningTest.cpp
  testing/gallery/DigitalIoGallery.cpp
  testing/gallery/EncoderDatabaseGallery.cpp
  trazel/PlotChanges.cpp
)
# A file may be built by targets of several folders (a test dialog in the gallery too), and a
# source's properties belong to each folder that adds it: mark it in all of them.
function(kv_folders_below dir out)
  get_property(below DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  set(all ${dir})
  foreach(sub IN LISTS below)
    kv_folders_below(${sub} found)
    list(APPEND all ${found})
  endforeach()
  set(${out} ${all} PARENT_SCOPE)
endfunction()
kv_folders_below(${PROJECT_SOURCE_DIR} kv_all_folders)
list(TRANSFORM KV_UNITY_ALONE PREPEND ${PROJECT_SOURCE_DIR}/)
set_source_files_properties(${KV_UNITY_ALONE} DIRECTORY ${kv_all_folders} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
