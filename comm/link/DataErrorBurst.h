// CDataErrorBurst: the bad bytes a line brings between two good frames. A
// line answering noise drops one byte at a time; the user hears of the whole
// run once, with the number of bytes it cost, when the next good frame comes
// or the line falls quiet, and of noise that never pauses once a second.
#pragma once

#include "foundation/HPTimer.h"

class CDataErrorBurst {
public:
    // No byte for this long ends a burst.
    static constexpr int kQuietGapMs = 50;
    // A burst is told once it has lasted this long, so noise that never pauses is heard while it lasts.
    static constexpr int kLongestMs = 1000;

    // One byte dropped: result is the frame reader's, drive -1 or the one the
    // alert names. The burst's first byte chooses its text and drive.
    void AddBadByte(int result, int drive);
    // Bytes came from the line: the quiet gap runs from now.
    void NoteArrival() { m_sinceArrival.Restart(); }
    bool IsOpen() const { return m_count > 0; }
    // Milliseconds until the quiet gap has passed, 0 when it has.
    int MsUntilQuiet();
    // Raises the burst's one alert and starts afresh; nothing when no byte was bad.
    void Close();
    // Closes the burst once the line has been quiet for the gap or the burst has lasted its longest.
    void CloseWhenDue();

private:
    int m_count = 0;
    int m_result = 0;
    int m_drive = -1;
    CHPTimer m_sinceArrival;
    CHPTimer m_sinceFirst;  // the burst's first bad byte
};
