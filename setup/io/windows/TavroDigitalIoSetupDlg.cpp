/*
 * A base window for setting up the digital I/O pins of a Tavro drive, as a six-column list of
 * pins. Its columns are labels, description, and the function and active level both as edited
 * ("Wrk") and as last read from the drive ("Drv"). PrepareQueries loads the I/O definitions for
 * the board variant and asks the drive for its pin assignments. OnStatusResponse rebuilds the list
 * when the answer is complete. The list's combo cells call back into this class to fill their
 * choices and to apply edits to the shared Definitions(), setting m_changed. SendGroup writes the
 * pins back to the drive. Script commands and RandomExercise change the same definitions and
 * redraw the affected row.
 */
#include "setup/io/windows/TavroDigitalIoSetupDlg.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "distribution/parameters/GlobalParameterKinds.h"
#include "foundation/ParamParse.h"
#include "platform/core/MessageBox.h"
#include "platform/core/Rand.h"
#include "platform/ui/Button.h"
#include "platform/ui/ClientDC.h"

IMPLEMENT_DYNAMIC(CTavroDigitalIoSetupDlg, CGuiUpdateDlg)

BEGIN_MESSAGE_MAP(CTavroDigitalIoSetupDlg, CGuiUpdateDlg)
    ON_WM_SIZE()
END_MESSAGE_MAP()

namespace {
// The display text of a pin without a function. It is also the first entry of every function
// combo, at position 0 in m_choiceMap.
constexpr const char* kUnassigned = "<Unassigned>";
constexpr const char* kInvalid = "<Invalid>";
constexpr const char* kError = "<ERROR>";
constexpr const char* kNotApplicable = "N/A";
// Definitions().m_loadError is appended directly after this text, so it ends with a space.
const CString kDefinitionsNotLoaded =
    "Pin settings were not sent: the I/O definitions of the factory settings file could not be read. ";
// The description column is never made narrower than this, in pixels.
constexpr int kMinDescriptionWidth = 90;
constexpr int kMargin = 8;
constexpr int kButtonWidth = 110;
constexpr int kButtonHeight = 24;
}  // namespace

CTavroDigitalIoSetupDlg::CTavroDigitalIoSetupDlg(UINT templateId, UINT listId, UINT sendId,
                                                 const TavroIoWindowTexts& texts)
    : CGuiUpdateDlg(templateId), m_texts(texts), m_listId(listId), m_sendId(sendId)
{
}

// Returns the pixel width of `count` letters 'M' in the list's font; without selecting that font,
// the DC's default font would be measured instead.
int CTavroDigitalIoSetupDlg::EmWidth(int count)
{
    CClientDC dc(&m_list);
    if (CFont* font = m_list.GetFont())
        dc.SelectObject(font);
    return dc.GetTextExtent(CString(std::string(static_cast<size_t>(count), 'M').c_str())).cx;
}

BOOL CTavroDigitalIoSetupDlg::OnInitDialog()
{
    CGuiUpdateDlg::OnInitDialog();
    // The list must be subclassed before any column is added or measured, because EmWidth measures
    // with the list's font.
    m_list.SubclassDlgItem(m_listId, this);
    m_list.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_SUBITEMIMAGES);
    const int functionWidth = EmWidth(m_texts.functionEms);
    const int activeWidth = EmWidth(10);
    m_list.InsertColumn(kPins, "Pin(s)", LVCFMT_LEFT, EmWidth(m_texts.pinEms));
    m_list.InsertColumn(kDescription, "Pin Description", LVCFMT_LEFT, kMinDescriptionWidth);
    // The work and drive function columns share one width.
    m_list.InsertColumn(kFunctionWork, m_texts.functionWorkHeading, LVCFMT_LEFT, functionWidth);
    m_list.InsertColumn(kFunctionDrive, m_texts.functionDriveHeading, LVCFMT_LEFT, functionWidth);
    m_list.InsertColumn(kActiveWork, "Active (Wrk)", LVCFMT_LEFT, activeWidth);
    m_list.InsertColumn(kActiveDrive, "Active (Drv)", LVCFMT_LEFT, activeWidth);
    // Only the two work columns get combo lists, so only they are edited; the drive columns are
    // filled by DrawRow.
    m_list.AddComboList(kFunctionWork);
    m_list.AddComboList(kActiveWork);
    m_list.SetComboCell(kFunctionWork, -1);
    m_list.SetComboCell(kActiveWork, -1);
    // With bit choices, the function column's tree drop-down is made 6/5 of the column's width and
    // 200 pixels high.
    if (m_texts.withBit)
        m_list.SetTreeDropSize(kFunctionWork, functionWidth * 6 / 5, 200);
    m_list.m_bEditable = TRUE;
    m_list.SetCallback(this);
    // Done here because WM_SIZE can arrive before the list is subclassed, and Layout returns
    // without acting until then.
    Layout();
    return TRUE;
}

