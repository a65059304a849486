/*
 * Sets up painting for a window and tracks which part of a widget the current paint covers.
 * CPaintDC begins painting on the window's widget with its font, takes the paint rectangle and any
 * pending erase from the innermost PaintRectScope for that widget, and ends painting when
 * destroyed. PaintRectScope objects form a stack through a file-level pointer: each keeps the one
 * active when it was made and restores it on destruction, so they must end in reverse order of
 * creation. The remaining helpers decide whether a top-level window fills its own background and
 * do that fill.
 */
#include "PaintDC.h"

#include "DCImpl.h"
#include "WndImpl.h"

#include <QWidget>
#include <utility>

CPaintDC::CPaintDC(CWnd* wnd)
{
    CWndImpl* impl = wnd ? wnd->GetImpl() : nullptr;
    // A null window or one without a widget returns here, with nothing begun and m_ps not filled.
    if (!impl || !impl->widget)
        return;
    m_impl->baseFont = kvui::FontFor(impl);
    m_impl->BeginOn(impl->widget);
    if (m_impl->painter)
        m_impl->painter->setFont(m_impl->baseFont);
    m_ps.hdc = this;
    const QRect part = kvui::PaintRectScope::Of(impl->widget);
    // QRect is inclusive: a 100 by 50 part at the origin has right() 99, giving rcPaint right 100.
    m_ps.rcPaint = RECT{part.left(), part.top(), part.right() + 1, part.bottom() + 1};
    m_impl->paintPart = part;
    // The erase is taken once per scope; a WM_ERASEBKGND handler returning zero did not erase, so
    // fErase is left true for the painter.
    if (kvui::PaintRectScope::TakeErase(impl->widget))
        m_ps.fErase = wnd->SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(static_cast<CDC*>(this))) == 0;
}

CPaintDC::~CPaintDC() { m_impl->End(); }

namespace kvui {
namespace {
PaintRectScope* t_innermost = nullptr;  // paint events run on the GUI thread only
}

PaintRectScope::PaintRectScope(const QWidget* widget, const QRect& rect, bool erase)
    : m_widget(widget), m_rect(rect), m_erase(erase), m_outer(t_innermost)
{
    // Pushes this scope; the destructor pops it.
    t_innermost = this;
}

PaintRectScope::~PaintRectScope() { t_innermost = m_outer; }

PaintRectScope* PaintRectScope::Find(const QWidget* widget)
{
    // Searches innermost first, so a nested scope for the same widget hides outer ones.
    for (PaintRectScope* scope = t_innermost; scope; scope = scope->m_outer)
        if (scope->m_widget == widget)
            return scope;
    return nullptr;
}

QRect PaintRectScope::Of(const QWidget* widget)
{
    const PaintRectScope* scope = Find(widget);
    // Outside any scope the whole widget counts as the paint rectangle.
    return scope ? scope->m_rect : widget->rect();
}

bool PaintRectScope::TakeErase(const QWidget* widget)
{
    PaintRectScope* scope = Find(widget);
    // Exchange makes the erase one-shot: a second call in the same scope returns false.
    return scope && std::exchange(scope->m_erase, false);
}

void UpdateErasesOwnBackground(QWidget* widget, bool erasable)
{
    // The toolkit's own fill is kept where it paints more than a plain colour.
    const bool own = erasable && widget->isWindow() && !widget->autoFillBackground() &&
                     !widget->testAttribute(Qt::WA_StyledBackground) &&
                     !widget->testAttribute(Qt::WA_TranslucentBackground);
    // The attribute is only written when it changes.
    if (own != widget->testAttribute(Qt::WA_OpaquePaintEvent))
        widget->setAttribute(Qt::WA_OpaquePaintEvent, own);
}

bool ErasesOwnBackground(const QWidget* widget)
{
    return widget->isWindow() && widget->testAttribute(Qt::WA_OpaquePaintEvent);
}

void FillBackground(QWidget* widget, QPainter* painter)
{
    // As the toolkit fills a window: its colour copied in, the paint's clip kept.
    const QPainter::CompositionMode mode = painter->compositionMode();
    // Source mode copies the colour, alpha included, instead of blending it over what is already
    // there.
    painter->setCompositionMode(QPainter::CompositionMode_Source);
    painter->fillRect(widget->rect(), widget->palette().brush(QPalette::Window));
    painter->setCompositionMode(mode);
}
}  // namespace kvui
