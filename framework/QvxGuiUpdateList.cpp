/*
 * Shows a two-column list of drive settings, filled in one of two ways. In definition mode an
 * engine runs a template on its own thread and hands each line to ProcessExtLine, which builds
 * rows under m_rowLock; once the engine is idle, ProcessResponses shows them with FillLines, and
 * each later pass runs PollRows, which expands each row's query into its value while the engine
 * asks for readings through OnExtResponse, whose replies StoreResponse files under m_replyLock.
 * User edits, choices, keys and menu commands either send a row's command at once through SendRow
 * or hold the change, coloured, until SendValue or a restore. In recordset mode the lines are a
 * recordset's visible fields, read and written through the recordset.
 */
#include "QvxGuiUpdateList.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "GuiUpdateDlg.h"
#include "GuiUpdateListSetRegDlg.h"
#include "database/QvxDatabase.h"
#include "database/QvxDatabaseRecordset.h"
#include "database/QvxDatabaseTable.h"
#include "distribution/AmpCommandText.h"
#include "foundation/NumberHelpers.h"
#include "foundation/TextHelpers.h"
#include "platform/core/MessageBox.h"
#include "platform/core/SingleLock.h"
#include "platform/core/TypedNumber.h"
#include "platform/ui/Hook.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MsgBox.h"
#include "pragmix/Pragmix.h"

namespace {
// Text a numeric field may take: a number as the user types it, kept in the record without
// the commas that group its digits (the record's readers take a plain number).
bool NumberFor(const CQvxDatabaseTableFieldDef* field, const CString& text, CString& stored)
{
    // A field that is missing or not numeric takes the text unchanged and always succeeds.
    stored = text;
    if (!field || field->type != CQvxDatabaseTableFieldDef::typeNumeric)
        return true;
    double value = 0.0;
    // Only a text that ReadTypedNumber accepts is stored; a refusal leaves stored holding the raw
    // text, and the caller must not write it.
    if (!ReadTypedNumber(text, value))
        return false;
    // Every comma goes and surrounding whitespace is trimmed: an accepted "1,234 " is stored as
    // "1234".
    stored = RemoveAllSubstrings(text, ",");
    stored.Trim();
    return true;
}
// The int a solved value stands for; none for a value an int cannot hold.
std::optional<int> AsInt(double value)
{
    // The bounds sit just outside the int range so that truncation toward zero still fits:
    // 2147483647.5 gives 2147483647 and -2147483648.9 gives -2147483648. A NaN fails both
    // comparisons and so gives none.
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return std::nullopt;
    return static_cast<int>(value);
}

// One default colour per index of m_colours. FillLines and the refresh methods use index 0 for a
// read-only value, 1 for a writable value, 2 for a held change, 3 for the value column's
// background, 4 and 5 for a label-only row, 6 and 7 for the label column and 8 for the list
// background. "COLOR:" lines can replace them.
constexpr COLORREF kDefaultColours[CQvxGuiUpdateList::kColours] = {
    RGB(100, 100, 100), RGB(0, 0, 0),       RGB(255, 0, 0),     RGB(255, 255, 255), RGB(100, 100, 100),
    RGB(255, 255, 255), RGB(0, 0, 0),       RGB(255, 255, 255), RGB(255, 255, 255)};

// A case-sensitive prefix test; on a match, rest receives what follows the keyword: "ID: speed"
// with "ID:" gives " speed". On no match, rest is left untouched.
bool StartsWith(const CString& text, const char* keyword, CString& rest)
{
    const int length = static_cast<int>(std::strlen(keyword));
    if (text.Left(length) != keyword)
        return false;
    rest = text.Mid(length);
    return true;
}

// The loop also runs at i == length, so the text's end closes the last part and the result is
// never empty: "" gives one empty part, "a\\b" gives "a" and "b", and "a\\" gives "a" and "".
std::vector<CString> SplitAt(const CString& text, char separator)
{
    std::vector<CString> parts;
    int start = 0;
    for (int i = 0; i <= text.GetLength(); ++i)
        if (i == text.GetLength() || text[i] == separator) {
            parts.push_back(text.Mid(start, i - start));
            start = i + 1;
        }
    return parts;
}
}  // namespace

// Typed characters come to OnChar, and the list's own double-click and right-click notifications
// come back here reflected.
BEGIN_MESSAGE_MAP(CQvxGuiUpdateList, CDListComboCtrl)
    ON_WM_CHAR()
    ON_NOTIFY_REFLECT(NM_DBLCLK, &CQvxGuiUpdateList::OnDoubleClick)
    ON_NOTIFY_REFLECT(NM_RCLICK, &CQvxGuiUpdateList::OnRightClick)
END_MESSAGE_MAP()

CQvxGuiUpdateList::CQvxGuiUpdateList() : m_engine(CQvxGuiUpdateListEngine::Create())
{
    // Every list starts from the default colours, which a definition's "COLOR:" lines may then
    // change.
    std::copy(std::begin(kDefaultColours), std::end(kDefaultColours), m_colours);
    m_name = "UpdateList";
    // Its rows are written through their command texts; this only lets the
    // window ask about held changes before it closes.
    m_hasWriteRegister = 1;
    // The list control asks this object for the edit type, choices and selection of each cell,
    // through GetColumnEditType, GetItemSelection and OnItemSelectionChanged.
    SetCallback(this);
    // The engine hands its definition lines to ProcessExtLine and its value requests to
    // GetExtValue and OnExtResponse.
    if (m_engine)
        m_engine->SetExtProcessor(this);
}

CQvxGuiUpdateList::~CQvxGuiUpdateList()
{
    // The engine's worker may still hand lines in: it goes before the rows.
    m_engine.reset();
    // The rows' queries are dropped only after the engine is gone, so no new one can be submitted
    // for them.
    ForgetAllQueries();
}

// ---------------------------------------------------------------------------
// Definition lines (the engine's thread).

int CQvxGuiUpdateList::ProcessExtLine(const char* text)
{
    // Runs on the engine's thread while the UI thread may be reading the rows, so every row change
    // here happens under m_rowLock. It returns 1 when the line is accepted and 0 with an error
    // string when it is not.
    CSingleLock lock(&m_rowLock, TRUE);
    const CString line = text ? text : "";
    CString rest;
    // "ADD:" starts a new row at the list's end and makes it the target of the row lines that
    // follow it; ApplyRowLine then reads the label, query and command from the same line.
    if (StartsWith(line, "ADD:", rest)) {
        auto* row = new CQvxGuiUpdateListData;
        m_rows.AddTail(row);
        m_current = row;
        return ApplyRowLine(line);
    }
    // A list-wide switch, applied by ApplyRowLine to each row that receives a line after it. Any
    // text other than "true", in any case, turns it off.
    if (StartsWith(line, "ONESHOTQUERIES:", rest)) {
        rest.Trim();
        m_oneShot = rest.CompareNoCase("TRUE") == 0;
        return 1;
    }
    // "COLOR:index=expression", for example "COLOR:2=255" sets the held-change colour. The
    // expression is solved, and must give a value an int can hold.
    if (StartsWith(line, "COLOR:", rest)) {
        const int equals = rest.Find('=');
        if (equals < 0) {
            SetErrorString("'=' exptected");
            return 0;
        }
        CExSolver solver;
        double value = 0.0;
        const bool solved = solver.Solve(rest.Mid(equals + 1), value);
        const std::optional<int> colour = solved ? AsInt(value) : std::nullopt;
        if (!colour) {
            SetErrorString("Error in color expression");
            return 0;
        }
        // atoi reads a non-numeric index as 0, so such a line sets colour 0.
        const int index = std::atoi(rest.Left(equals));
        if (index < 0 || index >= kColours) {
            SetErrorString("Invalid color index");
            return 0;
        }
        m_colours[index] = static_cast<COLORREF>(*colour);
        return 1;
    }
    // "COLUMNSIZE:size" or "COLUMNSIZE:size\\mode". SplitAt always returns at least one part, so
    // parts[0] always exists. Mode 0 reads the size as a percentage of the list's width and any
    // other mode as pixels; see ResizeColumns.
    if (StartsWith(line, "COLUMNSIZE:", rest)) {
        const std::vector<CString> parts = SplitAt(rest, '\\');
        m_columnSize = std::atof(parts[0]);
        m_columnMode = parts.size() > 1 ? std::atoi(parts[1]) : 0;
        return 1;
    }
    // m_current is cleared by ResetExtProcessor and Build, so a row line is refused until a new
    // "ADD:" supplies a row.
    if (!m_current)
        return 0;  // a row line before any "ADD:"
    return ApplyRowLine(line);
}

