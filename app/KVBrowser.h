// CKVBrowser: the tutorial's browser. Links that command the tutorial
// ("TUTORCMD:") or the windows ("KVCLI:") are not followed but queued, so
// they run later on the tutorial's timer and never inside the browser's event.
// Every other event reaches the tutorial window as the browser's notification.
#pragma once

#include "app/tools/SimpleBrowser.h"
#include "platform/core/Collections.h"

class CKVBrowser : public SimpleBrowser {
public:
    // A command link is queued and cancelled; any other page is shown without asking the parent.
    BOOL OnBeforeNavigate2(const CString& url, const CString& frame, const BYTE* postData, int postDataSize,
                           const CString& headers) override;

    // Navigates to a page; the query after "?" is kept as the last request
    // (the page file is shown without it).
    BOOL NavigateWithQuery(const CString& url);
    const CString& GetLastRequest() const { return m_lastRequest; }

    CStringList m_tutorialCommands;
    CStringList m_clientCommands;

private:
    CString m_lastRequest;
};
