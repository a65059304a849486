// CPlotBackdrop: a plot's frame and scales, drawn once into an image of their
// own and copied from it until they change. Their texts are most of the cost of
// a picture whose traces alone move.
#pragma once

#include "platform/ui/Bitmap.h"
#include "platform/ui/DC.h"
#include "trazel/PlotLook.h"

class CPlotBackdrop {
public:
    CPlotBackdrop() = default;
    ~CPlotBackdrop();
    CPlotBackdrop(const CPlotBackdrop&) = delete;
    CPlotBackdrop& operator=(const CPlotBackdrop&) = delete;

    // Puts the frame and scales of `whole` into dc within `part`: copied from
    // the image, drawn into it first when the plot's settings changed, or drawn
    // straight into dc when there is no image. The image is made for the second
    // picture of a size: a plot drawn once, or being resized, never copies from
    // it, and its first picture is not kept waiting for it. What lies in
    // `covered` is left out of the copy: the caller paints it over whole.
    void DrawInto(CTrazel& plot, CDC* dc, const CRect& whole, const CRect& plotRect, const CRect& part,
                  const CRect& covered);
    // The next drawing makes the image anew.
    void Forget() { m_look.Forget(); }

private:
    bool PrepareImage(CDC* like);
    void Release();
    void CopyOut(CDC* dc, const CRect& part, const CRect& covered);
    static void DrawFrameAndScales(CTrazel& plot, CDC* dc, const CRect& whole, const CRect& plotRect);

    CPlotLook m_look;
    CDC m_dc;
    CBitmap m_bitmap;
    CSize m_size{0, 0};  // of the last picture, and of the image when valid
    bool m_valid = false;
};
