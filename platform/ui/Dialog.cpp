/*
 * Builds dialog windows from parsed templates and runs them modal or modeless. CreateFromTemplate
 * makes the dialog window and converts template units to pixels with the dialog font's base units.
 * It then creates one wrapper object per control entry, gives each its own font or the dialog's,
 * places the dialog and sends WM_INITDIALOG. The handler for that message runs OnInitDialog and
 * focuses the first tab stop. DoModal creates the dialog and runs the QDialog's exec loop;
 * EndDialog stores the result and ends that loop or hides a modeless dialog. Hooks in kvtest queue
 * actions for coming modal dialogs and cap how long one may stay open.
 */
#include "Dialog.h"

#include "HelpContext.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <cstring>
#include <QTimer>
#include <deque>
#include <mutex>

#include "Button.h"
#include "DCImpl.h"
#include "ComboBox.h"
#include "ComboBoxPrivate.h"
#include "DialogTemplate.h"
#include "DialogTemplateBinary.h"
#include "Edit.h"
#include "HelpContext.h"
#include "ListBox.h"
#include "ListCtrl.h"
#include "MenuResource.h"
#include "ProgressCtrl.h"
#include "RichEditCtrl.h"
#include "SpinButtonCtrl.h"
#include "Static.h"
#include "TabCtrl.h"
#include "UserInput.h"
#include "WinApp.h"
#include "WndImpl.h"
#include "platform/core/DebugLog.h"

namespace {
// Actions wait here in order, and each serves one later modal dialog. The mutex guards pushes and
// pops. A timeout of 0 or less means no timeout.
std::mutex g_modalMutex;
std::deque<std::function<void(CWnd*)>> g_modalActions;
int g_modalTimeoutMs = 0;

// Unlisted kinds get a plain CWnd, and a group box is a CButton. The caller owns the result and
// deletes it when creating the window fails.
CWnd* MakeControlObject(ControlKind kind)
{
    switch (kind) {
    case ControlKind::Button:
    case ControlKind::GroupBox: return new CButton;
    case ControlKind::Edit: return new CEdit;
    case ControlKind::Static: return new CStatic;
    case ControlKind::ComboBox: return new CComboBox;
    case ControlKind::ListBox: return new CListBox;
    case ControlKind::ListView: return new CListCtrl;
    case ControlKind::Progress: return new CProgressCtrl;
    case ControlKind::Spin: return new CSpinButtonCtrl;
    case ControlKind::Tab: return new CTabCtrl;
    case ControlKind::RichEdit: return new CRichEditCtrl;
    default: return new CWnd;
    }
}

// A read-only field takes the focus only from a click, so it is not the first stop either.
bool TakesTabFocus(CWnd* control)
{
    // Only edits are filtered. A control with no impl or no widget counts as taking the focus.
    const CWndImpl* impl = control->GetImpl();
    return !impl || !impl->widget || impl->kind != ControlKind::Edit || (impl->widget->focusPolicy() & Qt::TabFocus);
}

// Pops the oldest action, or returns an empty function when none waits, so each queued action is
// used by exactly one DoModal.
std::function<void(CWnd*)> TakeModalAction()
{
    std::lock_guard<std::mutex> guard(g_modalMutex);
    if (g_modalActions.empty())
        return nullptr;
    auto action = std::move(g_modalActions.front());
    g_modalActions.pop_front();
    return action;
}
}  // namespace

namespace kvtest {
void OnNextModal(std::function<void(CWnd*)> action)
{
    std::lock_guard<std::mutex> guard(g_modalMutex);
    g_modalActions.push_back(std::move(action));
}

void SetModalTimeout(int ms) { g_modalTimeoutMs = ms; }
}  // namespace kvtest

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, &CDialog::OnOK)
    ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
    ON_MESSAGE(WM_INITDIALOG, &CDialog::HandleInitDialog)
END_MESSAGE_MAP()

CDialog::CDialog() = default;

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDHelp(templateId), m_templateId(templateId), m_pParentWnd(parent) {}

BOOL CDialog::PreTranslateMessage(MSG* msg)
{
    // F1 is consumed only when AfxRequestHelp reports that it handled it. Otherwise the message
    // goes through normal translation.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_F1 && AfxRequestHelp(m_nIDHelp))
        return TRUE;
    return CWnd::PreTranslateMessage(msg);
}

CDialog::~CDialog() = default;

