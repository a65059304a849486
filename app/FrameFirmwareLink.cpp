/*
 * Closes the frame's link for a firmware run and reopens it afterwards, either as demo or with the
 * recorded settings.
 */
#include "app/FrameFirmwareLink.h"

#include "app/MainFrame.h"

bool CFrameFirmwareLink::MayCloseLink()
{
    return !m_frame.IsCommOpen() || m_frame.AskToAbandonUnsentChanges("cancel programming");
}

int CFrameFirmwareLink::CloseLinkForRun()
{
    if (!m_frame.IsCommOpen())
        return 0;
    // Mode and settings are saved before closing, for ReopenLinkAfterRun.
    m_demo = m_frame.GetCommManager().IsDemo() != FALSE;
    m_settings = m_frame.GetLastCommSettings();
    m_frame.CloseCommunication(0);
    return 1;
}

void CFrameFirmwareLink::ReopenLinkAfterRun()
{
    if (m_demo)
        m_frame.OpenDemoCommunication();
    else
        m_frame.OpenCommunication(m_settings);
}