void CTavroDigitalIoSetupDlg::OnSize(UINT type, int cx, int cy)
{
    CGuiUpdateDlg::OnSize(type, cx, cy);
    Layout();
}

// Anchors the send button to the bottom-right corner and stretches the list to the right margin
// and down to above the button. For a 600x400 client area, the button goes to (482, 368) and the
// list ends at 360 minus ListBottomMargin(), but is never less than 40 pixels high.
void CTavroDigitalIoSetupDlg::Layout()
{
    CWnd* button = GetDlgItem(m_sendId);
    if (!m_list.GetSafeHwnd() || !button)
        return;
    CRect client;
    GetClientRect(&client);
    const int buttonTop = client.bottom - kMargin - kButtonHeight;
    button->MoveWindow(client.right - kMargin - kButtonWidth, buttonTop, kButtonWidth, kButtonHeight);
    CRect listRect;
    m_list.GetWindowRect(&listRect);
    ScreenToClient(&listRect);
    const int listBottom = buttonTop - kMargin - ListBottomMargin();
    m_list.MoveWindow(listRect.left, listRect.top, client.right - kMargin - listRect.left,
                      std::max(40, listBottom - listRect.top));
    LayoutExtras(client.Width(), client.Height(), buttonTop);
    FitDescriptionColumn();
}

// The description column takes whatever width the other columns leave: a 700-pixel client with 500
// pixels of other columns gives it 200, while 650 pixels of other columns gives it the minimum of
// 90.
void CTavroDigitalIoSetupDlg::FitDescriptionColumn()
{
    CRect client;
    m_list.GetClientRect(&client);
    int others = 0;
    for (int column = 0; column < m_list.GetColumnCount(); ++column)
        if (column != kDescription)
            others += m_list.GetColumnWidth(column);
    m_list.SetColumnWidth(kDescription, std::max(kMinDescriptionWidth, client.Width() - others));
}

int CTavroDigitalIoSetupDlg::PrepareQueries()
{
    double value = 0;
    int variant = 0;
    // If the PCB type cannot be read, variant 0 is used. lround turns a stored 2.9999 into variant
    // 2 rather than truncating it to 1.
    if (GetGlobalParameterValue(GetDrive(), GPD_TAVRO_PCB_TYPE, value))
        variant = static_cast<int>(std::lround(value));
    // Remembered so that SendGroup refuses to write pins from a table that failed to load.
    m_definitionsLoaded = LoadDefinitions(variant) != 0;
    // Allows one error box per refresh.
    m_errorShown = false;
    Definitions().RequestPinAssignments(GetDrive(), *this);
    return 1;
}

void CTavroDigitalIoSetupDlg::OnStatusResponse(const CAmpResponseToGui& response)
{
    // A result of 0 means the response is not a pin assignment, so it goes to the base class. A
    // result of 2 means the assignments are complete: the list is redrawn and marked as matching
    // the drive. A result of -1 is a transfer error, and any other result is ignored.
    switch (Definitions().OnPinAssignmentResponse(response)) {
    case 0:
        CGuiUpdateDlg::OnStatusResponse(response);
        break;
    case 2:
        RebuildList();
        m_changed = false;
        break;
    case -1:
        ShowTransferError();
        break;
    default:
        break;
    }
}

