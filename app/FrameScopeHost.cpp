/*
 * Forwards the servo tuning window's oscilloscope requests to the main frame and reports the
 * application's data folder.
 */
#include "app/FrameScopeHost.h"

#include "app/AppPaths.h"
#include "app/MainFrame.h"

CString CFrameScopeHost::GetDataFolder() { return AfxGetAppPaths().dataFolder; }

void CFrameScopeHost::OpenScope(const CString& settingsFile) { m_frame.OpenOscilloscope(settingsFile); }

void CFrameScopeHost::RestartSweep() { m_frame.RestartOscilloscopeSweep(); }

void CFrameScopeHost::HoldSweep() { m_frame.HoldOscilloscopeSweep(); }
