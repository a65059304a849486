// What a browser control tells its owner.
#pragma once

#include "platform/core/String.h"
#include "platform/core/WinTypes.h"

class CBrowserEvents {
public:
    virtual ~CBrowserEvents() = default;
    // Before a link or Navigate leaves the page; setting *cancel keeps the page.
    virtual void OnBeforeNavigate(const CString& /*url*/, BOOL* /*cancel*/) {}
    virtual void OnDocumentComplete(const CString& /*url*/) {}
    virtual void OnTitleChange(const CString& /*title*/) {}
    // How far the page has loaded, `progress` of `progressMax`.
    virtual void OnProgressChange(int /*progress*/, int /*progressMax*/) {}
    // The text a status bar would show: the link under the mouse, empty when it leaves the link.
    virtual void OnStatusTextChange(const CString& /*text*/) {}
};
