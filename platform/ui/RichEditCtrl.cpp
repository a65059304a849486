/*
 * Maps the rich edit control's calls onto a KvRichEdit widget. Selection, replacement, read-only
 * state and character-from-point go out as edit messages through SendMessage. Character formats,
 * background, line counts and scrolling act directly on the widget's document, palette and scroll
 * bars. ToTextFormat turns a CHARFORMAT into a QTextCharFormat, and GetSelectionCharFormat reads
 * one back. Protected text carries a format property; before a key is handled, KvRichEdit checks
 * that property over the span the key would change and drops the key if any protected character
 * lies in it.
 */
#include "RichEditCtrl.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <cstring>

#include "ControlWidgets.h"
#include "DCImpl.h"

namespace {
// Every caller below checks this result for null and falls back to a neutral return value.
kvui::KvRichEdit* Rich(const CWnd* wnd) { return WidgetAs<kvui::KvRichEdit>(wnd); }

// Only fields whose mask bit is set are written, so merging the result leaves every other property
// of the text alone. Heights are twips, twenty to a point: yHeight 240 becomes 12 pt, and a zero
// or negative height is skipped. An auto colour sets no foreground at all.
QTextCharFormat ToTextFormat(const CHARFORMAT& cf)
{
    QTextCharFormat format;
    if (cf.dwMask & CFM_FACE)
        format.setFontFamilies({kvui::ToQ(AfxMapFontFace(cf.szFaceName))});
    if ((cf.dwMask & CFM_SIZE) && cf.yHeight > 0)
        format.setFontPointSize(cf.yHeight / 20.0);
    if ((cf.dwMask & CFM_COLOR) && !(cf.dwEffects & CFE_AUTOCOLOR))
        format.setForeground(kvui::ToQColor(cf.crTextColor));
    if (cf.dwMask & CFM_BOLD)
        format.setFontWeight(cf.dwEffects & CFE_BOLD ? QFont::Bold : QFont::Normal);
    if (cf.dwMask & CFM_ITALIC)
        format.setFontItalic(cf.dwEffects & CFE_ITALIC);
    if (cf.dwMask & CFM_UNDERLINE)
        format.setFontUnderline(cf.dwEffects & CFE_UNDERLINE);
    // Written as an explicit true or false, so a merge can clear protection as well as set it.
    if (cf.dwMask & CFM_PROTECTED)
        format.setProperty(kvui::KvRichEdit::kProtectedProperty, (cf.dwEffects & CFE_PROTECTED) != 0);
    return format;
}
}  // namespace

BOOL CRichEditCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    // ES_MULTILINE is forced on whatever style is passed.
    return CreateControl(static_cast<int>(ControlKind::RichEdit), "", style | WS_CHILD | ES_MULTILINE, rect, parent, id);
}

void CRichEditCtrl::SetSel(long start, long end)
{
    SendMessage(EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(end));
}

void CRichEditCtrl::GetSel(long& start, long& end) const
{
    DWORD s = 0, e = 0;
    // SendMessage isn't const, hence the cast. The message writes the two ends through the DWORD
    // pointers carried in wParam and lParam.
    const_cast<CRichEditCtrl*>(this)->SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    start = static_cast<long>(s);
    end = static_cast<long>(e);
}

int CRichEditCtrl::CharFromPos(CPoint point) const
{
    POINT at{point.x, point.y};
    auto* self = const_cast<CRichEditCtrl*>(this);
    // The point travels by pointer in lParam; the result is the character index.
    return static_cast<int>(self->SendMessage(EM_CHARFROMPOS, 0, reinterpret_cast<LPARAM>(&at)));
}

void CRichEditCtrl::ReplaceSel(LPCSTR text, BOOL canUndo)
{
    // A null pointer is sent as an empty string, so the handler always receives a readable string.
    SendMessage(EM_REPLACESEL, static_cast<WPARAM>(canUndo), reinterpret_cast<LPARAM>(text ? text : ""));
}

COLORREF CRichEditCtrl::SetBackgroundColor(BOOL useSystemColor, COLORREF color)
{
    kvui::KvRichEdit* rich = Rich(this);
    if (!rich)
        return 0;
    QPalette palette = rich->palette();
    const QColor old = palette.color(QPalette::Base);
    // Asking for the system colour gives plain white here, not a platform colour.
    palette.setColor(QPalette::Base, useSystemColor ? QColor(Qt::white) : kvui::ToQColor(color));
    rich->setPalette(palette);
    // Without auto-fill, the new Base colour would not show behind the viewport.
    rich->setAutoFillBackground(true);
    // The previous colour is packed back into a COLORREF, and any alpha is dropped.
    return RGB(static_cast<BYTE>(old.red()), static_cast<BYTE>(old.green()), static_cast<BYTE>(old.blue()));
}

BOOL CRichEditCtrl::SetSelectionCharFormat(CHARFORMAT& format)
{
    kvui::KvRichEdit* edit = Rich(this);
    if (!edit)
        return FALSE;
    QTextCursor cursor = edit->textCursor();
    // With a selection, the format goes onto the selected text; without one, it becomes the format
    // for the next typed characters.
    if (cursor.hasSelection())
        cursor.mergeCharFormat(ToTextFormat(format));
    else
        edit->mergeCurrentCharFormat(ToTextFormat(format));
    return TRUE;
}

BOOL CRichEditCtrl::SetDefaultCharFormat(CHARFORMAT& format)
{
    kvui::KvRichEdit* edit = Rich(this);
    if (!edit)
        return FALSE;
    // The whole document is restyled, and the insertion format is set too, so text typed
    // afterwards matches.
    QTextCursor all(edit->document());
    all.select(QTextCursor::Document);
    all.mergeCharFormat(ToTextFormat(format));
    edit->mergeCurrentCharFormat(ToTextFormat(format));
    return TRUE;
}