int CQvxGuiUpdateList::ApplyRowLine(const CString& line)
{
    // Called only with m_rowLock held and a current row.
    CQvxGuiUpdateListData* row = m_current;
    // Every row line refreshes the row's copy, so a row takes the "ONESHOTQUERIES:" setting in
    // force at its last line.
    row->m_oneShot = m_oneShot;
    CString rest;
    // "ADD:label\\query\\command"; the label is required. A row with no query, or an empty one,
    // only shows its label: it is neither polled nor written.
    if (StartsWith(line, "ADD:", rest)) {
        const std::vector<CString> parts = SplitAt(rest, '\\');
        if (parts.empty() || parts[0].IsEmpty()) {
            SetErrorString("Command error");
            return 0;
        }
        row->m_label = parts[0];
        if (parts.size() > 1)
            row->m_query = parts[1];
        if (parts.size() > 2)
            row->m_command = parts[2];
        row->m_labelOnly = parts.size() > 1 && !row->m_query.IsEmpty() ? 0 : 1;
        return 1;
    }
    // Lines that match no keyword fall through and are accepted without effect.
    if (StartsWith(line, "ID:", rest)) {
        rest.Trim();
        row->m_id = rest;
    } else if (StartsWith(line, "DIGITS:", rest)) {
        row->m_digits = std::atoi(rest);
    } else if (StartsWith(line, "FLAGS:", rest)) {
        CExSolver solver;
        double value = 0.0;
        // A flags expression that fails to solve, or gives a value an int cannot hold, leaves the
        // row with no flags.
        row->m_flags = solver.Solve(rest, value) ? AsInt(value).value_or(0) : 0;
    } else if (StartsWith(line, "RANGE:", rest)) {
        // "RANGE:minimum\\maximum"; both stay as text and are expanded by the engine each time a
        // value is checked, so they may depend on other values.
        const std::vector<CString> parts = SplitAt(rest, '\\');
        if (parts.size() < 2) {
            SetErrorString("Command error");
            return 0;
        }
        row->m_minimum = parts[0];
        row->m_maximum = parts[1];
    } else if (StartsWith(line, "SELECT:", rest)) {
        // "SELECT:text\\value\\text\\value..."; each pair adds a choice, and later SELECT lines
        // add to the same list.
        const std::vector<CString> parts = SplitAt(rest, '\\');
        if (!row->m_selectors)
            row->m_selectors = std::make_unique<CQvxGuiUpdateListDataSelectorList>();
        // An odd count drops the row's whole choice list, including choices added by earlier
        // SELECT lines, and the row then takes typed numbers again.
        if (parts.size() % 2) {
            row->m_selectors.reset();
            SetErrorString("Command error");
            return 0;
        }
        for (size_t i = 0; i + 1 < parts.size(); i += 2)
            row->m_selectors->Add(parts[i], std::atof(parts[i + 1]));
        // The first choice becomes current; HandleValueKey steps from the current choice.
        row->m_selectors->SetCurrent(0);
    } else if (StartsWith(line, "RECSETFIELD:", rest)) {
        // "RECSETFIELD:recordset:field". Both the recordset and a column of its table must be
        // found, or the line is refused.
        const int colon = rest.Find(':');
        CQvxDatabaseRecordset* recordset = colon < 0 || !m_database ? nullptr : m_database->FindRecordset(rest.Left(colon));
        const int column = recordset && recordset->table ? recordset->table->fields.FindField(rest.Mid(colon + 1)) : -1;
        if (!recordset || column < 0) {
            SetErrorString("Command error");
            return 0;
        }
        row->SetRecordset(recordset);
        row->m_recordsetField = column;
    }
    return 1;
}

void CQvxGuiUpdateList::ResetExtProcessor()
{
    CSingleLock lock(&m_rowLock, TRUE);
    m_current = nullptr;
    m_rebuildPending = 1;
}

// A row without choices reads the text as a number. A row with choices needs the text to match a
// choice exactly and gives that choice's value: with choices "Off\\0\\On\\1", the text "On" gives
// 1 and "1" is refused.
bool CQvxGuiUpdateList::CellValue(const CQvxGuiUpdateListData* row, const CString& text, double& value)
{
    if (!row->m_selectors)
        return ReadTypedNumber(text, value);
    const int index = row->m_selectors->FindText(text);
    CString choice;
    double chosen = 0.0;
    if (index < 0 || !row->m_selectors->GetItem(index, choice, chosen))
        return false;
    value = chosen;
    return true;
}

// A value the user typed or chose: a number and nothing else (its grouping commas aside), or a
// choice's text; anything else is refused out loud, so that no leading digits reach the drive.
bool CQvxGuiUpdateList::ReadEntry(const CQvxGuiUpdateListData* row, const CString& text, double& value)
{
    const bool read = CellValue(row, text, value);
    if (!read)
        CQvxGuiControl::MessageBox(NotANumberText(row->m_label, text), MB_OK, IDOK);
    return read;
}

// The engine's request for a named value. A row whose id matches gives the number of its cell;
// otherwise the name is read as "recordset:field", for example "Motor:Speed", and the field's text
// is taken as a number. It returns 1 on success and 0 otherwise.
int CQvxGuiUpdateList::GetExtValue(const char* name, double& value)
{
    {
        // The rows' lock is released before the recordset is read, so the two are never held
        // together here.
        CSingleLock lock(&m_rowLock, TRUE);
        for (POSITION pos = m_rows.GetHeadPosition(); pos;) {
            const CQvxGuiUpdateListData* row = m_rows.GetNext(pos);
            if (row->m_id != name)
                continue;
            // What the cell shows, a change held for the window's send included.
            return CellValue(row, row->GetCellText(), value) ? 1 : 0;
        }
    }
    // A row id that matched but whose cell does not read as a number ends the search above and
    // gives 0, without trying the recordset.
    const CString reference(name ? name : "");
    const int colon = reference.Find(':');
    CQvxDatabaseRecordset* recordset =
        colon < 0 || !m_database ? nullptr : m_database->FindRecordset(reference.Left(colon));
    if (!recordset)
        return 0;
    CString text;
    if (!recordset->GetFieldValue(reference.Mid(colon + 1), TRUE, text))
        return 0;
    // atof turns a field text that is not a number into 0.
    value = std::atof(text);
    return 1;
}

// Returns 1 with the reply only once a matching reading has arrived; the first call for a query
// submits it and returns 0, and later calls return 0 until StoreResponse has filed the answer. The
// query's text is the cache key, so identical queries from different rows share one reading.
int CQvxGuiUpdateList::OnExtResponse(const CAmpQryCmdFromGui& query, CAmpResponseToGui& reply)
{
    CSingleLock lock(&m_replyLock, TRUE);
    const CString key = query.ToString();
    StoredReply* stored = nullptr;
    if (m_replyByKey.Lookup(key, stored)) {
        if (!stored->received)
            return 0;
        if (stored->reply.m_error == 0) {
            reply = stored->reply;
            return 1;
        }
        // A failed read is asked again.
        DropStoredReply(stored);
        return 0;
    }
    CAmpQryCmdFromGui submitted = query;
    // The flag bits added depend on m_expansionOneShot, which PollRows sets from each row before
    // expanding that row's query. m_queryPeriod goes into the query's time field.
    submitted.m_flags = static_cast<BYTE>(query.m_flags | (m_expansionOneShot ? 0x64 : 0x4));
    submitted.m_time = static_cast<WORD>(m_queryPeriod);
    const int id = SubmitQuery(submitted);
    // A rejected submission caches nothing, so the next call tries again.
    if (id <= 0)
        return 0;
    // m_replies owns the entry; the two maps only point at it, one keyed by id for StoreResponse
    // and one keyed by text for this method.
    m_replies.push_back(std::make_unique<StoredReply>());
    m_replyById.SetAt(id, m_replies.back().get());
    m_replyByKey.SetAt(key, m_replies.back().get());
    return 0;
}

