// Readable test messages for the window layer's geometry.
#pragma once

#include <ostream>

#include "platform/ui/Rect.h"

// GoogleTest finds these PrintTo overloads when an assertion fails; a rect prints left, top,
// right, bottom, e.g. (0, 0, 10, 20).
inline void PrintTo(const CRect& r, std::ostream* os)
{
    *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
inline void PrintTo(const CPoint& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }
// A size prints as width x height, e.g. 640 x 480.
inline void PrintTo(const CSize& s, std::ostream* os) { *os << s.cx << " x " << s.cy; }