BOOL CDialog::Create(UINT templateId, CWnd* parent)
{
    // A null parent keeps the parent given to the constructor.
    m_templateId = templateId;
    if (parent)
        m_pParentWnd = parent;
    const DialogTemplate* dialog = AfxFindDialogTemplate(templateId);
    if (!dialog) {
        AfxDebugLog("Dialog template %u not found", templateId);
        return FALSE;
    }
    return CreateFromTemplate(*dialog, m_pParentWnd, false);
}

BOOL CDialog::CreateIndirect(const DialogTemplate& dialog, CWnd* parent)
{
    m_templateId = dialog.id;
    if (parent)
        m_pParentWnd = parent;
    return CreateFromTemplate(dialog, m_pParentWnd, false);
}

BOOL CDialog::CreateIndirect(LPCDLGTEMPLATE dialogTemplate, CWnd* parent, size_t size)
{
    DialogTemplate dialog;
    CString error;
    if (!ReadBinaryDialogTemplate(dialogTemplate, size, dialog, error)) {
        AfxDebugLog("Dialog template in memory refused: %s", error.GetString());
        return FALSE;
    }
    if (parent)
        m_pParentWnd = parent;
    return CreateFromTemplate(dialog, m_pParentWnd, false);
}

namespace {
// The font a control's template names for it alone; it lives as long as the control's
// window. Null when the control takes the dialog's font.
CFont* OwnFontOf(const DialogControlTemplate& control, CWnd* wnd)
{
    // Made only for a positive point size and a live widget. The font is deleted when the widget
    // is destroyed, so it lasts exactly as long as the control's window.
    if (control.pointSize <= 0 || !wnd->GetImpl() || !wnd->GetImpl()->widget)
        return nullptr;
    LOGFONT lf{};
    // Points become pixels at 96 dpi: 8 points gives -MulDiv(8, 96, 72) = -11. As in LOGFONT, a
    // negative height asks for the character height.
    lf.lfHeight = -MulDiv(control.pointSize, 96, 72);
    lf.lfWeight = FW_NORMAL;
    std::strncpy(lf.lfFaceName, control.faceName, LF_FACESIZE - 1);
    auto* font = new CFont;
    if (!font->CreateFontIndirect(&lf)) {
        delete font;
        return nullptr;
    }
    QObject::connect(wnd->GetImpl()->widget, &QObject::destroyed, [font]() { delete font; });
    return font;
}
}  // namespace