// The readings go; a value already sent still reaches the drive.
void CQvxGuiUpdateList::CancelReplies()
{
    // Outstanding queries are cancelled before the maps are cleared, so no id is left that
    // StoreResponse could still fill in.
    ForgetAllQueries();
    CSingleLock lock(&m_replyLock, TRUE);
    m_replyById.RemoveAll();
    m_replyByKey.RemoveAll();
    m_replies.clear();
    // Once this list is cleared, the echo of an earlier write is no longer recognised;
    // StoreResponse then finds no reading for its id and ignores it.
    m_writesInFlight.clear();
}

// ---------------------------------------------------------------------------
// Building.

void CQvxGuiUpdateList::SetDefinition(const char* text)
{
    // Only stores the text; nothing is built until Build runs, through OnFirstUpdate,
    // LoadDefinition or a change of drive.
    m_definition = text ? text : "";
    m_sourceMode = kDefinitionMode;
}

void CQvxGuiUpdateList::SetTemplateVariable(const char* name, const char* value)
{
    if (m_engine)
        m_engine->SetUserMacro(name, value);
}

// A set override wins over the owner window's drive; with neither, the value is -1, which SendRow
// turns into address 255.
int CQvxGuiUpdateList::ListDrive() const
{
    if (m_driveOverride != -1)
        return m_driveOverride;
    const CGuiUpdateDlg* owner = GetOwnerWindow();
    return owner ? owner->GetDrive() : -1;
}

int CQvxGuiUpdateList::LoadDefinition()
{
    Build(ListDrive());
    // Reports only whether an engine exists, not whether the template ran without errors.
    return m_engine ? 1 : 0;
}

void CQvxGuiUpdateList::Build(int drive)
{
    // Before the rows go: the engine then drops what a run begun earlier still hands in.
    if (m_engine)
        m_engine->SetExtProcessor(this);
    // Readings and write echoes from the previous build would otherwise be filed against rows that
    // no longer exist.
    CancelReplies();
    // The list lines are emptied before their rows are deleted, and the combo cell is cleared
    // first so it points at no line.
    if (GetSafeHwnd()) {
        SetComboCell(-1, -1);
        DeleteAllItems();
    }
    {
        CSingleLock lock(&m_rowLock, TRUE);
        m_rows.DeleteAll();
        m_current = nullptr;
    }
    // ProcessResponses compares this with the current drive and rebuilds whenever the drive
    // changes.
    m_builtForDrive = drive;
    m_sourceMode = kDefinitionMode;
    if (!m_engine)
        return;
    // Sets m_rebuildPending, so ProcessResponses waits for the engine to go idle and then calls
    // FillLines.
    ResetExtProcessor();
    // The template's lines come back through ProcessExtLine.
    m_engine->RunTemplate(drive, m_definition);
}

void CQvxGuiUpdateList::FillLines()
{
    // Cleared first, so a list with no window does not keep asking for a fill.
    m_rebuildPending = 0;
    if (!GetSafeHwnd())
        return;
    SetBkColor(m_colours[8]);
    SetComboCell(-1, -1);
    DeleteAllItems();
    CSingleLock lock(&m_rowLock, TRUE);
    int line = 0;
    for (POSITION pos = m_rows.GetHeadPosition(); pos; ++line) {
        CQvxGuiUpdateListData* row = m_rows.GetNext(pos);
        InsertItem(line, row->m_label);
        // Each line's item data and the row's m_listIndex both hold the line number; GetRowAtLine
        // finds rows through m_listIndex.
        SetItemData(line, static_cast<DWORD_PTR>(line));
        row->m_listIndex = line;
        // A label-only row has no value to show or edit, so the whole line takes the label
        // colours.
        if (row->m_labelOnly) {
            SetItemColors(line, m_colours[5], m_colours[4], FALSE);
            continue;
        }
        SetItemTextColor(0, line, m_colours[6], FALSE);
        SetItemBkColor(0, line, m_colours[7], FALSE);
        SetItemBkColor(1, line, m_colours[3], FALSE);
        // A value takes colour 1 only when it can be changed right now and colour 0 otherwise;
        // FillLines sets it here and ApplyValueColour keeps it current.
        const bool writable = IsEditable(row) && MayWriteNow(row);
        SetItemTextColor(1, line, m_colours[writable ? 1 : 0], FALSE);
        if (writable && (row->m_selectors || m_customSelections.Find(line)))
            SetComboCell(1, line);
    }
    // Released before Invalidate, so the repaint never waits on the rows' lock.
    lock.Unlock();
    Invalidate();
}

void CQvxGuiUpdateList::Initialise()
{
    if (!GetSafeHwnd())
        return;
    // Closes any open edit box before its column is removed.
    EndEdit(TRUE);
    DeleteAllColumns();
    InsertColumn(0, "Label");
    InsertColumn(1, "Data");
    m_bEditable = TRUE;
    ResizeColumns();
    SetExtendedStyle(0x23);
}

void CQvxGuiUpdateList::ResizeColumns()
{
    if (!GetSafeHwnd() || GetColumnCount() < 2)
        return;
    CRect client;
    GetClientRect(&client);
    int value = 0;
    // Example: with a client width of 400, size 40 and mode 0 give a value column of 160 and a
    // label column of 240; size 500 in pixel mode is capped at 380, which leaves 20 for the
    // labels.
    if (m_columnMode)
        value = std::min(static_cast<int>(m_columnSize), client.Width() - 20);
    else
        value = static_cast<int>(client.Width() * m_columnSize / 100.0);
    SetColumnWidth(1, value);
    SetColumnWidth(0, client.Width() - value);
}

// ---------------------------------------------------------------------------
// The control side.

void CQvxGuiUpdateList::Shutdown()
{
    // The base shutdown runs first, then every query and cached reading of this list is dropped.
    CQvxGuiControl::Shutdown();
    CancelReplies();
}

void CQvxGuiUpdateList::StoreResponse(const CAmpResponseToGui& response)
{
    // Called with every answer addressed to this list; each answer either ends a write, is dropped
    // or is filed as a reading.
    CSingleLock lock(&m_replyLock, TRUE);
    m_state = 3;
    const auto write = std::find_if(m_writesInFlight.begin(), m_writesInFlight.end(),
                                    [&](const auto& w) { return w.first == static_cast<int>(response.m_queryId); });
    // The answer to one of this list's own writes only ends that write; it is never kept as a
    // reading.
    if (write != m_writesInFlight.end()) {
        m_writesInFlight.erase(write);
        return;
    }
    // The link answers in order: a row's reading that comes before the echo of
    // its own write would put the old value back under the user's choice.
    const DWORD reg = static_cast<DWORD>(response.m_address) << 16 | response.m_code;
    if (std::any_of(m_writesInFlight.begin(), m_writesInFlight.end(), [&](const auto& w) { return w.second == reg; }))
        return;
    StoredReply* stored = nullptr;
    // A reading whose id is no longer mapped, because it was cancelled or dropped, is discarded.
    if (m_replyById.Lookup(static_cast<int>(response.m_queryId), stored)) {
        stored->reply = response;
        stored->received = 1;
    }
}

void CQvxGuiUpdateList::OnFirstUpdate()
{
    // kNoStartupBuild leaves the first build to LoadDefinition or to a change of drive.
    if (m_sourceMode == kDefinitionMode && !(m_flags & kNoStartupBuild))
        Build(ListDrive());
}

void CQvxGuiUpdateList::OnUpdateControls()
{
    if (m_engine)
        m_engine->UpdateStatus();
}

void CQvxGuiUpdateList::ProcessResponses()
{
    CQvxGuiControl::ProcessResponses();
    if (m_sourceMode != kDefinitionMode)
        return;
    // A different drive makes every row's readings and writes wrong, so the list is rebuilt from
    // scratch.
    if (ListDrive() != m_builtForDrive) {
        Build(ListDrive());
        return;
    }
    // While the engine is still handing lines in, the rows are incomplete and are not shown yet.
    if (m_rebuildPending) {
        if (m_engine && !m_engine->IsIdle())
            return;  // the rows are still coming
        FillLines();
        return;
    }
    PollRows();
}

