/*
 * Gathers dropped bytes into one burst whose count doubles as its open flag; the first byte fixes
 * its text and drive, two timers decide when it closes, and Close turns the count into one alert.
 */
#include "comm/link/DataErrorBurst.h"

#include <algorithm>
#include <cmath>

#include "comm/link/CommAppServices.h"
#include "comm/protocol/LinkFrame.h"
#include "platform/core/String.h"

namespace {

const char* const kRxDataErrorText =
    "Communications data receive error. Communications will be recovered, though data may have been lost.";
const char* const kRxCrcErrorText =
    "Communications data receive CRC error. Communications will be recovered, though data may have been lost.";

}  // namespace

void CDataErrorBurst::AddBadByte(int result, int drive)
{
    // The count is tested before it grows, so only a burst's first byte records result and drive
    // and starts its clock.
    if (m_count++ == 0) {
        m_result = result;
        m_drive = drive;
        m_sinceFirst.Restart();
    }
}

int CDataErrorBurst::MsUntilQuiet()
{
    // E.g. 20 ms since the last arrival leaves 30; 49.2 ms leaves 0.8, rounded up to 1.
    const double left = kQuietGapMs - m_sinceArrival.GetElapsedSeconds() * 1000.0;
    return left > 0 ? static_cast<int>(std::ceil(left)) : 0;
}

void CDataErrorBurst::CloseWhenDue()
{
    if (IsOpen() && (MsUntilQuiet() == 0 || m_sinceFirst.GetElapsedSeconds() * 1000.0 >= kLongestMs))
        Close();
}

void CDataErrorBurst::Close()
{
    if (m_count == 0)
        return;
    CString text(m_result == CLinkFrame::kBadWidth ? kRxDataErrorText : kRxCrcErrorText);
    // One byte reads "(1 bad byte)", three "(3 bad bytes)".
    text.AppendFormat(" (%d bad byte%s)", m_count, m_count == 1 ? "" : "s");
    const int drive = m_drive;
    // The burst ends even when no app service takes the alert.
    m_count = 0;
    if (CCommAppServices* app = CCommAppServices::Get())
        app->RaiseAlert("RX_DATA_ERROR", text, 3, kAlertStatusBar, drive);
}
