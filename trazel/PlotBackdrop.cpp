#include "trazel/PlotBackdrop.h"

#include "trazel/DPlotFrame.h"

CPlotBackdrop::~CPlotBackdrop() { Release(); }

void CPlotBackdrop::Release()
{
    m_dc.SelectObject(static_cast<CBitmap*>(nullptr));
    m_dc.DeleteDC();
    m_bitmap.DeleteObject();
    m_valid = false;
}

void CPlotBackdrop::DrawFrameAndScales(CTrazel& plot, CDC* dc, const CRect& whole, const CRect& plotRect)
{
    plot.m_pFrame->Draw(dc, whole);
    plot.m_pScale->Draw(dc, plotRect);
}

bool CPlotBackdrop::PrepareImage(CDC* like)
{
    if (m_valid)
        return true;
    m_valid = m_dc.CreateCompatibleDC(like) && m_bitmap.CreateCompatibleBitmap(like, m_size.cx, m_size.cy);
    if (m_valid)
        m_dc.SelectObject(&m_bitmap);
    m_look.Forget();
    return m_valid;
}

void CPlotBackdrop::CopyOut(CDC* dc, const CRect& part, const CRect& covered)
{
    CRect inner;
    if (!inner.IntersectRect(part, covered)) {
        dc->BitBlt(part.left, part.top, part.Width(), part.Height(), &m_dc, part.left, part.top, SRCCOPY);
        return;
    }
    // The bands above and below the covered part, and beside it.
    const CRect bands[] = {{part.left, part.top, part.right, inner.top},
                           {part.left, inner.bottom, part.right, part.bottom},
                           {part.left, inner.top, inner.left, inner.bottom},
                           {inner.right, inner.top, part.right, inner.bottom}};
    for (const CRect& band : bands)
        if (!band.IsRectEmpty())
            dc->BitBlt(band.left, band.top, band.Width(), band.Height(), &m_dc, band.left, band.top, SRCCOPY);
}

void CPlotBackdrop::DrawInto(CTrazel& plot, CDC* dc, const CRect& whole, const CRect& plotRect, const CRect& part,
                             const CRect& covered)
{
    // Like the plot's buffer, the image covers the rectangle measured from the origin.
    const CSize size(whole.right, whole.bottom);
    if (size != m_size) {
        Release();
        m_size = size;
        DrawFrameAndScales(plot, dc, whole, plotRect);
        return;
    }
    if (!PrepareImage(dc)) {
        DrawFrameAndScales(plot, dc, whole, plotRect);
        return;
    }
    switch (m_look.Take(plot, whole)) {
    case CPlotLook::lookSame: break;
    case CPlotLook::lookRanges:
        // Within inner margins the scales paint their whole area first and
        // nothing outside it but its border, which no range moves: a new range
        // (a pan, a zoom, a scroll) needs them alone, over the kept frame.
        if (plot.m_bInnerMargins) {
            plot.m_pScale->Draw(&m_dc, plotRect);
            break;
        }
        [[fallthrough]];
    case CPlotLook::lookAll: DrawFrameAndScales(plot, &m_dc, whole, plotRect); break;
    }
    CopyOut(dc, part, covered);
}