void CQvxGuiUpdateList::PollRows()
{
    // Values are expanded only while the engine is idle, so a template run and a poll never
    // overlap; the cells are refreshed on every pass regardless.
    if (m_engine && m_engine->IsIdle()) {
        CSingleLock lock(&m_rowLock, TRUE);
        for (POSITION pos = m_rows.GetHeadPosition(); pos;) {
            CQvxGuiUpdateListData* row = m_rows.GetNext(pos);
            if (row->m_labelOnly)
                continue;
            // OnExtResponse reads this flag when it submits a query, so each row's queries carry
            // that row's one-shot setting.
            m_expansionOneShot = row->m_oneShot;
            CString out;
            // Expansion succeeds only once every reading the query needs has arrived, for example
            // once OnExtResponse has returned 1.
            if (m_engine->ExpandText(row->m_query, out, row->m_digits, (row->m_flags & 0x4) != 0)) {
                row->m_value = out;
                row->m_awaitingReading = 0;
            } else if (!row->m_awaitingReading) {
                row->m_value = "Waiting...";
            }
        }
    }
    RefreshRows();
    RefreshRecordReferences();
}

void CQvxGuiUpdateList::RefreshRows()
{
    if (!GetSafeHwnd())
        return;
    CSingleLock lock(&m_rowLock, TRUE);
    for (POSITION pos = m_rows.GetHeadPosition(); pos;) {
        CQvxGuiUpdateListData* row = m_rows.GetNext(pos);
        // Held rows keep the user's value, label-only rows have no value, and rows not yet on a
        // line have no cell.
        if (row->m_modified || row->m_labelOnly || row->m_listIndex < 0)
            continue;
        // The row being typed in waits for the end of the typing: a refresh never
        // commits what the user has not finished.
        if (IsEditing() && GetEditRow() == row->m_listIndex)
            continue;
        const CString shown = row->GetShownText();
        const CString cell = CDListComboCtrl::GetItemText(row->m_listIndex, 1);
        if (shown != cell) {
            // The change is reported with byUser 0, as one that came from the drive.
            Tell(row, cell, shown, 0);
            WriteCell(row->m_listIndex, shown, row);
        }
        ApplyValueColour(row);
    }
    lock.Unlock();
    ResizeColumns();
}

void CQvxGuiUpdateList::ApplyValueColour(CQvxGuiUpdateListData* row)
{
    // A held row keeps the held-change colour until it is sent or restored.
    if (row->m_modified)
        return;
    const COLORREF colour = m_colours[IsEditable(row) && MayWriteNow(row) ? 1 : 0];
    // Repaints only on a change of colour, since this runs for every row on every poll.
    if (GetItemTextColor(1, row->m_listIndex) != colour)
        SetItemTextColor(1, row->m_listIndex, colour, TRUE);
}

void CQvxGuiUpdateList::RefreshRecordReferences()
{
    CSingleLock lock(&m_rowLock, TRUE);
    for (POSITION pos = m_rows.GetHeadPosition(); pos;) {
        CQvxGuiUpdateListData* row = m_rows.GetNext(pos);
        // m_refreshRequested works as a one-shot trigger; it is cleared before the read, so a
        // failed read is not retried until it is set again.
        if (!row->GetRecordset() || !row->m_refreshRequested || row->m_listIndex < 0)
            continue;
        row->m_refreshRequested = 0;
        CString text;
        // A row with no command cannot send what the record holds, so it is left alone.
        if (!row->GetRecordset()->GetFieldValueAt(TRUE, row->m_recordsetField, text) || row->m_command.IsEmpty())
            continue;
        const CString previous = CDListComboCtrl::GetItemText(row->m_listIndex, 1);
        WriteCell(row->m_listIndex, text, row);
        // The record's value is not sent; it is shown as a held change, so it goes out with
        // SendValue, and the cell's earlier text is kept for a restore.
        SetItemTextColor(1, row->m_listIndex, m_colours[2], TRUE);
        MarkHeld(row, previous);
    }
}

// ---------------------------------------------------------------------------
// Rules of a row.

bool CQvxGuiUpdateList::IsDriveEnabled() const
{
    const CGuiUpdateDlg* owner = GetOwnerWindow();
    return owner && owner->GetEnableBit();
}

bool CQvxGuiUpdateList::IsEditable(const CQvxGuiUpdateListData* row) const
{
    // Any row can be edited when the list allows typing or row editing; otherwise only rows marked
    // kSendAtOnce can.
    return (m_flags & (kTypeValues | kEditRows)) || (row->m_flags & CQvxGuiUpdateListData::kSendAtOnce);
}

bool CQvxGuiUpdateList::MayWriteNow(const CQvxGuiUpdateListData* row) const
{
    // A row without a command never writes. kWriteWhileEnabled is tested first, so it wins when
    // both drive-state flags are set.
    if (row->m_command.IsEmpty())
        return false;
    if (row->m_flags & CQvxGuiUpdateListData::kWriteWhileEnabled)
        return IsDriveEnabled();
    if (row->m_flags & CQvxGuiUpdateListData::kWriteWhileDisabled)
        return !IsDriveEnabled();
    return true;
}

bool CQvxGuiUpdateList::IsImmediate(const CQvxGuiUpdateListData* row) const
{
    // Changes go out at once unless the list holds them; a kSendAtOnce row goes out at once even
    // in a holding list.
    return !(m_flags & kHoldChanges) || (row->m_flags & CQvxGuiUpdateListData::kSendAtOnce);
}

void CQvxGuiUpdateList::Tell(const CQvxGuiUpdateListData* row, const CString& oldText, const CString& newText,
                             int byUser)
{
    if (m_callback)
        m_callback->OnListColumnEvent(row ? row->m_id : CString(), oldText, newText, byUser);
}

void CQvxGuiUpdateList::WriteCell(int line, const CString& text)
{
    WriteCell(line, text, GetRowAtLine(line));
}

void CQvxGuiUpdateList::WriteCell(int line, const CString& text, CQvxGuiUpdateListData* row)
{
    // OnEndEdit returns early while this count is above zero, so a cell written from code is never
    // read back as typing.
    ++m_internalUpdate;
    // Another line's cell is written beside an open edit box, which keeps its typing.
    if (IsEditing() && GetEditRow() != line)
        WriteCellText(line, 1, text);
    else
        SetItemText(line, 1, text);
    --m_internalUpdate;
    // Kept beside the row: a definition read on the engine's thread never asks the list control.
    CSingleLock lock(&m_rowLock, TRUE);
    if (row)
        row->m_cell = text;
}

// Under the rows' lock: a definition reads what a cell shows on the engine's thread.
void CQvxGuiUpdateList::MarkHeld(CQvxGuiUpdateListData* row, const CString& previous)
{
    CSingleLock lock(&m_rowLock, TRUE);
    // Only the first change saves the previous text: editing 10 to 12 and then to 15 still
    // restores 10.
    if (!row->m_modified) {
        row->m_savedValue = previous;
        row->m_modified = 1;
    }
}

void CQvxGuiUpdateList::ClearHeld(CQvxGuiUpdateListData* row)
{
    CSingleLock lock(&m_rowLock, TRUE);
    row->m_modified = 0;
    row->m_savedValue.Empty();
}

CString CQvxGuiUpdateList::FormatRowValue(const CQvxGuiUpdateListData* row, double value) const
{
    // Used wherever a value is shown, so a sent, clamped or restored value looks the same as a
    // polled one.
    return FormatDouble(value, row->m_digits);
}

bool CQvxGuiUpdateList::ExpandLimit(const CString& text, int digits, double& value)
{
    CString out;
    // The limit is expanded like a query, with the row's digits and flag argument 1, and the
    // expanded text is then read with atof.
    if (!m_engine || !m_engine->ExpandText(text, out, digits, 1))
        return false;
    value = std::atof(out);
    return true;
}

bool CQvxGuiUpdateList::ClampToRange(CQvxGuiUpdateListData* row, double& value, bool& adjusted, double& low,
                                     double& high)
{
    adjusted = false;
    // Limits that do not expand refuse the value, even when range checking is off for the row.
    if (!ExpandLimit(row->m_minimum, row->m_digits, low) || !ExpandLimit(row->m_maximum, row->m_digits, high))
        return false;
    if (!row->m_rangeCheck)
        return true;
    // Example: with limits 0 and 100, 120 becomes 100 and -5 becomes 0, each with adjusted set; 50
    // passes unchanged.
    if (value < low) {
        value = low;
        adjusted = true;
    } else if (value > high) {
        value = high;
        adjusted = true;
    }
    return true;
}

