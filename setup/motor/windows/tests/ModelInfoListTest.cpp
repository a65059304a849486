/*
 * Opens the model information list window on a simulated Tavro drive under three display
 * configurations. It checks which rows and buttons each configuration shows, the balancing cycle,
 * the questions asked on close, and how the list's definition file is read. Open selects the
 * configuration before creating the window and waits until the serial number row holds its value.
 * Line, Cell and Describe read the list control back by row label. Register 12395 is seeded to 7,
 * so each test can tell whether the window changed it while open or on close.
 */
#include <gtest/gtest.h>

#include "PreprocessingListEngine.h"
#include "ProcedureDemoFixture.h"
#include "platform/core/StdioFile.h"
#include "setup/motor/windows/QvxGuiModelInfoListDlg.h"
#include "testing/TempDir.h"
#include "testing/WindowShot.h"

namespace {

using namespace demo_codes;

class ModelInfoListTest : public ModelInfoDemoTest {
protected:
    void PrepareDrives() override
    {
        ModelInfoDemoTest::PrepareDrives();
        SetRegister(kTavro, 12395, 7);
    }
    CQvxGuiModelInfoListDlg* Open(const char* display)
    {
        UseConfiguration(display);
        auto* dlg = OpenByName<CQvxGuiModelInfoListDlg>("MODEL_INFO_2");
        if (dlg) {
            // The list fills after the window opens. If the wait times out, Describe prints every
            // row and any engine errors.
            EXPECT_TRUE(Wait([&] { return Line(dlg, "Serial Number") >= 0 && Cell(dlg, "Serial Number") == "12345678"; }))
                << Describe(dlg);
        }
        return dlg;
    }
    static int Line(CQvxGuiModelInfoListDlg* dlg, const char* label)
    {
        CQvxGuiUpdateList& list = dlg->GetList();
        // Linear search of column 0 for an exact label match. It returns -1 when no row has the
        // label, so tests can check absence with EXPECT_EQ(-1).
        for (int line = 0; line < list.GetItemCount(); ++line)
            if (list.CReportCtrl::GetItemText(line, 0) == label)
                return line;
        return -1;
    }
    static CString Cell(CQvxGuiModelInfoListDlg* dlg, const char* label)
    {
        const int line = Line(dlg, label);
        // A missing label yields an empty string instead of reading row -1.
        return line < 0 ? CString() : dlg->GetList().CReportCtrl::GetItemText(line, 1);
    }
    static std::string Describe(CQvxGuiModelInfoListDlg* dlg)
    {
        CQvxGuiUpdateList& list = dlg->GetList();
        std::string text = "rows:";
        for (int line = 0; line < list.GetItemCount(); ++line)
            text += std::string(" [") + list.CReportCtrl::GetItemText(line, 0).GetString() + "=" +
                    list.CReportCtrl::GetItemText(line, 1).GetString() + "]";
        // Engine errors are appended only when the list's engine is a CTestListEngine.
        if (auto* engine = dynamic_cast<CTestListEngine*>(list.GetEngine()))
            for (const std::string& error : engine->Errors())
                text += " error: " + error;
        return text;
    }
    static bool Visible(CWnd* dlg, int id) { return dlg->GetDlgItem(id)->IsWindowVisible(); }
    PreprocessingListEngineScope m_engine;
};

TEST_F(ModelInfoListTest, FactoryRowsAndABalancingRun)
{
    CQvxGuiModelInfoListDlg* dlg = Open("factory configuration");
    ASSERT_NE(dlg, nullptr);
    // In the factory configuration, the window sets 12395 to 0 while open and to 1 on close.
    EXPECT_TRUE(Wait([&] { return Register(kTavro, 12395) == 0; })) << "factory access opened";
    EXPECT_TRUE(dlg->GetList().CanEditSubItem(Line(dlg, "Serial Number"), 1));
    EXPECT_GE(Line(dlg, "R Phase Offset"), 0);
    for (int id : {IDC_MIL_SEND, IDC_MIL_SAVE_MODEL, IDC_MIL_BALANCE, IDC_MIL_SAVE_OFFSETS, IDC_MIL_STATUS})
        EXPECT_TRUE(Visible(dlg, id)) << id;
    EXPECT_EQ(dlg->GetStatusLamp().m_onText, "Enable Drive");
    Screenshot(dlg, "model_info_list_factory");

    Boxes();
    kvtest::Click(dlg->GetDlgItem(IDC_MIL_BALANCE));
    // Balancing is refused while the drive is disabled. Enabling it also turns the status lamp
    // from "Enable Drive" to "Ready".
    EXPECT_TRUE(Shown(Boxes(), "Drive must be enabled to balance!"));
    ASSERT_TRUE(SetEnabled(dlg, true));
    EXPECT_EQ(dlg->GetStatusLamp().m_onText, "Ready");
    kvtest::Click(dlg->GetDlgItem(IDC_MIL_BALANCE));
    ASSERT_TRUE(Wait([&] { return dlg->GetBalanceButton().m_onText == "Balancing..."; }));
    // While balancing, the button blinks in mode 1 with face colour 0x0000FF. After completion it
    // returns to mode 0 and 0xBEBEBE.
    EXPECT_EQ(dlg->GetBalanceButton().m_onFaceColor, 0x0000FFu);
    EXPECT_EQ(dlg->GetBalanceButton().m_blinkMode, 1);
    EXPECT_EQ(dlg->GetStatusLamp().m_onText, "Balancing...");
    EXPECT_EQ(dlg->GetStatusLamp().m_onColour, 0x00C400u);
    Screenshot(dlg, "model_info_list_balancing");

    // JumpClock moves the clock 3.5 s, past the 3 s balance, so completion is reached without real
    // waiting.
    JumpClock(3500);  // the drive balances for three seconds
    ASSERT_TRUE(Wait([&] { return dlg->GetStatusLamp().m_onText == "Completed"; }));
    EXPECT_EQ(dlg->GetBalanceButton().m_onText, "Balance");
    EXPECT_EQ(dlg->GetBalanceButton().m_onFaceColor, 0xBEBEBEu);
    EXPECT_EQ(dlg->GetBalanceButton().m_blinkMode, 0);
    // A finished balance leaves the offsets unsaved, which is why the close below asks about them.
    EXPECT_TRUE(dlg->GetState().AreOffsetsUnsaved());

    // Closing asks about the offsets; saving them needs a disabled drive.
    AfxQueueScriptedAnswer(IDYES);
    dlg->SendMessage(WM_CLOSE);
    const auto boxes = Boxes();
    EXPECT_TRUE(Shown(boxes, "Offsets have not been saved to NVM.  Save now?"));
    EXPECT_TRUE(Shown(boxes, "Drive must be disabled to save balance offsets."));
    EXPECT_FALSE(Shown(boxes, "Model Info has not been saved"));
    // Factory access ends on close even though the offset save was refused.
    EXPECT_TRUE(Wait([&] { return Register(kTavro, 12395) == 1; })) << "factory access closed";
}

TEST_F(ModelInfoListTest, TheBalanceConfigurationOffersOffsetsOnly)
{
    CQvxGuiModelInfoListDlg* dlg = Open("balance");
    ASSERT_NE(dlg, nullptr);
    EXPECT_GE(Line(dlg, "R Phase Offset"), 0);
    // The balance configuration lists the offset rows, but Serial Number is read-only and Send and
    // Save Model are disabled. Only Balance remains usable.
    EXPECT_FALSE(dlg->GetList().CanEditSubItem(Line(dlg, "Serial Number"), 1));
    EXPECT_FALSE(dlg->GetDlgItem(IDC_MIL_SAVE_MODEL)->IsWindowEnabled());
    EXPECT_FALSE(dlg->GetDlgItem(IDC_MIL_SEND)->IsWindowEnabled());
    EXPECT_TRUE(dlg->GetDlgItem(IDC_MIL_BALANCE)->IsWindowEnabled());
    Screenshot(dlg, "model_info_list_balance");
    Settle();
    // Settle lets any pending writes land, so an unchanged 7 shows that none were made.
    EXPECT_EQ(Register(kTavro, 12395), 7) << "no factory access outside the factory configuration";
}

TEST_F(ModelInfoListTest, TheCustomerSeesTheListAlone)
{
    CQvxGuiModelInfoListDlg* dlg = Open("normal configuration");
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(Line(dlg, "R Phase Offset"), -1);
    for (int id : {IDC_MIL_SEND, IDC_MIL_SAVE_MODEL, IDC_MIL_BALANCE, IDC_MIL_SAVE_OFFSETS, IDC_MIL_STATUS,
                   IDC_MIL_ENABLE})
        EXPECT_FALSE(Visible(dlg, id)) << id;
    CRect bar, list;
    dlg->GetToolbar().GetWindowRect(&bar);
    dlg->GetDlgItem(IDC_MIL_LIST)->GetWindowRect(&list);
    // Both rectangles are in screen coordinates. The list's top, where its header sits, must not
    // be above the toolbar's bottom.
    EXPECT_GE(list.top, bar.bottom) << "the list's header shows below the toolbar";
    Screenshot(dlg, "model_info_list_customer");
    dlg->SendMessage(WM_CLOSE);
    Settle();
    EXPECT_EQ(Register(kTavro, 12395), 7);
}

// The list takes the file's lines each ended by LF: CR LF read as LF, a lone
// CR kept, the editor's mark passed over, a last line without its end given one.
TEST(ModelInfoListDefinitionTest, TheTextIsTheFilesLinesEachEndedByLf)
{
    TempDir dir;
    // Each case pairs file bytes with the expected text. "!A\r" keeps its lone CR and gains an LF.
    // In "!A\r\r\n" the first CR is kept and the CR LF after it becomes LF. An empty file gives
    // empty text.
    const struct {
        std::string file;
        std::string text;
    } cases[] = {
        {"!A\r\n!B\r\n", "!A\n!B\n"},
        {"!A\n\n!B", "!A\n\n!B\n"},
        {"\xEF\xBB\xBF!A\r", "!A\r\n"},
        {"!A\r\r\n", "!A\r\n"},
        {"", ""},
    };
    for (const auto& c : cases) {
        dir.Write("list.dat", c.file);
        EXPECT_EQ(std::string(CQvxGuiModelInfoListDlg::ReadDefinition(dir.File("list.dat").c_str()).GetString()), c.text)
            << c.file;
    }
    // A missing file reads as empty text rather than failing.
    EXPECT_TRUE(CQvxGuiModelInfoListDlg::ReadDefinition(dir.File("missing.dat").c_str()).IsEmpty());
}

TEST_F(ModelInfoListTest, TheDefinitionRunsAsTheFileHoldsItSoErrorsNameItsLines)
{
    CQvxGuiModelInfoListDlg* dlg = Open("normal configuration");
    ASSERT_NE(dlg, nullptr);
    // The list must run its definition through a PreprocessingListEngine, whose m_lastTemplate
    // holds the text it last ran.
    auto* engine = dynamic_cast<PreprocessingListEngine*>(dlg->GetList().GetEngine());
    ASSERT_NE(engine, nullptr);
    CStdioFile file;
    // Text mode makes ReadString return the first line without its ending. That matches the
    // template cut at its first LF.
    ASSERT_TRUE(file.Open(CQvxGuiModelInfoListDlg::DefinitionPath(), CFile::modeRead | CFile::typeText));
    CString firstLine;
    ASSERT_TRUE(file.ReadString(firstLine));
    // Line 1 of the text run is line 1 of the file: nothing is put before it.
    EXPECT_EQ(engine->m_lastTemplate.substr(0, engine->m_lastTemplate.find('\n')), std::string(firstLine.GetString()));
    EXPECT_EQ(dlg->GetList().GetColumnSize(), 100.0);
    EXPECT_EQ(dlg->GetList().GetColumnMode(), 1);
    dlg->SendMessage(WM_CLOSE);
    Settle();
}

TEST_F(ModelInfoListTest, AnEditedOffsetRowAsksAboutOffsetsOnClose)
{
    CQvxGuiModelInfoListDlg* dlg = Open("factory configuration");
    ASSERT_NE(dlg, nullptr);
    CQvxGuiUpdateList& list = dlg->GetList();
    const int line = Line(dlg, "S Phase Offset");
    ASSERT_GE(line, 0);
    // The arguments are column then row: column 1, the value, of the S Phase Offset row.
    ASSERT_TRUE(list.EditSubItem(1, line));
    list.GetEditBox()->SetWindowText("");
    // The trailing \r acts as Enter, committing the edit so exactly one row counts as modified.
    kvtest::TypeText(list.GetEditBox(), "77\r");
    ASSERT_TRUE(Wait([&] { return list.GetModifiedCount() == 1; }));
    EXPECT_TRUE(dlg->GetState().AreOffsetsUnsaved());
    // Offsets are tracked apart from model changes, so editing an offset row sets only the offsets
    // flag.
    EXPECT_FALSE(dlg->GetState().HasModelChanges());

    Boxes();
    // Queued answers are used in box order: YES abandons the unsent row, then CANCEL to the offset
    // save keeps the window. Exactly two boxes result.
    AfxQueueScriptedAnswer(IDYES);     // abandon the unsent row
    AfxQueueScriptedAnswer(IDCANCEL);  // but keep the window for the offsets
    dlg->SendMessage(WM_CLOSE);
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].Find("Changes have not been sent to the drive.  Abandon changes?"), -1);
    EXPECT_NE(boxes[1].Find("Offsets have not been saved to NVM.  Save now?"), -1);
    // The window is still registered in the frame's list, so the close was cancelled.
    EXPECT_NE(m_frame.m_list.FindItem("CQvxGuiModelInfoListDlg", kTavro), nullptr) << "still open";

    // Sent and saved: nothing left to ask.
    ASSERT_TRUE(SetEnabled(dlg, false));
    kvtest::Click(dlg->GetDlgItem(IDC_MIL_SEND));
    // The edited 77 reaches register ISO. Saving offsets then sets register 611 to 3 and clears
    // the unsaved flag.
    EXPECT_TRUE(Wait([&] { return Register(kTavro, ISO) == 77; }));
    kvtest::Click(dlg->GetDlgItem(IDC_MIL_SAVE_OFFSETS));
    EXPECT_FALSE(dlg->GetState().AreOffsetsUnsaved());
    EXPECT_TRUE(Wait([&] { return Register(kTavro, 611) == 3; }));
    Boxes();
    dlg->SendMessage(WM_CLOSE);
    // With the offsets saved, close asks nothing about them.
    EXPECT_FALSE(Shown(Boxes(), "Offsets have not been saved"));
}

}  // namespace
