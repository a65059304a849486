/*
 * Builds the status bar from a KvStatusBar widget whose panes are QLabels laid out left to right.
 * CStatusBar keeps each pane's indicator id and style alongside them. SetIndicators creates the
 * panes, and the pane calls refuse any index past those it made. SetPaneInfo and SetPaneStyle
 * change widths and then re-lay the bar. Panes holding the caps, num or scroll lock id show the
 * key's name while its lock is on. That text is refreshed after every key press in the
 * application, through an application-wide event filter.
 */
#include "StatusBar.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include "ControlWidgets.h"
#include "KeyState.h"

namespace {
kvui::KvStatusBar* Bar(const CWnd* wnd) { return WidgetAs<kvui::KvStatusBar>(wnd); }

constexpr UINT kCapsIndicator = 0xE701;
constexpr UINT kNumIndicator = 0xE702;
constexpr UINT kScrollIndicator = 0xE703;
}

BOOL CStatusBar::Create(CWnd* parent, DWORD style, UINT id)
{
    // Without a parent, the bar is 200 by 20 pixels. With one, it spans the parent's client width
    // along the bottom 20 pixels.
    CRect rect(0, 0, 200, 20);
    if (parent) {
        parent->GetClientRect(&rect);
        rect.top = rect.bottom - 20;
    }
    return CreateControl(static_cast<int>(ControlKind::StatusBar), "", style | WS_CHILD, rect, parent, id);
}

BOOL CStatusBar::SetIndicators(const UINT* ids, int count)
{
    kvui::KvStatusBar* bar = Bar(this);
    // A positive count with no id array is refused. A count of 0 removes every pane.
    if (!bar || (count > 0 && !ids))
        return FALSE;
    for (QLabel* pane : bar->panes)
        delete pane;
    bar->panes.clear();
    bar->widths.clear();
    m_ids.assign(ids, ids + count);
    for (int i = 0; i < count; ++i) {
        auto* pane = new QLabel(bar);
        pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        pane->setAutoFillBackground(true);
        pane->show();
        bar->panes.push_back(pane);
        bar->widths.push_back(i == 0 ? -1 : 80);  // the first pane stretches
    }
    // The callback holds this window's pointer and is run from the bar's event filter after key
    // presses.
    bar->keysChanged = [this]() { ShowLockKeys(); };
    bar->Layout();
    ShowLockKeys();
    return TRUE;
}

void CStatusBar::ShowLockKeys()
{
    kvui::KvStatusBar* bar = Bar(this);
    if (!bar)
        return;
    for (size_t i = 0; i < m_ids.size() && i < bar->panes.size(); ++i) {
        // m_styles may be shorter than m_ids; panes past its end count as not owner-drawn.
        if (i < m_styles.size() && (m_styles[i] & SBT_OWNERDRAW))
            continue;  // the owner paints it: the indicator id is only borrowed
        const char* name = m_ids[i] == kCapsIndicator     ? "CAP"
                           : m_ids[i] == kNumIndicator    ? "NUM"
                           : m_ids[i] == kScrollIndicator ? "SCRL"
                                                          : nullptr;
        // Computed for every id but used only when a name matched above.
        const int key = m_ids[i] == kCapsIndicator ? VK_CAPITAL : m_ids[i] == kNumIndicator ? VK_NUMLOCK : VK_SCROLL;
        if (name)
            bar->panes[i]->setText((GetKeyState(key) & 1) ? name : "");
    }
}

BOOL CStatusBar::SetPaneText(int index, LPCSTR text, BOOL /*update*/)
{
    kvui::KvStatusBar* bar = Bar(this);
    if (!bar || index < 0 || index >= static_cast<int>(bar->panes.size()))
        return FALSE;
    bar->panes[static_cast<size_t>(index)]->setText(kvui::ToQ(text));
    return TRUE;
}

CString CStatusBar::GetPaneText(int index) const
{
    kvui::KvStatusBar* bar = Bar(this);
    if (!bar || index < 0 || index >= static_cast<int>(bar->panes.size()))
        return CString();
    return kvui::FromQ(bar->panes[static_cast<size_t>(index)]->text());
}

void CStatusBar::SetPaneInfo(int index, UINT id, UINT style, int width)
{
    kvui::KvStatusBar* bar = Bar(this);
    if (!bar || index < 0 || index >= static_cast<int>(bar->panes.size()))
        return;
    m_ids[static_cast<size_t>(index)] = id;
    // A stretching pane gets -1, and Layout shares the free width among such panes.
    bar->widths[static_cast<size_t>(index)] = (style & SBPS_STRETCH) ? -1 : width;
    bar->Layout();
}

void CStatusBar::InvalidatePane(int index)
{
    kvui::KvStatusBar* bar = Bar(this);
    if (bar && index >= 0 && index < static_cast<int>(bar->panes.size()))
        bar->panes[static_cast<size_t>(index)]->update();
}

int CStatusBar::CommandToIndex(UINT id) const
{
    // Returns the first pane with the id, or -1 if none has it.
    for (size_t i = 0; i < m_ids.size(); ++i)
        if (m_ids[i] == id)
            return static_cast<int>(i);
    return -1;
}

int CStatusBar::GetCount() const { return static_cast<int>(m_ids.size()); }

void kvui::KvStatusBar::Layout()
{
    // Fixed widths are summed and the remaining width is split evenly among stretching panes. With
    // width 400 and widths {-1, 80, 80}, the first pane is 240 wide at x 0, and the others sit at
    // 240 and 320. When fixed widths exceed the bar, stretching panes get 0. Pixels left over by
    // the integer division stay empty at the right.
    int fixed = 0;
    int stretching = 0;
    for (int w : widths) {
        if (w < 0) ++stretching;
        else fixed += w;
    }
    const int rest = stretching ? std::max(0, width() - fixed) / stretching : 0;
    int x = 0;
    for (size_t i = 0; i < panes.size(); ++i) {
        const int w = widths[i] < 0 ? rest : widths[i];
        panes[i]->setGeometry(x, 0, w, height());
        x += w;
    }
}

void kvui::KvStatusBar::resizeEvent(QResizeEvent*) { Layout(); }

// The bar and its panes fill their own background: a pane's repaint then paints
// that pane alone, never the bar or the frame behind it.
kvui::KvStatusBar::KvStatusBar(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    // Installed on the application, so key presses aimed at any widget pass through this filter.
    qApp->installEventFilter(this);
}

bool kvui::KvStatusBar::eventFilter(QObject*, QEvent* event)
{
    // Looked at once the key has been delivered and the lock state has followed it.
    if (event->type() == QEvent::KeyPress && keysChanged)
        QTimer::singleShot(0, this, [this]() {
            if (keysChanged)
                keysChanged();
        });
    return false;
}