void CQvxGuiUpdateList::TellAdjusted(const CQvxGuiUpdateListData* row, double low, double high)
{
    CString message;
    message.Format("%s must be in the range %s to %s. Entered value has been automatically adjusted to fit into "
                   "this range.",
                   row->m_label.GetString(), FormatRowValue(row, low).GetString(),
                   FormatRowValue(row, high).GetString());
    CQvxGuiControl::MessageBox(message, MB_OK, IDOK);
}

int CQvxGuiUpdateList::SendRow(CQvxGuiUpdateListData* row, double value)
{
    // The value reaches the command through the macro _X, in "%f" form: 12.5 becomes "12.500000"
    // before the command is expanded.
    if (!m_engine || row->m_command.IsEmpty())
        return 0;
    CString number;
    number.Format("%f", value);
    m_engine->SetMacro("_X", number);
    CString expanded;
    if (!m_engine->ExpandText(row->m_command, expanded, row->m_digits, (row->m_flags & 0x4) != 0))
        return 0;
    CAmpQryCmdFromGui query;
    if (!ParseAmpCommandText(query, expanded))
        return 0;
    const int drive = ListDrive();
    // Address 255 is used when the list has no drive.
    query.m_address = static_cast<BYTE>(drive == -1 ? 255 : drive);
    // A write is always sent as a one-shot command with the fixed time hint.
    query.m_flags = static_cast<BYTE>(query.m_flags | kQryCommand | kQryOneShot);
    query.m_time = kCommandTimeHint;
    const int id = SubmitQuery(query);
    if (id == -1)
        return 0;
    const DWORD reg = static_cast<DWORD>(query.m_address) << 16 | query.m_code;
    CSingleLock lock(&m_replyLock, TRUE);
    // The write is remembered with its register until StoreResponse sees its echo, and until then
    // readings of that register are dropped.
    m_writesInFlight.emplace_back(id, reg);
    // Cached readings of the same register hold the old value; dropping them makes the next poll
    // ask again.
    ForgetReadingsOf(reg);
    // The reply lock is released before the rows' lock is taken, so this method never holds both
    // at once.
    lock.Unlock();
    // The row shows what was sent until a reading taken after the write.
    CSingleLock rowLock(&m_rowLock, TRUE);
    row->m_value = FormatRowValue(row, value);
    // Until a later reading expands, PollRows keeps this value on show instead of "Waiting...".
    row->m_awaitingReading = 1;
    return 1;
}

void CQvxGuiUpdateList::ForgetReadingsOf(DWORD reg)
{
    // Called with m_replyLock held. Only readings already received are dropped; a reading still
    // pending is kept.
    std::vector<StoredReply*> stale;
    for (const auto& stored : m_replies)
        if (stored->received && (static_cast<DWORD>(stored->reply.m_address) << 16 | stored->reply.m_code) == reg)
            stale.push_back(stored.get());
    // Asked again: a reading queued after the write is a fresh one.
    for (StoredReply* stored : stale)
        DropStoredReply(stored);
}

// Cancels the entry's query, removes it from both maps and marks it not received. The entry stays
// owned by m_replies until CancelReplies, and the next OnExtResponse for the same text submits a
// new query.
void CQvxGuiUpdateList::DropStoredReply(StoredReply* stored)
{
    for (POSITION pos = m_replyById.GetStartPosition(); pos;) {
        int id = 0;
        StoredReply* entry = nullptr;
        m_replyById.GetNextAssoc(pos, id, entry);
        if (entry == stored) {
            CancelQuery(id);
            m_replyById.RemoveKey(id);
            break;
        }
    }
    for (POSITION pos = m_replyByKey.GetStartPosition(); pos;) {
        CString key;
        StoredReply* entry = nullptr;
        m_replyByKey.GetNextAssoc(pos, key, entry);
        if (entry == stored) {
            m_replyByKey.RemoveKey(key);
            break;
        }
    }
    stored->received = 0;
}

// Shows the change in the held-change colour, tells the listeners, writes the cell and saves the
// earlier text for a restore, in that order.
void CQvxGuiUpdateList::HoldChange(CQvxGuiUpdateListData* row, int line, const CString& previous, const CString& text)
{
    SetItemTextColor(1, line, m_colours[2], TRUE);
    Tell(row, previous, text, 1);
    WriteCell(line, text, row);
    MarkHeld(row, previous);
}

// ---------------------------------------------------------------------------
// Editing paths.

CQvxGuiUpdateListData* CQvxGuiUpdateList::GetRowAtLine(int line)
{
    // Lines below zero never match, so -1 from a click outside the items gives no row.
    CSingleLock lock(&m_rowLock, TRUE);
    for (POSITION pos = m_rows.GetHeadPosition(); pos;) {
        CQvxGuiUpdateListData* row = m_rows.GetNext(pos);
        if (row->m_listIndex == line && line >= 0)
            return row;
    }
    return nullptr;
}

CQvxGuiUpdateListData* CQvxGuiUpdateList::GetRowById(const char* id)
{
    CSingleLock lock(&m_rowLock, TRUE);
    for (POSITION pos = m_rows.GetHeadPosition(); pos;) {
        CQvxGuiUpdateListData* row = m_rows.GetNext(pos);
        // The first row with a matching id wins when ids repeat.
        if (row->m_id == id)
            return row;
    }
    return nullptr;
}

int CQvxGuiUpdateList::GetRowCount()
{
    CSingleLock lock(&m_rowLock, TRUE);
    return m_rows.GetCount();
}

int CQvxGuiUpdateList::GetSelectedLine() const
{
    // The first selected line, or -1 when none is selected or the window does not exist.
    return GetSafeHwnd() ? GetNextItem(-1, LVNI_SELECTED) : -1;
}

int CQvxGuiUpdateList::GetModifiedCount()
{
    CSingleLock lock(&m_rowLock, TRUE);
    int count = 0;
    for (POSITION pos = m_rows.GetHeadPosition(); pos;)
        count += m_rows.GetNext(pos)->m_modified ? 1 : 0;
    return count;
}

const CQvxDatabaseTableFieldDef* CQvxGuiUpdateList::FieldOfLine(int line) const
{
    // In recordset mode each line's item data holds the column of its field, which is not its line
    // number, since hidden fields get no line.
    if (!m_fields || line < 0 || line >= GetItemCount())
        return nullptr;
    return m_fields->GetFieldByColumn(LineData(line));
}

bool CQvxGuiUpdateList::ChoicesOfLine(int line, CStringArray& texts)
{
    // Choices come from the first source that applies: custom selections for the line, then the
    // field's selector list in recordset mode, then the row's own choices.
    texts.RemoveAll();
    if (const CSortableStringArray* custom = m_customSelections.Find(line)) {
        for (int i = 0; i < custom->GetSize(); ++i)
            texts.Add(custom->GetAt(i));
        return true;
    }
    if (m_sourceMode == kRecordsetMode) {
        const CQvxDatabaseTableFieldDef* field = FieldOfLine(line);
        if (!field || !field->IsSelector() || (field->flags & CQvxDatabaseTableFieldDef::flagReadOnly))
            return false;
        for (POSITION pos = field->selections->GetHeadPosition(); pos;)
            texts.Add(field->selections->GetNext(pos).text);
        return true;
    }
    CQvxGuiUpdateListData* row = GetRowAtLine(line);
    // A row with choices offers them only when it can be edited and written right now.
    if (!row || !row->m_selectors || !IsEditable(row) || !MayWriteNow(row))
        return false;
    CString text;
    double value = 0.0;
    for (int i = 0; row->m_selectors->GetItem(i, text, value); ++i)
        texts.Add(text);
    return true;
}

bool CQvxGuiUpdateList::ChoicesOfCell(int line, int column, CStringArray& texts)
{
    return column == 1 && !m_readOnly && ChoicesOfLine(line, texts);
}

