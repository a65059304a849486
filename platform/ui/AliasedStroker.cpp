#include "AliasedStroker.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <utility>

namespace kvui {

namespace {
// Beyond this the painter's fixed-point steps would overflow; such images are left to it.
constexpr int kMaxSide = 8192;

int FixedDiv(int x, int y)
{
    if (std::abs(x) > 0x7fff)
        return static_cast<int>(static_cast<long long>(x) * (1 << 16) / y);
    return x * (1 << 16) / y;
}

int SwapCaps(int caps) { return ((caps & 1) << 1) | ((caps & 2) >> 1); }
}  // namespace

AliasedStroker::AliasedStroker(uint32_t* pixels, int stride, int width, int height, int clipLeft, int clipTop,
                               int clipRight, int clipBottom, uint32_t color)
    : m_pixels(pixels),
      m_stride(stride),
      m_width(width),
      m_height(height),
      m_clipLeft(clipLeft),
      m_clipTop(clipTop),
      m_clipRight(clipRight),
      m_clipBottom(clipBottom),
      m_color(color),
      m_lastX(INT_MIN),
      m_lastY(INT_MIN)
{
}

bool AliasedStroker::Fits(const POINT* points, int count) const
{
    if (m_width > kMaxSide || m_height > kMaxSide)
        return false;
    for (int i = 0; i < count; ++i) {
        const POINT& p = points[i];
        if (p.x < -1 || p.x > m_width + 1 || p.y < -1 || p.y > m_height + 1)
            return false;
    }
    return true;
}

void AliasedStroker::Polyline(const POINT* points, int count)
{
    if (count < 2 || m_clipRight < m_clipLeft || m_clipBottom < m_clipTop)
        return;
    m_lastX = m_lastY = INT_MIN;
    m_lastDir = kNone;
    m_lastAxisAligned = false;
    // A polyline back at its start joins its last line to its first, without caps.
    const bool closed = points[0].x == points[count - 1].x && points[0].y == points[count - 1].y;
    int x = points[0].x * 64, y = points[0].y * 64;
    if (closed) {
        const POINT& before = points[count > 2 ? count - 2 : count - 1];
        LastOfClosing(before.x * 64, before.y * 64, x, y);
    }
    int caps = closed ? 0 : kCapBegin;
    for (int i = 1; i < count; ++i) {
        if (!closed && i == count - 1)
            caps |= kCapEnd;
        const int x2 = points[i].x * 64, y2 = points[i].y * 64;
        // A line that lit nothing leaves its start for the next, so short steps still join.
        if (Line(x, y, x2, y2, caps)) {
            x = x2;
            y = y2;
        }
        caps = 0;
    }
}

bool AliasedStroker::Line(int x1, int y1, int x2, int y2, int caps)
{
    const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    if (dx < dy)
        return MajorRun(y1, x1, y2, x2, caps, true);
    if (dx == 0)
        return true;
    return MajorRun(x1, y1, x2, y2, caps, false);
}

// a: along the major axis, b: across it, both 26.6.
bool AliasedStroker::MajorRun(int a1, int b1, int a2, int b2, int caps, bool vertical)
{
    int dir = vertical ? kDown : kRight;
    const bool swapped = a1 > a2;
    if (swapped) {
        std::swap(a1, a2);
        std::swap(b1, b2);
        caps = SwapCaps(caps);
        dir = vertical ? kUp : kLeft;
    }
    const int inc = FixedDiv(b2 - b1, a2 - a1);
    int b = b1 * (1 << 10);
    // Turning straight back: the join gets the cap the painter gives it.
    if ((m_lastDir ^ (vertical ? kVertical : kHorizontal)) == dir)
        caps |= swapped ? kCapEnd : kCapBegin;
    if (caps & kCapBegin) {
        a1 -= 32;
        b -= inc >> 1;
    }
    if (caps & kCapEnd)
        a2 += 32;
    int start = (a1 + 32) >> 6;
    int end = (a2 + 32) >> 6;
    const int round = inc > 0 ? 32 : 0;
    const int lastAlong = vertical ? m_lastY : m_lastX;
    if ((caps & kCapBegin) && lastAlong == start + 1)
        ++start;
    if (start >= end)
        return false;
    b += ((start << 6) + round - a1) * inc >> 6;

    int firstA = start, firstB = b >> 16;
    int lastA = end - 1, lastB = (b + (end - start - 1) * inc) >> 16;
    if (swapped) {
        std::swap(firstA, lastA);
        std::swap(firstB, lastB);
    }
    const int firstX = vertical ? firstB : firstA, firstY = vertical ? firstA : firstB;
    const bool axisAligned = std::abs(inc) < (1 << 14);
    if (m_lastX != INT_MIN) {
        const int offX = std::abs(m_lastX - firstX), offY = std::abs(m_lastY - firstY);
        if (offX == 0 && offY == 0) {
            // The join's pixel is lit already.
            if (swapped) {
                --end;
            } else {
                ++start;
                b += inc;
            }
        } else if (m_lastDir != dir &&
                   ((axisAligned && m_lastAxisAligned && offX != 0 && offY != 0) || offX > 1 || offY > 1)) {
            // A gap at the join: one more pixel closes it.
            if (swapped) {
                ++end;
            } else {
                --start;
                b -= inc;
            }
        } else if (m_lastDir == dir && offX <= 1 && offY > 1) {
            b += inc >> 1;
            lastB = swapped ? b >> 16 : (b + (end - start - 1) * inc) >> 16;
        }
    }
    m_lastDir = dir;
    m_lastAxisAligned = axisAligned;
    if (vertical)
        PlotRun(start, end, b, inc, m_clipTop, m_clipBottom, m_clipLeft, m_clipRight, m_stride, 1);
    else
        PlotRun(start, end, b, inc, m_clipLeft, m_clipRight, m_clipTop, m_clipBottom, 1, m_stride);
    m_lastX = vertical ? lastB : lastA;
    m_lastY = vertical ? lastA : lastB;
    return true;
}

// Pixels start..end-1 along the major axis, at b (16.16) across it stepping by
// inc; at least one, as the painter lights, even where the join took the run's
// only one. alongStep and acrossStep: pixels between neighbours on each axis.
void AliasedStroker::PlotRun(int start, int end, int b, int inc, int alongLow, int alongHigh, int acrossLow,
                             int acrossHigh, long alongStep, long acrossStep)
{
    if (start >= end)
        end = start + 1;
    // Only the part inside the clip along the axis is walked.
    if (start < alongLow) {
        b += (alongLow - start) * inc;
        start = alongLow;
    }
    end = std::min(end, alongHigh + 1);
    for (; start < end; ++start, b += inc) {
        const int across = b >> 16;
        if (across >= acrossLow && across <= acrossHigh)
            m_pixels[start * alongStep + across * acrossStep] = m_color;
    }
}

void AliasedStroker::LastOfClosing(int x1, int y1, int x2, int y2)
{
    m_lastX = m_lastY = INT_MIN;
    const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    const bool vertical = dx < dy;
    if (!vertical && dx == 0)
        return;
    int a1 = vertical ? y1 : x1, b1 = vertical ? x1 : y1, a2 = vertical ? y2 : x2, b2 = vertical ? x2 : y2;
    const bool swapped = a1 > a2;
    if (swapped) {
        std::swap(a1, a2);
        std::swap(b1, b2);
    }
    const int inc = FixedDiv(b2 - b1, a2 - a1);
    int b = b1 * (1 << 10);
    const int start = (a1 + 32) >> 6, end = (a2 + 32) >> 6;
    const int round = inc > 0 ? 32 : 0;
    if (start == end)
        return;
    b += ((start * (1 << 6)) + round - a1) * inc >> 6;
    int lastA, lastB;
    if (swapped) {
        lastA = start;
        lastB = b >> 16;
        m_lastDir = vertical ? kUp : kLeft;
    } else {
        lastA = end - 1;
        lastB = (b + (end - start - 1) * inc) >> 16;
        m_lastDir = vertical ? kDown : kRight;
    }
    m_lastX = vertical ? lastB : lastA;
    m_lastY = vertical ? lastA : lastB;
    m_lastAxisAligned = std::abs(inc) < (1 << 14);
}

}  // namespace kvui
