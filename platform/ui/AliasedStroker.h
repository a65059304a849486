// Private to the window layer: one-pixel solid polylines drawn without
// antialiasing straight into a 32-bit image. It lights exactly the pixels the
// painter's raster engine lights for the same pen (square caps, integer
// points) - the same steps, in 26.6 and 16.16 fixed point, with the same
// dropout control at the joins - without the painter's per-point conversions
// and per-pixel blending, which dominate a dense trace's cost.
#pragma once

#include <cstdint>

#include "Point.h"

namespace kvui {

class AliasedStroker {
public:
    // pixels: the image's first row; stride: pixels per row. Only pixels in
    // [clipLeft, clipRight] x [clipTop, clipBottom] (inclusive, inside the
    // image) are written.
    AliasedStroker(uint32_t* pixels, int stride, int width, int height, int clipLeft, int clipTop, int clipRight,
                   int clipBottom, uint32_t color);

    // Whether every point lies where the painter would draw its lines as they
    // are: it first cuts lines that leave the image by more than a pixel, and
    // those are left to it.
    bool Fits(const POINT* points, int count) const;
    void Polyline(const POINT* points, int count);

private:
    enum Direction { kNone = 0, kDown = 1, kUp = 2, kRight = 4, kLeft = 8, kVertical = 3, kHorizontal = 12 };
    enum Caps { kCapBegin = 1, kCapEnd = 2 };
    struct Run {
        int start, end;   // pixels along the major axis, end excluded
        int minor, step;  // 16.16 position across it at start, and its step
    };

    // One segment in 26.6; false when it lit no pixel.
    bool Line(int x1, int y1, int x2, int y2, int caps);
    bool MajorRun(int a1, int b1, int a2, int b2, int caps, bool vertical);
    // The pixel and direction the painter takes as last drawn before the first
    // segment of a polyline that ends where it starts.
    void LastOfClosing(int x1, int y1, int x2, int y2);
    void PlotRun(int start, int end, int b, int inc, int alongLow, int alongHigh, int acrossLow, int acrossHigh,
                 long alongStep, long acrossStep);

    uint32_t* m_pixels;
    int m_stride, m_width, m_height;
    int m_clipLeft, m_clipTop, m_clipRight, m_clipBottom;
    uint32_t m_color;
    int m_lastX, m_lastY;  // the last pixel lit, m_lastX == INT_MIN for none
    int m_lastDir = kNone;
    bool m_lastAxisAligned = false;
};

}  // namespace kvui