int CQvxGuiUpdateList::GetItemSelection(CDListComboCtrl*, int row, int column)
{
    CStringArray texts;
    if (!ChoicesOfCell(row, column, texts))
        return -1;
    // The index of the choice whose text matches the cell exactly, or -1 when none does, which
    // leaves nothing selected.
    const CString cell = CDListComboCtrl::GetItemText(row, 1);
    for (int i = 0; i < texts.GetSize(); ++i)
        if (texts[i] == cell)
            return i;
    return -1;
}

int CQvxGuiUpdateList::GetColumnEditType(CDListComboCtrl*, int row, int column)
{
    CStringArray texts;
    if (!ChoicesOfCell(row, column, texts))
        return -1;
    // The cell's drop-down list is refilled each time, so it follows the choices as they change.
    CStringList* choices = AddComboList(1);
    choices->RemoveAll();
    for (int i = 0; i < texts.GetSize(); ++i)
        choices->AddTail(texts[i]);
    return LCC_EDIT_LIST;
}

void CQvxGuiUpdateList::OnItemSelectionChanged(CDListComboCtrl*, int line, int column, int index, BOOL unchanged)
{
    CStringArray texts;
    if (!ChoicesOfCell(line, column, texts) || index < 0 || index >= texts.GetSize())
        return;
    const CString chosen = texts[index];
    // In recordset mode the chosen text is shown and the record receives either the choice's value
    // or the text.
    if (m_sourceMode == kRecordsetMode) {
        WriteCell(line, chosen);
        // The field of the line's column, never the one the label or the line number names.
        if (CQvxDatabaseRecordset* recordset = GetRecordset()) {
            const CQvxDatabaseTableFieldDef* field = FieldOfLine(line);
            CString stored = chosen;
            // A selector field stores the choice's value as a whole number; custom selections
            // store their text, because their index is not an index into the field's list.
            if (field && field->IsSelector() && !m_customSelections.Find(line)) {
                CQvxDatabaseTableSelectionItem item;
                if (field->GetSelectionItem(index, item))
                    stored.Format("%ld", static_cast<long>(item.value));
            }
            recordset->SetFieldValueAt(stored, LineData(line));
        }
        return;
    }
    CQvxGuiUpdateListData* row = GetRowAtLine(line);
    if (!row)
        return;
    // A custom selection changes only the cell; nothing is sent or held.
    if (m_customSelections.Find(line)) {
        WriteCell(line, chosen, row);
        return;
    }
    const CString previous = row->GetShownText();
    // The row sends the chosen value at once and then shows the chosen text.
    if (IsImmediate(row)) {
        CString text;
        double value = 0.0;
        row->m_selectors->GetItem(index, text, value);
        SendRow(row, value);
        Tell(row, previous, chosen, 1);
        WriteCell(line, chosen, row);
        return;
    }
    SetItemTextColor(1, line, m_colours[2], TRUE);
    Tell(row, previous, chosen, 1);
    WriteCell(line, chosen, row);
    // Choosing the same entry again changes nothing that needs restoring.
    if (!unchanged)
        MarkHeld(row, previous);
}

BOOL CQvxGuiUpdateList::CanEditSubItem(int line, int column)
{
    // Typing applies only to the value column of a list that allows typed values; choice lines use
    // their drop-down instead.
    if (column != 1 || m_readOnly || !(m_flags & kTypeValues) || m_customSelections.Find(line))
        return FALSE;
    if (m_sourceMode == kRecordsetMode) {
        const CQvxDatabaseTableFieldDef* field = FieldOfLine(line);
        if (!field || (field->flags & CQvxDatabaseTableFieldDef::flagReadOnly) ||
            field->type == CQvxDatabaseTableFieldDef::typeSelector)
            return FALSE;
    } else {
        CQvxGuiUpdateListData* row = GetRowAtLine(line);
        if (!row || row->m_selectors || !MayWriteNow(row))
            return FALSE;
    }
    m_editRow = line;
    // Kept so that OnEndEdit can put the cell back on a refused or unchanged entry.
    m_editStartText = CDListComboCtrl::GetItemText(line, 1);
    return TRUE;
}

void CQvxGuiUpdateList::OnEndEdit(int line, int column, CString text, BOOL changed)
{
    // The base class runs first; the checks below cover only what this list does with the text.
    CDListComboCtrl::OnEndEdit(line, column, text, changed);
    // m_inEndEdit stops re-entry while message boxes and cell writes below run, and
    // m_internalUpdate skips edits that end because code wrote a cell.
    if (m_internalUpdate || m_inEndEdit || column != 1)
        return;
    m_inEndEdit = 1;
    m_editRow = -1;
    if (m_sourceMode == kRecordsetMode) {
        // An empty entry is not written to the record.
        if (!text.IsEmpty() && GetRecordset()) {
            CString stored;
            if (NumberFor(FieldOfLine(line), text, stored)) {
                GetRecordset()->SetFieldValueAt(stored, LineData(line));
            } else {
                // Nothing reaches the record: the cell goes back to what the record holds.
                CString message;
                message.Format("\"%s\" must be a number.", FieldOfLine(line)->name.GetString());
                // A list that no drive window owns (a database window) asks on its own.
                if (CQvxGuiControl::MessageBox(message, MB_OK, IDOK) == -1)
                    AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
                WriteCell(line, m_editStartText);
            }
        }
        m_inEndEdit = 0;
        return;
    }
    CQvxGuiUpdateListData* row = GetRowAtLine(line);
    double value = 0.0;
    // A refused entry puts the cell back to the text it had when editing began.
    if (row && !text.IsEmpty() && !ReadEntry(row, text, value)) {
        WriteCell(line, m_editStartText, row);
    } else if (row && !text.IsEmpty()) {
        bool adjusted = false;
        double low = 0.0, high = 0.0;
        if (ClampToRange(row, value, adjusted, low, high)) {
            if (adjusted) {
                TellAdjusted(row, low, high);
                // The cell shows the clamped value, formatted like a polled one: with limits 0 and
                // 50, 75 becomes FormatRowValue(50).
                text = FormatRowValue(row, value);
            }
            // An immediate row is sent without writing the cell here; SendRow sets the row's shown
            // text, which the next RefreshRows brings into the cell.
            if (IsImmediate(row)) {
                Tell(row, row->GetShownText(), text, 1);
                SendRow(row, value);
            } else if (text != m_editStartText) {
                HoldChange(row, line, m_editStartText, text);
            }
        } else {
            // Out of range limits that do not expand: the cell stays as it was.
            WriteCell(line, m_editStartText);
        }
    }
    m_inEndEdit = 0;
}

int CQvxGuiUpdateList::ModifyRow(int line)
{
    CQvxGuiUpdateListData* row = GetRowAtLine(line);
    // Each refusal below explains itself in a message, unlike MayWriteNow, which only answers yes
    // or no.
    if (!row || row->m_labelOnly)
        return 0;
    if (row->m_command.IsEmpty()) {
        CQvxGuiControl::MessageBox("This setting is read-only.", MB_OK, IDOK);
        return 0;
    }
    if ((row->m_flags & CQvxGuiUpdateListData::kWriteWhileEnabled) && !IsDriveEnabled()) {
        CQvxGuiControl::MessageBox("Please enable drive before changing this setting.", MB_OK, IDOK);
        return 0;
    }
    if (!(row->m_flags & CQvxGuiUpdateListData::kWriteWhileEnabled) &&
        (row->m_flags & CQvxGuiUpdateListData::kWriteWhileDisabled) && IsDriveEnabled()) {
        CQvxGuiControl::MessageBox("Please disable drive before changing this setting.", MB_OK, IDOK);
        return 0;
    }
    const CString previous = CDListComboCtrl::GetItemText(line, 1);
    CGuiUpdateListSetRegDlg dialog(GetParent());
    dialog.m_label = row->m_label;
    dialog.m_value = previous;
    CString text;
    double choiceValue = 0.0;
    // The dialog lists the row's choices, if it has any, next to the current value.
    for (int i = 0; row->m_selectors && row->m_selectors->GetItem(i, text, choiceValue); ++i)
        dialog.m_choices.Add(text);
    if (dialog.DoModal() != IDOK)
        return 0;
    CString entered = dialog.m_value;
    double value = 0.0;
    if (!ReadEntry(row, entered, value))
        return 0;
    // A chosen value is never clamped; a typed one is clamped and re-formatted so the held text
    // matches what would be sent.
    if (!row->m_selectors) {
        bool adjusted = false;
        double low = 0.0, high = 0.0;
        if (!ClampToRange(row, value, adjusted, low, high))
            return 0;
        if (adjusted)
            TellAdjusted(row, low, high);
        entered = FormatRowValue(row, value);
    }
    if (IsImmediate(row))
        return SendRow(row, value);
    if (entered != previous)
        HoldChange(row, line, previous, entered);
    return 1;
}

