/*
 * Backs the spin button with a KvUpDown widget that stores the range, the position and the buddy
 * window. Positions are clamped to the range whichever way round its ends were given. Under
 * UDS_SETBUDDYINT, the buddy's text is where SetPos writes the number and where GetPos reads it
 * first. A click, or an arrow key in a buddy that SetBuddy linked for UDS_ARROWKEYS, goes through
 * Step. Step asks the parent with UDN_DELTAPOS, then sets the position and sends the parent
 * WM_VSCROLL.
 */
#include "SpinButtonCtrl.h"

#include <climits>

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

#include "ControlWidgets.h"
#include "platform/core/TypedNumber.h"

namespace {
kvui::KvUpDown* UpDown(const CWnd* wnd) { return WidgetAs<kvui::KvUpDown>(wnd); }
}

BOOL CSpinButtonCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateControl(static_cast<int>(ControlKind::Spin), "", style | WS_CHILD, rect, parent, id);
}

void CSpinButtonCtrl::SetRange32(int lower, int upper)
{
    // The current position is not re-clamped here; it comes into range at the next SetPos or Step.
    if (auto* spin = UpDown(this)) {
        spin->lower = lower;
        spin->upper = upper;
    }
}

void CSpinButtonCtrl::GetRange32(int& lower, int& upper) const
{
    auto* spin = UpDown(this);
    lower = spin ? spin->lower : 0;
    upper = spin ? spin->upper : 0;
}

int CSpinButtonCtrl::SetPos(int position)
{
    auto* spin = UpDown(this);
    if (!spin)
        return 0;
    const int old = spin->position;
    // min and max let a reversed range work: with range 10..0, SetPos(15) stores 10 and SetPos(-3)
    // stores 0. The previous position is returned.
    spin->position = std::clamp(position, std::min(spin->lower, spin->upper), std::max(spin->lower, spin->upper));
    if (spin->buddy && (GetStyle() & UDS_SETBUDDYINT)) {
        CString text;
        text.Format("%d", spin->position);
        spin->buddy->SetWindowText(text);
    }
    return old;
}

int CSpinButtonCtrl::GetPos() const
{
    auto* spin = UpDown(this);
    if (!spin)
        return 0;
    if (spin->buddy && (GetStyle() & UDS_SETBUDDYINT)) {
        CString text;
        spin->buddy->GetWindowText(text);
        long long typed = 0;
        // The buddy's text wins when it reads as an integer that fits an int. Text such as empty
        // or out-of-range digits falls back to the stored position.
        if (ReadTypedInteger(text, typed) && typed >= INT_MIN && typed <= INT_MAX)
            return static_cast<int>(typed);
    }
    return spin->position;
}

CWnd* CSpinButtonCtrl::SetBuddy(CWnd* buddy)
{
    auto* spin = UpDown(this);
    if (!spin)
        return nullptr;
    CWnd* old = spin->buddy;
    // The old buddy is unlinked only while it still points at this spin, so a spin that took the
    // buddy over later keeps its link.
    if (old && old->GetImpl() && old->GetImpl()->arrowKeysSpin == spin)
        old->GetImpl()->arrowKeysSpin = nullptr;
    spin->buddy = buddy;
    // The arrow-key link depends on UDS_ARROWKEYS at the moment of this call.
    if (buddy && buddy->GetImpl() && (GetStyle() & UDS_ARROWKEYS))
        buddy->GetImpl()->arrowKeysSpin = spin;
    return old;
}

CWnd* CSpinButtonCtrl::GetBuddy() const
{
    auto* spin = UpDown(this);
    return spin ? spin->buddy : nullptr;
}

namespace kvui {

void KvUpDown::Step(int delta)
{
    if (!impl || !impl->wnd)
        return;
    auto* self = static_cast<CSpinButtonCtrl*>(impl->wnd);
    // Read through GetPos, so a number typed into the buddy is the base for the step.
    const int current = self->GetPos();
    NMUPDOWN note{};
    note.hdr.code = UDN_DELTAPOS;
    note.iPos = current;
    note.iDelta = delta;
    // The parent may change iDelta before replying 0; any nonzero reply cancels the step with
    // nothing changed.
    if (impl->NotifyParent(note.hdr) != 0)
        return;  // the parent refused the step
    // Position 9, range 0..10 and delta 5 give 14, clamped to 10.
    const int next = std::clamp(current + note.iDelta, std::min(lower, upper), std::max(lower, upper));
    self->SetPos(next);
    if (CWnd* parent = self->GetParent())
        AfxCallWndProc(parent, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(next)),
                       reinterpret_cast<LPARAM>(self));
}

void KvUpDown::StepByKey(bool up)
{
    if (!isEnabled())
        return;
    // A reversed range flips the step: with range 10..0, the up arrow steps by -1.
    const int direction = lower <= upper ? 1 : -1;
    Step(up ? direction : -direction);
}

bool StepBuddySpin(CWndImpl* impl, UINT key)
{
    // Only Up and Down keys, on a window with a registered spin, are consumed; every other key
    // returns false.
    auto* spin = impl && (key == VK_UP || key == VK_DOWN) ? qobject_cast<KvUpDown*>(impl->arrowKeysSpin.data()) : nullptr;
    if (!spin)
        return false;
    spin->StepByKey(key == VK_UP);
    return true;
}

void KvUpDown::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The upper half draws the up arrow. With an odd height, the lower half gets the extra pixel.
    const int h = height() / 2;
    QStyleOption option;
    option.initFrom(this);
    option.rect = QRect(0, 0, width(), h);
    style()->drawPrimitive(QStyle::PE_IndicatorArrowUp, &option, &p, this);
    option.rect = QRect(0, h, width(), height() - h);
    style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &option, &p, this);
}

void KvUpDown::mousePressEvent(QMouseEvent* event)
{
    // The upper half counts up; a range given high-to-low counts the other way.
    StepByKey(event->position().y() < height() / 2.0);
}

}  // namespace kvui
