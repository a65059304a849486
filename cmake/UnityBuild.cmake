# The build compiles its sources in batches (CMAKE_UNITY_BUILD): the toolkit, platform and
# standard headers are parsed once per batch instead of once per file, which cuts a first build
# to a fraction. A file whose file-local names clash with a neighbour's in a batch builds alone.
set(KV_UNITY_ALONE
  backup/windows/SetupAmpReportDlg.cpp
  comm/tests/SerialLinkPortTest.cpp
  database/QvxDatabaseTableFieldDefArray.cpp
  database/QvxDatabaseTableList.cpp
  database/tests/CloudInterfaceTest.cpp
  database/windows/ManageCloudDatabaseSettingsDlg.cpp
  database/windows/tests/NavComboTest.cpp
  database/windows/tests/QvxDatabaseTestDlgTest.cpp
  database/windows/tests/SelectAbsEncFromDbDlgTest.cpp
  distribution/DistManager.cpp
  distribution/tests/SynchronizedQueryTest.cpp
  firmware/SerialFlashProgrammer.cpp
  firmware/windows/LoadFirmwareDlg.cpp
  framework/GuiFrameServices.cpp
  framework/GuiLayoutFile.cpp
  framework/GuiUpdatePropSheet.cpp
  framework/tests/BoundControlsDlg.cpp
  framework/tests/SettingsListDlg.cpp
  motion/tests/CoordinateMapTest.cpp
  motion/tests/TrajectoryPlannerTest.cpp
  platform/ui/ListCtrlItems.cpp
  platform/ui/RichEditView.cpp
  platform/ui/StatusBarPanes.cpp
  platform/ui/ToolBar.cpp
  pragmix/MacroDefEntry.cpp
  pragmix/MacroDefs.cpp
  setup/io/TavroIoFunctionDefinition.cpp
  setup/io/TavroIoPinDefinition.cpp
  setup/io/windows/QvxGuiSetupTavroDigitalOutputDlg.cpp
  setup/io/windows/QvxGuiTavroAnalogOutputDlg.cpp
  setup/io/windows/QvxGuiTavroGeneralDigitalInputsDlg.cpp
  setup/io/windows/QvxRegisterFlagTool.cpp
  setup/io/windows/QvxSetupAnalogIoDlg.cpp
  setup/io/windows/QvxWatchRegistersDlg.cpp
  setup/io/windows/TavroDigitalIoSetupDlg.cpp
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
  setup/motor/windows/tests/CommutatTest.cpp
  setup/motor/windows/tests/GcodeEncodersTest.cpp
  setup/motor/windows/tests/MotorSafetyTest.cpp
  setup/motor/windows/tests/SetupMode2Test.cpp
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
