// CModelessMsgDlg: a message box that stays up while a long operation runs on
// the GUI thread, with a progress bar and an optional Cancel the operation
// polls between its steps.
#pragma once

#include <chrono>

#include "resources/ids/ModelessMessageIds.h"

#include "platform/ui/Dialog.h"

class CModelessMsgDlg : public CDialog {
public:
    enum { IDD = IDD_MODELESS_MESSAGE };
    explicit CModelessMsgDlg(CWnd* parent = nullptr);

    // A box still showing its full bar from the last Close goes at once.
    BOOL Open(const char* title, const char* text, BOOL showCancel);
    void SetProgress(int percent);
    // Shows the bar full for a moment, so the end can be seen, then goes; the
    // GUI thread runs on meanwhile.
    void Close();

    CString m_title;
    CString m_text;
    BOOL m_cancelled = FALSE;

protected:
    void OnCancel() override;
    void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

private:
    bool m_closing = false;
    std::chrono::steady_clock::time_point m_closeDue;
};
