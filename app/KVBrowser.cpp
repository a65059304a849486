/*
 * Catches navigations to command links, queueing their text for the tutorial dialog, and strips
 * the query before navigating.
 */
#include "KVBrowser.h"

BOOL CKVBrowser::OnBeforeNavigate2(const CString& url, const CString& /*frame*/, const BYTE* /*postData*/,
                                   int /*postDataSize*/, const CString& /*headers*/)
{
    if (url.Left(9).CompareNoCase("TUTORCMD:") == 0) {
        m_tutorialCommands.AddTail(url.Mid(9));
        // E.g. "TUTORCMD:NEXTPAGE" queues NEXTPAGE and returns TRUE.
        return TRUE;
    }
    if (url.Left(6).CompareNoCase("KVCLI:") == 0) {
        m_clientCommands.AddTail(url.Mid(6));
        return TRUE;
    }
    return FALSE;
}

BOOL CKVBrowser::NavigateWithQuery(const CString& url)
{
    // The full URL is kept, query included, while the control gets only the part before '?'.
    m_lastRequest = url;
    const int query = url.Find('?');
    return GetControl().Navigate(query < 0 ? url : url.Left(query));
}