void CTavroDigitalIoSetupDlg::ShowTransferError()
{
    // Only the first error of a transfer is shown; PrepareQueries and SendGroup clear the flag.
    if (m_errorShown)
        return;
    m_errorShown = true;
    const bool sending = Definitions().m_lastTransfer == CTavroIoDefinitions::kSending;
    CString text = CString("Data error occurred while ") + (sending ? m_texts.sending : m_texts.receiving) +
                   "  Please try again by clicking refresh button.";
    CGuiUpdateItem::MessageBox(text, MB_OK | MB_ICONERROR, 0, IDOK);
}

// Only the first of a pin's functions counts. Returns false when the pin has no function.
bool CTavroDigitalIoSetupDlg::FunctionOfRow(int pin, CFunctionAndBit& current) const
{
    std::vector<CFunctionAndBit> functions;
    Definitions().GetPinFunctions(pin, functions);
    if (functions.empty())
        return false;
    current = functions.front();
    return true;
}

// Also reports whether the function has a settable active level and which level the connection
// uses. An unconnected pin shows "<Invalid>" if rejected and "<Unassigned>" otherwise. A function
// number that is not in the table shows "<ERROR>".
CString CTavroDigitalIoSetupDlg::FunctionText(int pin, bool& active, int& level) const
{
    active = false;
    level = 0;
    CFunctionAndBit current;
    if (!FunctionOfRow(pin, current))
        return Definitions().IsPinRejected(pin) ? kInvalid : kUnassigned;
    const CTavroIoFunctionDefinition* function = Definitions().m_functions.Find(current.m_function);
    if (!function)
        return kError;
    active = function->m_setActive != 0;
    level = Definitions().GetConnectionLevel(current.m_function, pin, current.m_bit);
    return ChoiceText(current);
}

CString CTavroDigitalIoSetupDlg::ChoiceText(const CFunctionAndBit& choice) const
{
    const CTavroIoFunctionDefinition* function = Definitions().m_functions.Find(choice.m_function);
    if (!function)
        return kError;
    return m_texts.withBit ? function->FormatName(choice.m_bit) : function->m_name;
}

void CTavroDigitalIoSetupDlg::DrawRow(int row, bool withDrive)
{
    // Row numbers equal pin indices, because RebuildList inserts one row per pin in pin order.
    const CTavroIoPinDefinition* pin = Definitions().m_pins.Pin(row);
    if (!pin)
        return;
    CString labels;
    // Labels are joined with commas, so "A" and "B" give "A,B".
    for (POSITION pos = pin->m_labels.GetHeadPosition(); pos;) {
        if (!labels.IsEmpty())
            labels += ",";
        labels += pin->m_labels.GetNext(pos);
    }
    m_list.SetItemText(row, kPins, labels);
    m_list.SetItemText(row, kDescription, pin->m_name);
    bool active = false;
    int level = 0;
    m_list.SetItemText(row, kFunctionWork, FunctionText(row, active, level));
    // A pin whose function has no settable level shows "N/A" in kNotApplicableColour.
    m_list.SetItemText(row, kActiveWork, active ? pin->GetStateText(level) : CString(kNotApplicable));
    m_list.SetItemTextColor(kActiveWork, row, active ? RGB(0, 0, 0) : kNotApplicableColour);
    // Only RebuildList passes withDrive, so the drive columns keep what the drive last reported
    // while the work columns are edited.
    if (!withDrive)
        return;
    m_list.SetItemText(row, kFunctionDrive, m_list.GetItemText(row, kFunctionWork));
    m_list.SetItemText(row, kActiveDrive, m_list.GetItemText(row, kActiveWork));
    m_list.SetItemTextColor(kActiveDrive, row, m_list.GetItemTextColor(kActiveWork, row));
}

