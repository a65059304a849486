// Pane styles of the status bar: borders, and panes the owner paints.
#include <QLabel>
#include <QPaintEvent>

#include "ControlWidgets.h"
#include "DCImpl.h"
#include "StatusBar.h"
#include "WndBridge.h"

namespace {
// Null when the window has no KvStatusBar; every caller below checks for that.
kvui::KvStatusBar* Bar(const CWnd* wnd) { return WidgetAs<kvui::KvStatusBar>(wnd); }

// A pane that hands its painting to the status bar's DrawItem.
class OwnerDrawPane : public QLabel {
public:
    // The pane index is fixed when the pane is created and reported as itemID on every paint.
    OwnerDrawPane(QWidget* parent, CStatusBar* owner, int index) : QLabel(parent), m_owner(owner), m_index(index)
    {
        setAutoFillBackground(true);
    }

protected:
    // The label's own text drawing is replaced: text appears only if DrawItem draws it.
    void paintEvent(QPaintEvent*) override
    {
        kvui::bridge::NotifyPaintObserver(m_owner);  // the owner paints this part of itself
        CDC dc;
        // The painter exists only if BeginOn produced one, hence the check before setting the
        // font.
        dc.GetImpl()->BeginOn(this);
        if (dc.GetImpl()->painter)
            dc.GetImpl()->painter->setFont(font());
        DRAWITEMSTRUCT item{};
        item.CtlID = m_owner->GetDlgCtrlID();
        item.itemID = static_cast<UINT>(m_index);
        item.itemAction = ODA_DRAWENTIRE;
        item.hwndItem = m_owner;
        item.hDC = &dc;
        // In pane coordinates, so the top-left corner is always 0,0.
        item.rcItem = RECT{0, 0, width(), height()};
        // Kept in a member so the pointer in itemData stays valid while DrawItem runs.
        m_text = kvui::FromQ(text());
        item.itemData = reinterpret_cast<DWORD_PTR>(m_text.GetString());
        m_owner->DrawItem(&item);
        dc.GetImpl()->End();
    }

private:
    CStatusBar* m_owner;
    int m_index;
    CString m_text;
};
}  // namespace

void CStatusBar::SetPaneStyle(int index, UINT style)
{
    kvui::KvStatusBar* bar = Bar(this);
    if (!bar || index < 0 || index >= static_cast<int>(bar->panes.size()))
        return;
    // Grows the style list to the pane count with zeros, so GetPaneStyle covers every pane styled
    // so far.
    m_styles.resize(bar->panes.size(), 0);
    const size_t i = static_cast<size_t>(index);
    // A pane is swapped for an owner-drawn one only once; clearing SBT_OWNERDRAW later does not
    // swap it back.
    const bool ownerDrawn = dynamic_cast<OwnerDrawPane*>(bar->panes[i]) != nullptr;
    if ((style & SBT_OWNERDRAW) && !ownerDrawn) {
        auto* pane = new OwnerDrawPane(bar, this, index);
        // The text is carried over before the old label is deleted, so DrawItem still receives it.
        pane->setText(bar->panes[i]->text());
        delete bar->panes[i];
        bar->panes[i] = pane;
        pane->show();
    }
    bar->panes[i]->setFrameStyle((style & SBPS_NOBORDERS) ? QFrame::NoFrame : (QFrame::Panel | QFrame::Sunken));
    m_styles[i] = style;
    // Stretch can only be turned on here; clearing it later leaves the width at -1.
    if (style & SBPS_STRETCH)
        bar->widths[i] = -1;
    bar->Layout();
}

UINT CStatusBar::GetPaneStyle(int index) const
{
    // Panes beyond the list (before any SetPaneStyle reached them) report 0.
    return index >= 0 && index < static_cast<int>(m_styles.size()) ? m_styles[static_cast<size_t>(index)] : 0;
}

void CStatusBar::GetItemRect(int index, LPRECT rect) const
{
    kvui::KvStatusBar* bar = Bar(this);
    // With a null rect nothing happens; for any bad index the rect is left empty.
    if (!rect)
        return;
    *rect = RECT{0, 0, 0, 0};
    if (!bar || index < 0 || index >= static_cast<int>(bar->panes.size()))
        return;
    const QRect r = bar->panes[static_cast<size_t>(index)]->geometry();
    *rect = RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}