void CQvxGuiUpdateList::RestoreRow(int line)
{
    CQvxGuiUpdateListData* row = GetRowAtLine(line);
    // Only a held row has a saved value to go back to.
    if (!row || !row->m_modified)
        return;
    Tell(row, CDListComboCtrl::GetItemText(line, 1), row->m_savedValue, 1);
    // Any open edit box is closed first, so its typing cannot later overwrite the restored value.
    EndEdit(TRUE);
    WriteCell(line, row->m_savedValue, row);
    // ApplyValueColour skips held rows, so the row is cleared first for its colour to return to
    // normal.
    ClearHeld(row);
    ApplyValueColour(row);
}

void CQvxGuiUpdateList::RestoreAllRows()
{
    if (CQvxGuiControl::MessageBox("Restore all modified settings?", MB_YESNO, IDYES) != IDYES)
        return;
    // RestoreRow skips rows that are not held, so every line can be offered.
    for (int line = 0; line < GetItemCount(); ++line)
        RestoreRow(line);
}

int CQvxGuiUpdateList::SendValue()
{
    // Recordset lines have no commands to send.
    if (m_sourceMode != kDefinitionMode)
        return 0;
    int sent = 0;
    // Every writable row is sent, held or not, from what its cell shows.
    for (int line = 0; line < GetItemCount(); ++line) {
        CQvxGuiUpdateListData* row = GetRowAtLine(line);
        if (!row || row->m_labelOnly || !MayWriteNow(row))
            continue;
        const CString cell = CDListComboCtrl::GetItemText(line, 1);
        double value = 0.0;
        // An empty cell and the placeholder "Waiting..." have no value to send; a row with choices
        // instead needs its text to match a choice.
        if (!row->m_selectors && (cell.IsEmpty() || cell == "Waiting..."))
            continue;
        if (!CellValue(row, cell, value))
            continue;
        if (!row->m_selectors) {
            bool adjusted = false;
            double low = 0.0, high = 0.0;
            // Values are clamped here without a message; rows whose limits do not expand are
            // skipped.
            if (!ClampToRange(row, value, adjusted, low, high))
                continue;
        }
        sent += SendRow(row, value);
        // A sent row follows the drive again.
        if (row->m_modified) {
            ClearHeld(row);
            ApplyValueColour(row);
        }
    }
    // Returns 1 when at least one row was submitted.
    return sent > 0;
}

// ---------------------------------------------------------------------------
// Keys, menu and mouse.

int CQvxGuiUpdateList::HandleValueKey(UINT key)
{
    // Space, '+' and '-' change the selected value; any other key, or a list that is read-only or
    // not in definition mode, goes on to the list control.
    if (m_sourceMode != kDefinitionMode || m_readOnly || (key != ' ' && key != '+' && key != '-'))
        return 0;
    const int line = GetSelectedLine();
    CQvxGuiUpdateListData* row = GetRowAtLine(line);
    if (!row || !IsEditable(row))
        return 0;
    if (!MayWriteNow(row)) {
        MessageBeep(MB_ICONHAND);
        return 0;
    }
    double value = 0.0;
    if (row->m_selectors) {
        CQvxGuiUpdateListDataSelectorList& choices = *row->m_selectors;
        const bool wrap = (row->m_flags & CQvxGuiUpdateListData::kWrapSelections) != 0;
        // The current choice is first matched to the cell's text, so steps start from what is
        // shown.
        const int current = choices.FindText(CDListComboCtrl::GetItemText(line, 1));
        if (current >= 0)
            choices.SetCurrent(current);
        const int before = choices.GetCurrent();
        // '+' steps to the next choice, and space and '-' step to the previous one; without
        // kWrapSelections, a step past either end fails with a beep.
        if (!(key == '+' ? choices.StepNext(wrap) : choices.StepPrevious(wrap))) {
            MessageBeep(MB_ICONHAND);
            return 1;
        }
        CString text;
        choices.GetItem(choices.GetCurrent(), text, value);
        // WithinRange also refuses a choice whose limits do not expand.
        if (!WithinRange(row, value)) {
            // Nothing was sent: the cell and the choice stay as they were.
            choices.SetCurrent(before);
            MessageBeep(MB_ICONHAND);
            return 1;
        }
    } else if (row->m_flags & CQvxGuiUpdateListData::kStepByOne) {
        // A stepped number only goes up or down, so space just beeps.
        if (key == ' ') {
            MessageBeep(MB_ICONHAND);
            return 1;
        }
        double shown = 0.0;
        // Steps from the row's last expanded or sent value, not from the cell: a value of 7 with
        // '+' sends 8.
        const bool number = ReadTypedNumber(row->m_value, shown);
        value = shown + (key == '+' ? 1.0 : -1.0);
        if (!number || !WithinRange(row, value)) {
            MessageBeep(MB_ICONHAND);
            return 1;
        }
    } else {
        // A row with neither choices nor stepping lets the key go on to the list control.
        return 0;
    }
    SendRow(row, value);
    const CString before = CDListComboCtrl::GetItemText(line, 1);
    Tell(row, before, row->GetShownText(), 1);
    // Sent at once: the row follows the drive again, whatever it held before.
    ClearHeld(row);
    WriteCell(line, row->GetShownText(), row);
    ApplyValueColour(row);
    return 1;
}

bool CQvxGuiUpdateList::WithinRange(CQvxGuiUpdateListData* row, double value)
{
    // Unlike ClampToRange, this ignores m_rangeCheck and only refuses; it never adjusts.
    double low = 0.0, high = 0.0;
    // Limits that do not expand count as out of range.
    return ExpandLimit(row->m_minimum, row->m_digits, low) && ExpandLimit(row->m_maximum, row->m_digits, high) &&
           value >= low && value <= high;
}

void CQvxGuiUpdateList::OnChar(UINT ch, UINT repeat, UINT flags)
{
    // A key that HandleValueKey uses never reaches the list control.
    if (HandleValueKey(ch))
        return;
    CDListComboCtrl::OnChar(ch, repeat, flags);
}

std::vector<CQvxGuiUpdateList::MenuEntry> CQvxGuiUpdateList::BuildContextMenu(int line)
{
    std::vector<MenuEntry> entries;
    // A click below the last item gives line -1 and so no menu.
    if (m_readOnly || line < 0)
        return entries;
    const CString cell = CDListComboCtrl::GetItemText(line, 1);
    if (m_sourceMode == kRecordsetMode) {
        CStringArray texts;
        const CQvxDatabaseTableFieldDef* field = FieldOfLine(line);
        if (field && field->IsSelector() && ChoicesOfLine(line, texts))
            for (int i = 0; i < texts.GetSize(); ++i)
                entries.push_back({static_cast<UINT>(kMenuChoice + i), texts[i], texts[i] == cell});
        return entries;
    }
    CQvxGuiUpdateListData* row = GetRowAtLine(line);
    if (!row)
        return entries;
    if (IsEditable(row) && MayWriteNow(row)) {
        CString text;
        double value = 0.0;
        if (row->m_selectors)
            for (int i = 0; row->m_selectors->GetItem(i, text, value); ++i)
                entries.push_back({static_cast<UINT>(kMenuChoice + i), text, text == cell});
        else
            entries.push_back({kMenuModify, "Modify Drive Setting", 0});
    }
    // An entry with id 0 becomes a separator in OnRightClick.
    const int modified = GetModifiedCount();
    if (row->m_modified || modified > 0) {
        if (!entries.empty())
            entries.push_back({0, "", 0});
        if (row->m_modified)
            entries.push_back({kMenuRestore, "Restore Setting", 0});
        if (modified > 0)
            entries.push_back({kMenuRestoreAll, "Restore All Modified Settings", 0});
    }
    return entries;
}