void CTavroDigitalIoSetupDlg::RebuildList()
{
    m_list.DeleteAllItems();
    for (int pin = 0; pin < Definitions().m_pins.GetSize(); ++pin) {
        const int row = m_list.InsertItem(pin, "");
        // Each row's item data points to its pin definition.
        m_list.SetItemData(row, reinterpret_cast<DWORD_PTR>(Definitions().m_pins.Pin(pin)));
        DrawRow(row, true);
    }
    FitDescriptionColumn();
}

// Rebuilds the function combo and m_choiceMap together. Choices that IsOffered rejects are skipped
// without using up a position, so each map position stays equal to the entry's index in the combo.
void CTavroDigitalIoSetupDlg::FillFunctionChoices(int pin)
{
    CStringList* choices = m_list.GetComboList(kFunctionWork);
    choices->RemoveAll();
    m_choiceMap.RemoveAll();
    choices->AddTail(kUnassigned);
    m_choiceMap.SetAt(kUnassigned, 0);
    CFunctionAndBit current;
    // An unconnected pin passes function 0.
    const int currentFunction = FunctionOfRow(pin, current) ? current.m_function : 0;
    // The pin keeps its connection while the list is open: an editor left unchanged changes nothing.
    std::vector<CFunctionAndBit> available;
    Definitions().GetAvailableFunctions(pin, currentFunction, available);
    int position = 1;
    for (const CFunctionAndBit& choice : available) {
        const CString text = ChoiceText(choice);
        if (!IsOffered(text))
            continue;
        choices->AddTail(text);
        m_choiceMap.SetAt(text, position++);
    }
}

void CTavroDigitalIoSetupDlg::FillLevelChoices(int pin)
{
    CStringList* choices = m_list.GetComboList(kActiveWork);
    choices->RemoveAll();
    const CTavroIoPinDefinition* definition = Definitions().m_pins.Pin(pin);
    CFunctionAndBit current;
    // The level list is left empty when the pin has no function, or its function has no settable
    // level.
    if (!definition || !FunctionOfRow(pin, current))
        return;
    const CTavroIoFunctionDefinition* function = Definitions().m_functions.Find(current.m_function);
    if (!function || !function->m_setActive)
        return;
    // Level 1 comes first, at index 0, which GetItemSelection relies on.
    choices->AddTail(definition->GetStateText(1));
    choices->AddTail(definition->GetStateText(0));
}

int CTavroDigitalIoSetupDlg::GetColumnEditType(CDListComboCtrl*, int row, int column)
{
    // The choices are refilled each time a cell starts editing, so they reflect the pin's
    // connection at that moment.
    if (column == kFunctionWork)
        FillFunctionChoices(row);
    else if (column == kActiveWork)
        FillLevelChoices(row);
    // Without bits every column is a plain list. With bits, the function column uses a tree and
    // the active column uses the alternate list.
    if (!m_texts.withBit)
        return LCC_EDIT_LIST;
    if (column == kFunctionWork)
        return LCC_EDIT_TREE;
    return column == kActiveWork ? LCC_EDIT_LIST_ALT : LCC_EDIT_LIST;
}

int CTavroDigitalIoSetupDlg::GetItemSelection(CDListComboCtrl*, int row, int column)
{
    if (column == kFunctionWork) {
        int position = 0;
        // Text that is not among the choices, such as "<Invalid>" or "<ERROR>", selects position
        // 0, "<Unassigned>".
        return m_choiceMap.Lookup(m_list.GetItemText(row, kFunctionWork), position) ? position : 0;
    }
    if (column == kActiveWork) {
        CFunctionAndBit current;
        if (!FunctionOfRow(row, current))
            return 0;
        // Level 1 is index 0 and level 0 is index 1, the order of FillLevelChoices.
        return Definitions().GetConnectionLevel(current.m_function, row, current.m_bit) == 1 ? 0 : 1;
    }
    return 0;
}

