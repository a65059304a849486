/*
 * Writes the oscilloscope look into a plot's public members and installs its callback. Every call
 * sets the same values, so applying it again only overwrites them. It also sets run mode with
 * sweeping time.
 */
#include "trazel/ScopeLook.h"

void CScopeLook::ApplyTo(CTrazel& plot, CTrazelCallback* callback)
{
    plot.SetTrazelCallback(callback);
    plot.m_nFrameBorderStyle = 0;
    plot.m_nInnerTopMargin = 20;
    plot.m_nOuterBottomMargin = kOuterBottomMargin;
    plot.m_crXMinorGrid = plot.m_crYMinorGrid = kMinorGrid;
    plot.m_nInnerRightMargin = 30;
    plot.m_crXMajorGrid = plot.m_crYMajorGrid = kMajorGrid;
    plot.m_nYScaleTextOrientation = 0;
    plot.m_crScaleAreaBk = plot.m_crXScaleBk = plot.m_crYScaleBk = kScaleBk;
    plot.m_nYScaleBandSize = kYScaleBandSize;
    plot.m_crPlotAreaBk = kPlotAreaBk;
    plot.m_bXScaleBand = plot.m_bYScaleBand = 1;
    plot.m_bXMajorGrid = plot.m_bYMajorGrid = 1;
    plot.m_nTimeMode = CTrazel::timeSweep;
    plot.m_bRun = 1;
}
