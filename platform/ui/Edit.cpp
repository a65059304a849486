/*
 * CEdit methods send edit messages to their own window, and EditMessage serves them on the toolkit
 * widget behind the control. A single-line QLineEdit is driven directly, while a QPlainTextEdit or
 * QTextEdit is driven through a copy of its text cursor that must be set back before a change
 * shows. Positions in the messages count a line end as two characters, but the document counts a
 * block break as one, so they are converted both ways. EditMessage returns true for the messages
 * it handles.
 */
#include "Edit.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include "WndImpl.h"

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    // WS_CHILD is always added to the caller's style.
    return CreateControl(static_cast<int>(ControlKind::Edit), "", style | WS_CHILD, rect, parent, id);
}

// noScroll is ignored.
void CEdit::SetSel(int start, int end, BOOL /*noScroll*/) { SendMessage(EM_SETSEL, static_cast<WPARAM>(start), end); }

void CEdit::GetSel(int& start, int& end) const
{
    DWORD s = 0, e = 0;
    // The handler writes a DWORD through each pointer, and const_cast is needed because
    // SendMessage is not const.
    const_cast<CEdit*>(this)->SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    start = static_cast<int>(s);
    end = static_cast<int>(e);
}

DWORD CEdit::GetSel() const
{
    int start = 0, end = 0;
    GetSel(start, end);
    // Only the low 16 bits of each end survive, so a position of 70000 reads back as 4464.
    return MAKELONG(static_cast<WORD>(start), static_cast<WORD>(end));
}

void CEdit::ReplaceSel(LPCSTR text, BOOL canUndo)
{
    // A null text becomes an empty string before it is sent.
    SendMessage(EM_REPLACESEL, static_cast<WPARAM>(canUndo), reinterpret_cast<LPARAM>(text ? text : ""));
}

BOOL CEdit::SetReadOnly(BOOL readOnly) { return static_cast<BOOL>(SendMessage(EM_SETREADONLY, readOnly)); }

void CEdit::SetLimitText(UINT maxChars) { SendMessage(EM_LIMITTEXT, maxChars); }

// Each block counts as one line, and a line edit or any other widget reports 1.
int CEdit::GetLineCount() const
{
    if (auto* plain = WidgetAs<QPlainTextEdit>(this))
        return plain->document()->blockCount();
    if (auto* rich = WidgetAs<QTextEdit>(this))
        return rich->document()->blockCount();
    return 1;
}

BOOL CEdit::GetModify() const
{
    if (auto* line = WidgetAs<QLineEdit>(this))
        return line->isModified();
    if (auto* plain = WidgetAs<QPlainTextEdit>(this))
        return plain->document()->isModified();
    if (auto* rich = WidgetAs<QTextEdit>(this))
        return rich->document()->isModified();
    return FALSE;
}

void CEdit::SetModify(BOOL modified)
{
    if (auto* line = WidgetAs<QLineEdit>(this))
        line->setModified(modified != 0);
    else if (auto* plain = WidgetAs<QPlainTextEdit>(this))
        plain->document()->setModified(modified != 0);
    else if (auto* rich = WidgetAs<QTextEdit>(this))
        rich->document()->setModified(modified != 0);
}

namespace kvui {
namespace {
// Returns a copy held in the caller's storage, or null for a line edit or any other widget. Edits
// to it show only after SetTextCursorOf.
QTextCursor* TextCursorOf(QWidget* w, QTextCursor& storage)
{
    if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
        storage = plain->textCursor();
        return &storage;
    }
    if (auto* rich = qobject_cast<QTextEdit*>(w)) {
        storage = rich->textCursor();
        return &storage;
    }
    return nullptr;
}

void SetTextCursorOf(QWidget* w, const QTextCursor& cursor)
{
    if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
        plain->setTextCursor(cursor);
    else if (auto* rich = qobject_cast<QTextEdit*>(w))
        rich->setTextCursor(cursor);
}

// Character positions count a line end as two, as the original edit control did.
int ToDocumentPosition(const QTextDocument* doc, int position)
{
    int result = 0;
    // block.length() counts the block's separator, so length is its visible text. For example, in
    // "ab", line end, "cd", control position 5 (the d) leaves 1 after the first block, and the
    // result is 3 + 1 = 4. Position 3 falls between the two line-end characters, goes negative,
    // and returns 3, the start of the next line.
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        const int length = block.length() - 1;
        if (position <= length)
            return result + position;
        position -= length + 2;
        result += length + 1;
        if (position < 0)
            return result;
    }
    // A position past the text clamps to the last document position.
    return doc->characterCount() - 1;
}

int FromDocumentPosition(const QTextDocument* doc, int position)
{
    const QTextBlock block = doc->findBlock(position);
    // Each earlier block adds one, for the second line-end character. For example, document
    // position 4 in block 1 becomes 5.
    return position + block.blockNumber();
}
}  // namespace