void CTavroDigitalIoSetupDlg::OnItemSelectionChanged(CDListComboCtrl*, int row, int column, int, BOOL unchanged)
{
    CTavroIoDefinitions& io = Definitions();
    const CString text = m_list.GetItemText(row, column);
    CFunctionAndBit current;
    const bool connected = FunctionOfRow(row, current);
    if (column == kFunctionWork) {
        // An unchanged choice only redraws the row, putting back its texts.
        if (unchanged) {
            DrawRow(row, false);
            return;
        }
        int bit = 0;
        const CTavroIoFunctionDefinition* function =
            text == kUnassigned ? nullptr : io.FindFunctionByName(text, &bit);
        // A function without named bits connects with bit 0.
        if (!m_texts.withBit || (function && !function->HasNamedBits()))
            bit = 0;
        bool chosen = false;
        // A negative bit counts as no match. Choosing "<Unassigned>" or an unknown name removes
        // the pin's connections. If a known function fails to replace the connection, the old
        // connection stays.
        if (function && bit >= 0)
            chosen = io.ReplacePinConnection(row, function->m_number, bit) != 0;
        else if (connected)
            io.RemovePinConnections(row);
        m_changed = true;
        DrawRow(row, false);
        // chosen is true only when function is non-null. A new function with a settable level
        // highlights the level cell in kLevelToChooseColour; otherwise the cell takes the function
        // cell's background.
        const bool levelToChoose = chosen && function->m_setActive;
        m_list.SetItemBkColor(kActiveWork, row,
                              levelToChoose ? kLevelToChooseColour : m_list.GetItemBkColor(kFunctionWork, row));
        return;
    }
    if (column != kActiveWork || !connected)
        return;
    const CTavroIoPinDefinition* pin = io.m_pins.Pin(row);
    // Level 1 only for text equal to the pin's state-1 text; any other text gives 0.
    const int level = pin && text == pin->GetStateText(1) ? 1 : 0;
    // m_changed is set only when the level really differs from the current one.
    if (level != io.GetConnectionLevel(current.m_function, row, current.m_bit)) {
        io.SetConnectionLevel(current.m_function, row, current.m_bit, level);
        m_changed = true;
    }
    // Choosing a level clears the highlight left by a new function choice.
    m_list.SetItemBkColor(kActiveWork, row, m_list.GetItemBkColor(kFunctionWork, row));
    DrawRow(row, false);
}

int CTavroDigitalIoSetupDlg::SendGroup(int /*group*/)
{
    // BeforePinSend runs even when the send is then refused.
    BeforePinSend();
    // Pins whose functions a broken table does not know would be written as unassigned.
    if (!m_definitionsLoaded) {
        CGuiUpdateItem::MessageBox(kDefinitionsNotLoaded + Definitions().m_loadError, MB_OK | MB_ICONERROR, 0, IDOK);
        // Returns 1 without sending anything, and m_changed stays set.
        return 1;
    }
    // Cleared so that an error during this write is shown.
    m_errorShown = false;
    Definitions().WritePinAssignments(GetDrive(), *this);
    AfterPinSend();
    m_changed = false;
    return 1;
}

void CTavroDigitalIoSetupDlg::OnSendButton()
{
    if (CGuiUpdateItem::MessageBox(m_texts.sendQuestion, MB_YESNO | MB_ICONQUESTION, 0, IDYES) == IDYES)
        SendGroup(0);
}

int CTavroDigitalIoSetupDlg::GetPendingChangesState(int)
{
    // Returns 1 while edits or unsent extras are pending, and 2 otherwise.
    return m_changed || HasUnsentExtras() ? 1 : 2;
}

