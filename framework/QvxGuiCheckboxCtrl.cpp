#include "QvxGuiCheckboxCtrl.h"

#include <cstdlib>

#include "GuiUpdateDlg.h"
#include "QvxGuiCheckboxCtrlGroup.h"

BEGIN_MESSAGE_MAP(CQvxGuiCheckboxCtrl, CButton)
    ON_CONTROL_REFLECT(BN_CLICKED, &CQvxGuiCheckboxCtrl::OnClicked)
    ON_MESSAGE(CQvxGuiCheckboxCtrl::kSendMessage, &CQvxGuiCheckboxCtrl::OnSendMessage)
END_MESSAGE_MAP()

CQvxGuiCheckboxCtrl::~CQvxGuiCheckboxCtrl()
{
    if (m_group)
        m_group->RemoveCheckbox(this);
}

void CQvxGuiCheckboxCtrl::GetValueText(CString& text)
{
    text = GetSafeHwnd() && GetCheck() ? "TRUE" : "FALSE";
}

void CQvxGuiCheckboxCtrl::SetValueText(const char* text)
{
    CString value(text);
    value.Trim();
    if (!GetSafeHwnd())
        return;
    SetCheck(std::atoi(value));
    // Set like a click: it stays until sent, and a group writes its bit.
    if (CanBeSent())
        SetModified(1);
}

bool CQvxGuiCheckboxCtrl::CanBeSent() const
{
    return m_group || m_hasWriteRegister || m_customSendId != -1;
}

void CQvxGuiCheckboxCtrl::StoreResponse(const CAmpResponseToGui& response)
{
    int checked = ((response.m_value + m_receiveOffset) & static_cast<LONG>(m_bitMask)) != 0;
    if (m_inverted)
        checked = !checked;
    // A box the user changed keeps its state until it is sent or restored.
    if (!IsModified() && GetSafeHwnd() && (GetCheck() != 0) != (checked != 0))
        SetCheck(checked);
    const int id = static_cast<int>(response.m_queryId);
    if (m_group)
        m_group->ForgetSentId(id);
    else
        RemoveSentCommand(id);
    m_state = 3;
}

int CQvxGuiCheckboxCtrl::GetIntValue(int& value)
{
    if (!GetSafeHwnd())
        return 0;
    const int checked = GetCheck() != 0;
    if (m_group)
        value = checked;
    else
        value = checked ? m_onValue : 0;
    if (m_inverted)
        value = !value;
    return 1;
}

int CQvxGuiCheckboxCtrl::GetDoubleValue(double& value)
{
    if (!GetSafeHwnd())
        return 0;
    value = GetCheck();
    return 1;
}

int CQvxGuiCheckboxCtrl::AcceptEntry()
{
    CGuiUpdateDlg* owner = GetOwnerWindow();
    if (!(m_flags & kCtrlTabOnEnter) || !owner || GetFocus() != this)
        return 0;
    owner->NextDlgCtrl();
    return 1;
}

void CQvxGuiCheckboxCtrl::ProcessResponses()
{
    CQvxGuiControl::ProcessResponses();
    CGuiUpdateDlg* owner = GetOwnerWindow();
    if (m_customPollId == -1 || !owner || !GetSafeHwnd())
        return;
    double value = 0.0;
    if (owner->CustomPoll(m_customPollId, value, this) == 1)
        SetCheck(value != 0.0);
}

void CQvxGuiCheckboxCtrl::ClearValue()
{
    if (GetSafeHwnd())
        SetCheck(0);
}

void CQvxGuiCheckboxCtrl::RandomExercise(int flags)
{
    if (!(flags & 0x20) || std::rand() % 10 >= 3 || !GetSafeHwnd() || !IsWindowEnabled())
        return;
    SetCheck(!GetCheck());
    if (m_group)
        SetModified(1);
    if (flags & 0x4)
        SendValue();
}

void CQvxGuiCheckboxCtrl::OnClicked()
{
    // A member is marked even when it sends at once: its group writes only the bits the user changed.
    if (!m_sendOnClick || m_group)
        SetModified(1);
    if (m_sendOnClick)
        PostMessage(kSendMessage);
}

LRESULT CQvxGuiCheckboxCtrl::OnSendMessage(WPARAM, LPARAM)
{
    if (!m_group) {
        SendValue();
        return 0;
    }
    // The group holds the write register; a send it refused leaves the box to follow the drive again.
    if (!m_group->SendValue())
        SetModified(0);
    return 0;
}
