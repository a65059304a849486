// CScopeLook: the oscilloscope's plot look, written into a plot's members as
// the oscilloscope window does after constructing it: a sweeping live plot,
// horizontal Y scale texts in a 60-pixel band, grey scale bands, dark grid.
// The library's own drawing tests draw this look, so the window shows what
// they prove.
#pragma once

#include "trazel/Trazel.h"

class TRAZEL_API CScopeLook {
public:
    static constexpr COLORREF kPlotAreaBk = 0x606020;
    static constexpr COLORREF kScaleBk = 0x808080;
    static constexpr COLORREF kMajorGrid = 0x202000;
    static constexpr COLORREF kMinorGrid = 0x404000;
    static constexpr short kYScaleBandSize = 60;
    static constexpr short kOuterBottomMargin = 20;

    // `callback` becomes the plot's callback (its clock and extra drawing).
    static void ApplyTo(CTrazel& plot, CTrazelCallback* callback);
};