bool EditMessage(CWndImpl* impl, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    QWidget* w = impl->widget;
    auto* line = qobject_cast<QLineEdit*>(w);
    QTextCursor storage;
    QTextCursor* cursor = TextCursorOf(w, storage);
    switch (message) {
    case EM_SETSEL: {
        // The cast through long turns an all-ones WPARAM back into -1, which removes the
        // selection.
        int start = static_cast<int>(static_cast<long>(wParam));
        int end = static_cast<int>(lParam);
        if (line) {
            const int length = static_cast<int>(line->text().size());
            if (start < 0) { line->deselect(); return true; }
            // An end that is negative or past the text means the end of the text.
            if (end < 0 || end > length) end = length;
            start = std::min(start, length);
            line->setSelection(start, end - start);
        } else if (cursor) {
            const QTextDocument* doc = cursor->document();
            // characterCount includes the final paragraph separator, so the last caret position is
            // one less.
            const int last = doc->characterCount() - 1;
            if (start < 0) { cursor->clearSelection(); SetTextCursorOf(w, *cursor); return true; }
            const int from = std::min(ToDocumentPosition(doc, start), last);
            const int to = end < 0 ? last : std::min(ToDocumentPosition(doc, end), last);
            cursor->setPosition(from);
            cursor->setPosition(to, QTextCursor::KeepAnchor);
            SetTextCursorOf(w, *cursor);
        }
        return true;
    }
    case EM_GETSEL: {
        int start = 0, end = 0;
        if (line) {
            start = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
            end = line->hasSelectedText() ? line->selectionEnd() : start;
        } else if (cursor) {
            start = FromDocumentPosition(cursor->document(), cursor->selectionStart());
            end = FromDocumentPosition(cursor->document(), cursor->selectionEnd());
        }
        // Either pointer may be null, and the packed result is returned as well.
        if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(start);
        if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(end);
        *result = MAKELONG(static_cast<WORD>(start), static_cast<WORD>(end));
        return true;
    }
    case EM_CHARFROMPOS: {
        // A rich edit's form: lParam points at the client point; the result is the nearest character.
        auto* text = qobject_cast<QTextEdit*>(w);
        const auto* at = reinterpret_cast<const POINT*>(lParam);
        if (!text || !at) {
            *result = -1;
            return true;
        }
        // cursorForPosition takes viewport coordinates, so the client point is mapped into the
        // viewport first.
        const QPoint inView = text->viewport()->mapFrom(text, QPoint(at->x, at->y));
        *result = FromDocumentPosition(text->document(), text->cursorForPosition(inView).position());
        return true;
    }
    case EM_REPLACESEL: {
        QString text = ToQ(reinterpret_cast<const char*>(lParam));
        if (line) {
            // A line edit drops carriage returns and newlines. A text document drops only carriage
            // returns, so each newline becomes a block break. canUndo is not used.
            line->insert(text.remove('\r').remove('\n'));
        } else if (cursor) {
            cursor->insertText(text.remove('\r'));
            SetTextCursorOf(w, *cursor);
        }
        return true;
    }
    case EM_SETREADONLY:
        // Read-only goes through the style bit and ApplyStyle, which keeps the stored style and
        // the widget in agreement.
        if (wParam) impl->style |= ES_READONLY;
        else impl->style &= ~ES_READONLY;
        ApplyStyle(impl);
        *result = TRUE;
        return true;
    case EM_LIMITTEXT:
        if (line)
            line->setMaxLength(wParam == 0 ? 32767 : static_cast<int>(wParam));
        return true;
    case WM_COPY:
        if (line) line->copy();
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) plain->copy();
        else if (auto* rich = qobject_cast<QTextEdit*>(w)) rich->copy();
        return true;
    case WM_CUT:
        if (line) line->cut();
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) plain->cut();
        else if (auto* rich = qobject_cast<QTextEdit*>(w)) rich->cut();
        return true;
    case WM_PASTE:
        if (line) line->paste();
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) plain->paste();
        else if (auto* rich = qobject_cast<QTextEdit*>(w)) rich->paste();
        return true;
    case WM_CHAR:
        // A character the program sends (or posts) types as the user's would.
        if (line && !line->isReadOnly()) {
            const auto ch = static_cast<unsigned char>(wParam);
            if (ch == '\b')
                line->backspace();
            else if (ch >= 0x20)
                line->insert(QString(QChar::fromLatin1(static_cast<char>(ch))));
        }
        return true;
    case WM_KEYDOWN:
        // When StepBuddySpin reports that it took the key, the edit does nothing more.
        if (StepBuddySpin(impl, static_cast<UINT>(wParam)))
            return true;
        if (line && wParam == VK_LEFT) line->cursorBackward(false);
        else if (line && wParam == VK_RIGHT) line->cursorForward(false);
        else if (line && wParam == VK_HOME) line->home(false);
        else if (line && wParam == VK_END) line->end(false);
        // Multi-line widgets report the key as unhandled.
        return line != nullptr;
    case WM_CLEAR:
        // QLineEdit::del removes the selection, or the character right of the cursor when nothing
        // is selected.
        if (line) line->del();
        else if (cursor) { cursor->removeSelectedText(); SetTextCursorOf(w, *cursor); }
        return true;
    default:
        return false;
    }
}
}  // namespace kvui