int CTavroDigitalIoSetupDlg::ExecuteCommand(const CString& command, CString& reply)
{
    // The base class gets the first chance at a command. The remaining ones match by a
    // case-insensitive prefix.
    if (CGuiUpdateDlg::ExecuteCommand(command, reply))
        return 1;
    if (command.Left(13).CompareNoCase("DISCONNECTPIN") == 0) {
        reply = DisconnectPin(command);
        return 1;
    }
    if (command.Left(10).CompareNoCase("CONNECTPIN") == 0) {
        reply = ConnectPin(command);
        return 1;
    }
    return 0;
}

CString CTavroDigitalIoSetupDlg::ConnectPin(const CString& command)
{
    CString pinName, functionText;
    int level = 0;
    // Expects the pin name, the function text, and the level.
    const int parsed = CParamParse::ParseParams(command, {pinName, functionText, level});
    if (parsed != CParamParse::ok)
        return "ERROR:" + CParamParse::GetErrorString(parsed);
    CTavroIoDefinitions& io = Definitions();
    int pin = -1;
    if (!io.FindPinByName(pinName, &pin)) {
        CString reply;
        reply.Format("ERROR: Invalid pin \"%s\".", static_cast<const char*>(pinName));
        return reply;
    }
    int bit = 0;
    const CTavroIoFunctionDefinition* function = io.FindFunctionByName(functionText, &bit);
    // The bit parsed from the name is ignored without bit choices, and also for a function with no
    // bit names.
    if (!m_texts.withBit)
        bit = 0;
    else if (function && function->m_bitNames.IsEmpty())
        bit = 0;
    if (!function || bit < 0) {
        CString reply;
        reply.Format("ERROR: Invalid function \"%s\".", static_cast<const char*>(functionText));
        return reply;
    }
    if (!io.ReplacePinConnection(pin, function->m_number, bit))
        return "ERROR: Could not make connection";
    // The drive keeps one bit of level; any other non-zero level is shown and sent as active high.
    io.SetConnectionLevel(function->m_number, pin, bit, level != 0 ? 1 : 0);
    // The row is redrawn only if it exists; the list is empty before the first rebuild.
    if (pin < m_list.GetItemCount())
        DrawRow(pin, false);
    return "SUCCESS";
}

CString CTavroDigitalIoSetupDlg::DisconnectPin(const CString& command)
{
    CString pinName;
    const int parsed = CParamParse::ParseParams(command, {pinName});
    if (parsed != CParamParse::ok)
        return "ERROR:" + CParamParse::GetErrorString(parsed);
    int pin = -1;
    if (!Definitions().FindPinByName(pinName, &pin)) {
        CString reply;
        reply.Format("ERROR: Invalid pin \"%s\".", static_cast<const char*>(pinName));
        return reply;
    }
    // Connections are removed whether or not the pin had any.
    Definitions().RemovePinConnections(pin);
    if (pin < m_list.GetItemCount())
        DrawRow(pin, false);
    return "SUCCESS";
}

void CTavroDigitalIoSetupDlg::RandomExercise(int)
{
    CTavroIoDefinitions& io = Definitions();
    const int pins = io.m_pins.GetSize();
    const int functions = io.m_functions.m_order.GetCount();
    if (pins == 0 || functions == 0)
        return;
    // In about 5 of every 100 calls the pins are sent. Otherwise a random pin is picked: about 70
    // of every 100 try to connect a random function at bit 0 if CanConnect allows it, and the rest
    // disconnect the pin if it is connected.
    if (Rand() % 100 < 5) {
        SendGroup(0);
        return;
    }
    const int pin = Rand() % pins;
    if (Rand() % 100 < 70) {
        POSITION pos = io.m_functions.m_order.FindIndex(Rand() % functions);
        const CTavroIoFunctionDefinition* function = pos ? io.m_functions.m_order.GetAt(pos) : nullptr;
        if (function && io.CanConnect(pin, function->m_number, 0))
            io.AddConnection(pin, 0, function->m_number);
    } else if (io.IsPinConnected(pin)) {
        io.RemovePinConnections(pin);
    }
    if (pin < m_list.GetItemCount())
        DrawRow(pin, false);
}
