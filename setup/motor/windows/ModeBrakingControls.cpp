/*
 * Binds and drives the braking checkboxes. Each braking box covers its whole register. The FET
 * boxes cover bit 1 of register 4225. The working FET box has no register of its own: its group
 * polls and writes 4225. The group keeps the other bits, so only bit 1 changes. Bind must run
 * before RestartPolling.
 */
#include "setup/motor/windows/ModeBrakingControls.h"

#include <initializer_list>

#include "framework/GuiUpdateDlg.h"
#include "setup/motor/windows/ModeControlBinder.h"

void CModeBrakingControls::Bind(CGuiUpdateDlg& owner, const ModeBrakingIds& ids, int group)
{
    using B = CModeControlBinder;
    // Index 0 and an all-bits mask: the box follows the whole braking register at that index.
    B::BindCheck(owner, m_brakingWork, ids.brakingWork, B::kBrakingCode, 0, 0xFFFFFFFF, true, group);
    m_brakingWork.SetControlName("Enable Braking");
    B::BindCheck(owner, m_brakingDrive, ids.brakingDrive, B::kBrakingCode, 0, 0xFFFFFFFF, false, group);
    // Code 0 binds no register to this box, which reaches the drive only through the group set up
    // below.
    B::BindCheck(owner, m_fetWork, ids.fetWork, 0, -1, 2, true, group);
    B::BindCheck(owner, m_fetDrive, ids.fetDrive, kFetCode, -1, 2, false, group);
    m_fetGroup.AddCheckbox(&m_fetWork);
    // Bits outside the group's boxes are kept from the polled value, so writing the FET bit leaves
    // the rest of 4225 as it was.
    m_fetGroup.m_keepUnrelatedBits = 1;
    m_fetGroup.SetPollRegister(kFetCode, B::kPollMs, B::kQueryFlags);
    m_fetGroup.SetWriteRegister(kFetCode);
    m_fetGroup.SetControlName("Brake Control FET Switch On");
    owner.GetControlList().AddControl(&m_fetGroup, group);
}

void CModeBrakingControls::RestartPolling()
{
    // The working FET box is left out because the group polls for it.
    for (CQvxGuiControl* control :
         std::initializer_list<CQvxGuiControl*>{&m_brakingWork, &m_brakingDrive, &m_fetGroup, &m_fetDrive})
        control->RestartPolling();
}

bool CModeBrakingControls::ConfirmSend(CGuiUpdateDlg& owner, int group)
{
    CString listed;
    // False when nothing in the group is listed, or the user does not press OK.
    return owner.ListControls(listed, group) && owner.AskToSend(listed) == IDOK;
}