BOOL CDialog::CreateFromTemplate(const DialogTemplate& dialog, CWnd* parent, bool modal)
{
    // A wrapper that already has a window is refused, rather than being built a second time.
    if (GetSafeHwnd())
        return FALSE;
    // The state below is reset, so one CDialog object can be created again after it is destroyed.
    if (m_nIDHelp == 0)
        m_nIDHelp = dialog.id;
    m_modal = modal;
    m_ended = false;
    m_nModalResult = -1;
    m_defId = IDOK;
    LOGFONT lf{};
    lf.lfHeight = -MulDiv(dialog.pointSize, 96, 72);
    lf.lfWeight = FW_NORMAL;
    std::strncpy(lf.lfFaceName, dialog.faceName, LF_FACESIZE - 1);
    m_font.DeleteObject();
    m_font.CreateFontIndirect(&lf);
    // Dialog units are quarters of the base width and eighths of the base height. Example: with
    // base units of 6 by 13, x 10 and width 40 span pixels MulDiv(10, 6, 4) = 15 to MulDiv(50, 6,
    // 4) = 75. The right edge comes from x + cx, so rounding does not add up across neighbouring
    // controls.
    const CSize units = kvui::DialogBaseUnits(kvui::ToQFont(lf));
    auto toPixels = [&units](int x, int y, int cx, int cy) {
        return CRect(MulDiv(x, units.cx, 4), MulDiv(y, units.cy, 8), MulDiv(x + cx, units.cx, 4),
                     MulDiv(y + cy, units.cy, 8));
    };
    // A child window is made only when the template asks for WS_CHILD and a parent exists;
    // otherwise the dialog is a popup. WS_VISIBLE is removed, so the window is not shown while it
    // is still being built.
    const bool child = (dialog.style & WS_CHILD) && parent;
    const DWORD style = (dialog.style & ~WS_VISIBLE) | (child ? WS_CHILD : 0);
    if (!CreateControl(static_cast<int>(ControlKind::Dialog), dialog.caption, style,
                       toPixels(dialog.x, dialog.y, dialog.cx, dialog.cy), parent, 0))
        return FALSE;
    // Only a popup with no parent is handed to the main window as owner.
    if (!child && !parent)
        OwnByMainWindow();
    SetFont(&m_font, FALSE);
    // A template menu that fails to load destroys the half-built dialog.
    if (dialog.menuId && !AttachTemplateMenu(dialog.menuId)) {
        DestroyWindow();
        return FALSE;
    }
    CWnd* previous = nullptr;
    for (const DialogControlTemplate& c : dialog.controls) {
        CWnd* control = MakeControlObject(c.kind);
        CRect rect = toPixels(c.x, c.y, c.cx, c.cy);
        // A negative id, such as IDC_STATIC's -1, becomes 0xFFFF.
        const UINT id = c.id < 0 ? 0xFFFFu : static_cast<UINT>(c.id);
        // A control that cannot be made is dropped, and the others are still built.
        if (!control->CreateControl(static_cast<int>(c.kind), c.text, c.style, rect, this, id, c.exStyle)) {
            delete control;
            continue;
        }
        // Links the control's impl back to this wrapper object.
        control->GetImpl()->wrapper = control;
        CFont* own = OwnFontOf(c, control);
        control->SetFont(own ? own : &m_font, FALSE);
        if (c.kind == ControlKind::ComboBox) {
            QWidget* w = control->GetImpl()->widget;
            // The combo box widget takes the height ClosedWindowHeight returns for the template's
            // height.
            w->resize(w->width(), kvui::ClosedWindowHeight(control->GetImpl(), rect.Height()));
        }
        if (c.kind == ControlKind::ListView && c.exStyle)
            static_cast<CListCtrl*>(control)->SetExtendedStyle(c.exStyle);
        // The buddy is the control created just before the spin, so template order decides it.
        if (c.kind == ControlKind::Spin && (c.style & UDS_AUTOBUDDY) && previous)
            static_cast<CSpinButtonCtrl*>(control)->SetBuddy(previous);
        // When several buttons are DEFPUSHBUTTON, the last one becomes the default.
        if (c.kind == ControlKind::Button && (c.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            m_defId = id;
        previous = control;
    }
    // A popup is centered when DS_CENTER is set or when the template puts it at 0,0. Otherwise it
    // is placed at its template position.
    if (!child && ((dialog.style & DS_CENTER) || (dialog.x == 0 && dialog.y == 0))) {
        CenterWindow(parent);
    } else if (!child) {
        // A popup's position counts from its owner's client area.
        CPoint at = toPixels(dialog.x, dialog.y, 0, 0).TopLeft();
        if (parent)
            parent->ClientToScreen(&at);
        SetWindowPos(nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    // WM_INITDIALOG is sent after every control exists, so OnInitDialog can reach them. The window
    // is checked afterwards because the handler may have destroyed it.
    AfxCallWndProc(this, WM_INITDIALOG, 0, 0);
    return GetSafeHwnd() != nullptr;
}

// A dialog made without a parent belongs to the main window, so it stays above it.
void CDialog::OwnByMainWindow()
{
    // No owner is set when there is no main window or when the main window is this dialog.
    CWnd* main = AfxGetMainWnd();
    if (main && main != this && main->GetImpl())
        GetImpl()->owner = main->GetImpl()->widget;
}

bool CDialog::AttachTemplateMenu(UINT menuId)
{
    auto menu = std::make_unique<CMenuResource>();
    if (!menu->Load(menuId)) {
        AfxDebugLog("Menu of dialog %u: %s", m_templateId, menu->GetError().GetString());
        return false;
    }
    // The menu is kept only after it loads, and m_menu keeps it alive as long as the dialog.
    m_menu = std::move(menu);
    kvui::AttachMenuBar(GetImpl(), m_menu->GetMenu());
    return true;
}

INT_PTR CDialog::DoModal()
{
    const DialogTemplate* dialog = AfxFindDialogTemplate(m_templateId);
    if (!dialog) {
        AfxDebugLog("Dialog template %u not found", m_templateId);
        return -1;
    }
    CWnd* parent = m_pParentWnd;
    // With no parent of its own, the dialog takes the active window as parent.
    if (!parent)
        parent = CWndImpl::WndOf(QApplication::activeWindow());
    if (!CreateFromTemplate(*dialog, parent, true))
        return -1;
    auto* widget = qobject_cast<QDialog*>(GetImpl()->widget.data());
    // OnInitDialog may already have called EndDialog. In that case m_ended is set, exec is skipped
    // and the stored result is returned.
    if (!m_ended && widget) {
        if (auto action = TakeModalAction())
            QTimer::singleShot(0, widget, [this, action]() {
                if (GetSafeHwnd() && !m_ended)
                    action(this);
            });
        if (g_modalTimeoutMs > 0)
            QTimer::singleShot(g_modalTimeoutMs, widget, [this]() {
                if (GetSafeHwnd() && !m_ended) {
                    AfxDebugLog("Modal dialog %u timed out", m_templateId);
                    EndDialog(IDCANCEL);
                }
            });
        // m_inLoop tells EndDialog whether done() can end exec. Before and after the loop,
        // EndDialog only stores the result.
        m_inLoop = true;
        widget->setModal(true);
        widget->exec();
        m_inLoop = false;
    }
    // The result is read before DestroyWindow tears the dialog down.
    const int result = m_nModalResult;
    DestroyWindow();
    return result;
}

// The result and the ended flag are set even without a window. A modeless dialog is hidden, not
// destroyed.
void CDialog::EndDialog(int result)
{
    m_nModalResult = result;
    m_ended = true;
    if (!GetSafeHwnd())
        return;
    if (m_modal) {
        if (m_inLoop)
            if (auto* widget = qobject_cast<QDialog*>(GetImpl()->widget.data()))
                widget->done(result);
    } else {
        ShowWindow(SW_HIDE);
    }
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM)
{
    // Focus moves only when OnInitDialog returns TRUE. FALSE means OnInitDialog placed the focus
    // itself.
    if (OnInitDialog()) {
        for (CWnd* w = GetWindow(GW_CHILD); w; w = w->GetWindow(GW_HWNDNEXT))
            if ((w->GetStyle() & WS_TABSTOP) && w->IsWindowEnabled() && TakesTabFocus(w)) {
                // Chosen as Tab chooses it: typing into the first field replaces what it shows.
                GotoDlgCtrl(w);
                break;
            }
    }
    return TRUE;
}

BOOL CDialog::OnInitDialog()
{
    // By default, variables are loaded into the controls.
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    // When validation fails, the dialog stays open. Fail has already focused the offending field.
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::UpdateData(BOOL saveAndValidate)
{
    // Only CUserException, thrown by Fail, becomes FALSE. Any other exception passes through.
    CDataExchange dx(this, saveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (const CUserException&) {
        return FALSE;
    }
    return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}

void CDialog::SetDefID(UINT id) { m_defId = id; }

// The high word is DC_HASDEFID and the low word is the id.
DWORD CDialog::GetDefID() const { return MAKELONG(static_cast<WORD>(m_defId), DC_HASDEFID); }

// Where Tab would go: the focus chain holds every widget, labels and read-only fields too.
void CDialog::MoveToTabStop(bool forward) const
{
    // Acts only while the focus is inside this dialog.
    QWidget* focus = QApplication::focusWidget();
    QWidget* dialog = GetImpl() ? GetImpl()->widget : nullptr;
    if (!focus || !dialog || !dialog->isAncestorOf(focus))
        return;
    // Walks the focus chain in either direction and wraps around, giving up on arriving back at
    // the focus. It skips widgets outside the dialog, hidden or disabled ones, those with a focus
    // proxy, and any that refuse Tab.
    for (QWidget* w = forward ? focus->nextInFocusChain() : focus->previousInFocusChain(); w && w != focus;
         w = forward ? w->nextInFocusChain() : w->previousInFocusChain()) {
        if (dialog->isAncestorOf(w) && w->isVisible() && w->isEnabled() && !w->focusProxy() &&
            (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

void CDialog::NextDlgCtrl() const { MoveToTabStop(true); }

void CDialog::PrevDlgCtrl() const { MoveToTabStop(false); }

// As Tab does: an edit reached this way has its text selected, ready to be typed over.
void CDialog::GotoDlgCtrl(CWnd* control)
{
    // A control without a live window is ignored.
    if (!control || !::IsWindow(control))
        return;
    control->SetFocus();
    if (control->GetImpl() && qobject_cast<QLineEdit*>(control->GetImpl()->widget.data()))
        control->SendMessage(EM_SETSEL, 0, -1);
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CLOSE:
        // Closing acts as the Cancel button: WM_COMMAND IDCANCEL, with that button as lParam, or
        // null when there is none.
        SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(IDCANCEL)));
        return 0;
    // A nonzero lParam means wParam is the control to focus. Otherwise wParam 0 moves forward and
    // any other value moves back.
    case WM_NEXTDLGCTL:
        // Posted by a handler that may not move the focus itself (one inside a focus change).
        if (lParam)
            GotoDlgCtrl(reinterpret_cast<HWND>(wParam));
        else
            MoveToTabStop(wParam == 0);
        return 0;
    case DM_GETDEFID: return GetDefID();
    // Unlike SetDefID, this path returns TRUE to the sender.
    case DM_SETDEFID: m_defId = static_cast<UINT>(wParam); return TRUE;
    default: return CWnd::DefWindowProc(message, wParam, lParam);
    }
}
