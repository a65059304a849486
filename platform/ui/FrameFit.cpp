/*
 * Moves a client rectangle so that the frame around it lies on the work area, fitting one axis at
 * a time.
 */
#include "platform/ui/FrameFit.h"

#include <algorithm>

namespace {
// One axis: the client's start and length, the frame's thickness before and after, the area's span.
void FitAxis(LONG& start, LONG& length, LONG before, LONG after, LONG areaStart, LONG areaEnd, bool sizable)
{
    const LONG room = areaEnd - areaStart - before - after;
    if (sizable && length > room)
        length = std::max<LONG>(room, 1);
    // Clamping the end before the start lets the start win when the frame cannot fit: with an area
    // of 0 to 100, a frame of 30 before and 10 after, and a fixed length of 80, the start becomes
    // min(start, 10), then 30.
    start = std::min(start, areaEnd - after - length);
    start = std::max(start, areaStart + before);
}
}  // namespace

RECT FitFrameInWorkArea(const RECT& client, const RECT& frame, const RECT& work, bool sizable)
{
    LONG x = client.left, y = client.top;
    LONG width = client.right - client.left, height = client.bottom - client.top;
    FitAxis(x, width, frame.left, frame.right, work.left, work.right, sizable);
    FitAxis(y, height, frame.top, frame.bottom, work.top, work.bottom, sizable);
    return RECT{x, y, x + width, y + height};
}