void CQvxGuiUpdateList::OnContextCommand(int line, UINT id)
{
    if (id == kMenuModify) {
        ModifyRow(line);
        return;
    }
    if (id == kMenuRestore) {
        RestoreRow(line);
        return;
    }
    if (id == kMenuRestoreAll) {
        RestoreAllRows();
        return;
    }
    // Any id from kMenuChoice upward names a choice by its offset: kMenuChoice + 2 is choice 2.
    if (id < kMenuChoice)
        return;
    const int index = static_cast<int>(id - kMenuChoice);
    CStringArray texts;
    if (m_sourceMode == kRecordsetMode) {
        // In recordset mode the choice goes through the same path as a drop-down pick, counted as
        // changed.
        OnItemSelectionChanged(this, line, 1, index, FALSE);
        return;
    }
    CQvxGuiUpdateListData* row = GetRowAtLine(line);
    CString text;
    double value = 0.0;
    if (!row || !row->m_selectors || !row->m_selectors->GetItem(index, text, value))
        return;
    const CString previous = CDListComboCtrl::GetItemText(line, 1);
    // The same rule as a drop-down pick: send at once, or hold a change that differs from the
    // cell.
    if (IsImmediate(row)) {
        Tell(row, previous, text, 1);
        SendRow(row, value);
    } else if (text != previous) {
        HoldChange(row, line, previous, text);
    }
}

BOOL CQvxGuiUpdateList::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(static_cast<DWORD>(wParam));
    // The popup menu posts its commands here because TrackPopupMenu was given this window;
    // m_menuRow is the line that was right-clicked.
    if (id == kMenuModify || id == kMenuRestore || id == kMenuRestoreAll || id >= kMenuChoice) {
        OnContextCommand(m_menuRow, id);
        return TRUE;
    }
    return CDListComboCtrl::OnCommand(wParam, lParam);
}

void CQvxGuiUpdateList::OnRightClick(NMHDR* header, LRESULT* result)
{
    *result = 0;
    // The line is kept for OnCommand, which runs after the menu has closed.
    m_menuRow = reinterpret_cast<NMITEMACTIVATE*>(header)->iItem;
    const std::vector<MenuEntry> entries = BuildContextMenu(m_menuRow);
    if (entries.empty())
        return;
    CPoint point;
    GetCursorPos(&point);
    CMenu menu;
    menu.CreatePopupMenu();
    for (const MenuEntry& entry : entries)
        menu.AppendMenu(entry.id ? (MF_STRING | (entry.checked ? MF_CHECKED : 0)) : MF_SEPARATOR, entry.id,
                        entry.text);
    menu.TrackPopupMenu(TPM_RIGHTBUTTON, point.x, point.y, this);
}

void CQvxGuiUpdateList::OnDoubleClick(NMHDR* header, LRESULT* result)
{
    *result = 0;
    const auto* note = reinterpret_cast<NMITEMACTIVATE*>(header);
    // Double-clicking opens the modify dialog only in lists that allow row editing.
    if (!(m_flags & kEditRows) || note->iItem < 0)
        return;
    // When values can be typed, the value column is edited in place, so only the label column
    // opens the dialog.
    if ((m_flags & kTypeValues) && note->iSubItem != 0)
        return;
    ModifyRow(note->iItem);
}

int CQvxGuiUpdateList::MoveByTab(bool backwards)
{
    const int start = GetSelectedLine();
    const int count = GetItemCount();
    if (start < 0 || count == 0)
        return 0;
    const bool wasEditing = IsEditing();
    // An open edit ends and is committed before the move, and it reopens on the new line.
    if (wasEditing)
        EndEdit(TRUE);
    int line = start;
    for (;;) {
        line += backwards ? -1 : 1;
        // Recordset lines do not wrap: Tab at either end returns 0 and the key goes on to the
        // list.
        if (m_sourceMode == kRecordsetMode) {
            if (line < 0 || line >= count)
                return 0;
            break;
        }
        line = (line + count) % count;
        if (line == start)
            return 0;
        const CQvxGuiUpdateListData* row = GetRowAtLine(line);
        if (row && !row->m_command.IsEmpty())
            break;
    }
    SetItemState(start, 0, LVIS_SELECTED | LVIS_FOCUSED);
    SetItemState(line, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EnsureVisible(line, FALSE);
    if (wasEditing)
        EditSubItem(1, line);
    return 1;
}

BOOL CQvxGuiUpdateList::PreTranslateMessage(MSG* msg)
{
    // Shift held down moves backwards. A Tab that moved nothing goes on as usual.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_TAB && MoveByTab(GetKeyState(VK_SHIFT) < 0))
        return TRUE;
    return CDListComboCtrl::PreTranslateMessage(msg);
}

// ---------------------------------------------------------------------------
// Recordset mode.

void CQvxGuiUpdateList::BindRecordset(CQvxDatabaseRecordset* recordset)
{
    // Set first, so no path from here on treats the lines as definition rows.
    m_sourceMode = kRecordsetMode;
    if (GetSafeHwnd())
        DeleteAllItems();
    // Rebuilds the two columns, closing any open edit box first.
    Initialise();
    SetRecordset(recordset);
    // Unbinding empties the lines: nothing may still point into the old table.
    m_fields = recordset && recordset->table ? &recordset->table->fields : nullptr;
    RefreshRecordset(true);
}

void CQvxGuiUpdateList::RebuildRecordsetLines()
{
    SetComboCell(-1, -1);
    DeleteAllItems();
    if (!m_fields)
        return;
    int line = 0;
    for (int i = 0; i < m_fields->GetSize(); ++i) {
        const CQvxDatabaseTableFieldDef* field = m_fields->GetAt(i);
        if (field->flags & CQvxDatabaseTableFieldDef::flagNoShow)
            continue;
        // A field's description labels its line when there is one, otherwise its name. Hidden
        // fields get no line, so line numbers and field indices can differ.
        InsertItem(line, field->description.IsEmpty() ? field->name : field->description);
        SetItemData(line, static_cast<DWORD_PTR>(field->column));
        // Custom selections are keyed by line number, not by field.
        if (field->IsSelector() || m_customSelections.Find(line))
            SetComboCell(1, line);
        ++line;
    }
    ResizeColumns();
}

void CQvxGuiUpdateList::RefreshRecordset(bool rebuild)
{
    if (!GetSafeHwnd() || m_sourceMode != kRecordsetMode)
        return;
    if (rebuild)
        RebuildRecordsetLines();
    CQvxDatabaseRecordset* recordset = GetRecordset();
    for (int line = 0; line < GetItemCount(); ++line) {
        CString text;
        // Without a recordset every cell is emptied.
        if (recordset)
            recordset->GetFieldValueAt(TRUE, LineData(line), text);
        // A selector stores the choice's value; the cell shows its text, as the drop-down offers it.
        if (const CQvxDatabaseTableFieldDef* field = FieldOfLine(line); field && field->IsSelector()) {
            CQvxDatabaseTableSelectionItem item;
            for (int i = 0; field->GetSelectionItem(i, item); ++i)
                if (item.value == std::atol(text) && !text.IsEmpty()) {
                    text = item.text;
                    break;
                }
        }
        if (text != CDListComboCtrl::GetItemText(line, 1)) {
            // Any open edit ends before the cell changes under it.
            EndEdit(TRUE);
            WriteCell(line, text);
        }
        // A read-only list shows every value in colour 0 and any other list in colour 1.
        SetItemTextColor(1, line, m_colours[m_readOnly ? 0 : 1], TRUE);
    }
}

// Reapplies the combo cells without rebuilding the lines, walking the fields the same way
// RebuildRecordsetLines does, so the line numbers match.
void CQvxGuiUpdateList::SetupSelectionCells()
{
    if (!m_fields)
        return;
    int line = 0;
    for (int i = 0; i < m_fields->GetSize(); ++i) {
        const CQvxDatabaseTableFieldDef* field = m_fields->GetAt(i);
        if (field->flags & CQvxDatabaseTableFieldDef::flagNoShow)
            continue;
        if (field->IsSelector() || m_customSelections.Find(line))
            SetComboCell(1, line);
        ++line;
    }
}
