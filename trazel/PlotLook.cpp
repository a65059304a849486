/*
 * Compares a plot's frame and scale settings with the copies from the last call, telling whether
 * nothing, only the ranges, or more changed.
 */
#include "trazel/PlotLook.h"

CPlotLook::Change CPlotLook::Take(const CTrazel& plot, const CRect& whole)
{
    const Values values = trazel::LookValuesOf(plot, whole);
    const Ranges ranges = trazel::RangeValuesOf(plot);
    const CDPlotScale& scale = *plot.m_pScale;
    const bool same = m_taken && values == m_values && plot.m_strXLabel == m_xLabel &&
                      plot.m_strYLabel == m_yLabel && scale.m_strXFormat == m_xFormat &&
                      scale.m_strYFormat == m_yFormat;
    if (same && ranges == m_ranges)
        return lookSame;
    // Ranges are stored even on a full change; a later change of ranges alone then reports
    // lookRanges.
    m_ranges = ranges;
    if (same)
        return lookRanges;
    m_taken = true;
    m_values = values;
    m_xLabel = plot.m_strXLabel;
    m_yLabel = plot.m_strYLabel;
    m_xFormat = scale.m_strXFormat;
    m_yFormat = scale.m_strYFormat;
    return lookAll;
}
