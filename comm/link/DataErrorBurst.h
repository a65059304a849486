// CDataErrorBurst: the bad bytes a line brings between two good frames. A
// line answering noise drops one byte at a time; the user hears of the whole
// run once, with the number of bytes it cost, when the next good frame comes
// or the line falls quiet.
#pragma once

#include "foundation/HPTimer.h"

class CDataErrorBurst {
public:
    // No byte for this long ends a burst.
    static constexpr int kQuietGapMs = 50;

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
    void CloseWhenQuiet();

private:
    int m_count = 0;
    int m_result = 0;
    int m_drive = -1;
    CHPTimer m_sinceArrival;
};
