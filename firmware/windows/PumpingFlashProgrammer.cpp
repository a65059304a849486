/*
 * Waits out a programmer pause while still pumping window messages, so the window stays live
 * during the wait.
 */
#include "firmware/windows/PumpingFlashProgrammer.h"

#include "platform/core/Clock.h"
#include "platform/ui/WinApp.h"

void CPumpingFlashProgrammer::Pause(DWORD milliseconds)
{
    // The scale is a percentage: 200 ms at 50 waits 100 ms, and at 0 waits nothing.
    const ULONGLONG wait = static_cast<ULONGLONG>(milliseconds) * static_cast<ULONGLONG>(m_pauseScale) / 100;
    const ULONGLONG end = GetTickCount64() + wait;
    AfxPumpMessages();
    AfxPumpMessagesUntil([end] { return GetTickCount64() >= end; }, static_cast<int>(wait));
}