DWORD CRichEditCtrl::GetSelectionCharFormat(CHARFORMAT& format) const
{
    kvui::KvRichEdit* edit = Rich(this);
    // The record is zeroed first, so fields never reported (face, offset, charset) come back as
    // zero. With no widget, only cbSize is set and 0 is returned.
    std::memset(&format, 0, sizeof format);
    format.cbSize = sizeof format;
    if (!edit)
        return 0;
    const QTextCharFormat f = edit->textCursor().charFormat();
    // The face name is never reported, even though ToTextFormat accepts it.
    format.dwMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_PROTECTED | CFM_COLOR | CFM_SIZE;
    if (f.fontWeight() >= QFont::Bold) format.dwEffects |= CFE_BOLD;
    if (f.fontItalic()) format.dwEffects |= CFE_ITALIC;
    if (f.fontUnderline()) format.dwEffects |= CFE_UNDERLINE;
    if (f.property(kvui::KvRichEdit::kProtectedProperty).toBool()) format.dwEffects |= CFE_PROTECTED;
    // A format with no explicit foreground is reported as automatic colour rather than as a colour
    // value.
    if (f.hasProperty(QTextFormat::ForegroundBrush)) {
        const QColor c = f.foreground().color();
        format.crTextColor = RGB(static_cast<BYTE>(c.red()), static_cast<BYTE>(c.green()), static_cast<BYTE>(c.blue()));
    } else {
        format.dwEffects |= CFE_AUTOCOLOR;
    }
    // Points times twenty gives twips: 12 pt becomes 240. A format without an explicit size
    // reports 0.
    format.yHeight = static_cast<LONG>(f.fontPointSize() * 20);
    return format.dwMask;
}

long CRichEditCtrl::GetTextLength() const { return static_cast<long>(const_cast<CRichEditCtrl*>(this)->GetWindowTextLength()); }

int CRichEditCtrl::GetLineCount() const
{
    kvui::KvRichEdit* edit = Rich(this);
    // Counts text blocks, so a paragraph wrapped across several screen lines counts once, and an
    // empty document still has one block.
    return edit ? edit->document()->blockCount() : 0;
}

BOOL CRichEditCtrl::SetReadOnly(BOOL readOnly) { return static_cast<BOOL>(SendMessage(EM_SETREADONLY, readOnly)); }

void CRichEditCtrl::LimitText(long /*maxChars*/) {}

void CRichEditCtrl::HideSelection(BOOL /*hide*/, BOOL /*permanent*/) {}

int CRichEditCtrl::GetFirstVisibleLine() const
{
    kvui::KvRichEdit* edit = Rich(this);
    // The block under the viewport's top-left corner, counted in paragraphs rather than wrapped
    // lines.
    return edit ? edit->cursorForPosition(QPoint(0, 0)).blockNumber() : 0;
}

void CRichEditCtrl::LineScroll(int lines, int chars)
{
    kvui::KvRichEdit* edit = Rich(this);
    if (!edit)
        return;
    // Scroll bar values are pixels, so lines are converted with the widget font's height. Three
    // lines at a 16-pixel height move 48 pixels. Characters use the average width.
    const int lineHeight = edit->fontMetrics().height();
    edit->verticalScrollBar()->setValue(edit->verticalScrollBar()->value() + lines * lineHeight);
    edit->horizontalScrollBar()->setValue(edit->horizontalScrollBar()->value() + chars * edit->fontMetrics().averageCharWidth());
}

namespace kvui {

// Tests every character in the half-open range [from, to); an empty range is never protected. For
// from 4 and to 6, the cursor is set to 5 and then 6, reading the formats of characters 4 and 5.
bool KvRichEdit::TouchesProtected(int from, int to) const
{
    QTextCursor probe(document());
    for (int position = from; position < to; ++position) {
        probe.setPosition(position + 1);  // the format of the character before the cursor
        if (probe.charFormat().property(kProtectedProperty).toBool())
            return true;
    }
    return false;
}

void KvRichEdit::keyPressEvent(QKeyEvent* event)
{
    const QTextCursor cursor = textCursor();
    // Anything producing text counts as an edit, as do Backspace, Delete, cut and paste.
    const bool edits = !event->text().isEmpty() || event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete ||
                       event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Paste);
    // Copy, select-all and any other Ctrl chord except cut and paste are passed through unchecked,
    // even when they carry text.
    const bool copies = event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll) ||
                        (event->modifiers() & Qt::ControlModifier && !event->matches(QKeySequence::Cut) &&
                         !event->matches(QKeySequence::Paste));
    if (edits && !copies && !isReadOnly()) {
        int from = cursor.selectionStart();
        int to = cursor.selectionEnd();
        // With no selection, Backspace reaches one character back (never below 0) and Delete one
        // forward. With the cursor at 5 these check [4,5) and [5,6). Plain typing checks nothing,
        // because it only inserts.
        if (from == to) {
            if (event->key() == Qt::Key_Backspace) from = std::max(0, from - 1);
            else if (event->key() == Qt::Key_Delete) to = from + 1;
        }
        // Returning without calling the base handler swallows the key completely.
        if (from < to && TouchesProtected(from, to))
            return;  // protected text stays as it is
        if (!event->text().isEmpty()) {
            QTextCharFormat typed;
            typed.setProperty(kProtectedProperty, false);  // typing after a protected run is the user's own
            mergeCurrentCharFormat(typed);
        }
    }
    // Read-only controls, non-editing keys and permitted edits all reach the normal handler.
    QTextEdit::keyPressEvent(event);
}

}  // namespace kvui
