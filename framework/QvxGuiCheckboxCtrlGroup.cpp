/*
 * Keeps the check boxes that share one register word and acts as the one control that reads and
 * writes it. A reply is shifted by the group's receive offset once and handed to every member,
 * which picks out its own mask, and the shifted word is kept for the next write. A write starts
 * from that kept word, or from zero, and for each member either copies the drive's bit or sets it
 * from the box. Members point back to the group, and adding, removing and destroying keep both
 * sides in step.
 */
#include "QvxGuiCheckboxCtrlGroup.h"

#include <cstdlib>

#include "QvxGuiCheckboxCtrl.h"

CQvxGuiCheckboxCtrlGroup::~CQvxGuiCheckboxCtrlGroup()
{
    for (POSITION pos = m_members.GetHeadPosition(); pos;)
        m_members.GetNext(pos)->SetGroup(nullptr);
}

void CQvxGuiCheckboxCtrlGroup::AddCheckbox(CQvxGuiCheckboxCtrl* box)
{
    // Adding a box that is already here does nothing, so no member appears twice in the list.
    if (box->GetGroup() == this)
        return;
    // A box belongs to at most one group, so it leaves its old one first.
    if (box->GetGroup())
        box->GetGroup()->RemoveCheckbox(box);
    box->SetGroup(this);
    m_members.AddTail(box);
}

void CQvxGuiCheckboxCtrlGroup::RemoveCheckbox(CQvxGuiCheckboxCtrl* box)
{
    // A box that is not a member is left untouched, group pointer included.
    if (POSITION pos = m_members.Find(box)) {
        m_members.RemoveAt(pos);
        box->SetGroup(nullptr);
    }
}

int CQvxGuiCheckboxCtrlGroup::IsModified()
{
    for (POSITION pos = m_members.GetHeadPosition(); pos;)
        if (m_members.GetNext(pos)->IsModified())
            return 1;
    return 0;
}

void CQvxGuiCheckboxCtrlGroup::SetModified(int modified)
{
    CQvxGuiControl::SetModified(modified);
    // Setting the mark leaves the members alone, because which bits count as changed is decided by
    // each member's own mark.
    if (modified)
        return;
    for (POSITION pos = m_members.GetHeadPosition(); pos;)
        m_members.GetNext(pos)->SetModified(0);
}

void CQvxGuiCheckboxCtrlGroup::StoreResponse(const CAmpResponseToGui& response)
{
    m_state = 3;
    if (response.m_error) {
        // A failed read says nothing about the word: the members keep what they show.
        RemoveSentCommand(static_cast<int>(response.m_queryId));
        return;
    }
    // The receive offset is applied here once, and the word kept below is this shifted value.
    CAmpResponseToGui shifted = response;
    shifted.m_value = response.m_value + m_receiveOffset;
    for (POSITION pos = m_members.GetHeadPosition(); pos;)
        m_members.GetNext(pos)->StoreResponse(shifted);
    m_lastWord = shifted.m_value;
    m_haveWord = 1;
}

void CQvxGuiCheckboxCtrlGroup::OnPollingChanged(int on)
{
    if (!on)
        m_haveWord = 0;
}

int CQvxGuiCheckboxCtrlGroup::GetIntValue(int& value)
{
    // Bits nobody has read are never written.
    if (m_keepUnrelatedBits && !m_haveWord)
        return 0;
    const DWORD read = static_cast<DWORD>(m_lastWord);
    DWORD word = m_keepUnrelatedBits ? read : 0;
    for (POSITION pos = m_members.GetHeadPosition(); pos;) {
        CQvxGuiCheckboxCtrl* box = m_members.GetNext(pos);
        // A box the user left alone writes back what the drive holds, even
        // when another writer changed it after the box last showed it.
        if (m_haveWord && !box->IsModified()) {
            // Example: read 0b1010 and mask 0b0010 on an untouched box give bit 1 set in the word,
            // even if the box shows unchecked.
            word = (word & ~box->m_bitMask) | (read & box->m_bitMask);
            continue;
        }
        int state = 0;
        // A member without a window makes the whole word unavailable, so nothing is written.
        if (!box->GetIntValue(state))
            return 0;
        if (state)
            word |= box->m_bitMask;
        else
            word &= ~box->m_bitMask;
    }
    value = static_cast<int>(word);
    return 1;
}

int CQvxGuiCheckboxCtrlGroup::GetDoubleValue(double& value)
{
    int word = 0;
    if (!GetIntValue(word))
        return 0;
    value = word;
    return 1;
}

int CQvxGuiCheckboxCtrlGroup::PickMember(int random, int count)
{
    if (count <= 0)
        return -1;
    // Scales 0..32767 onto 0..count-1: 16384 with 3 members gives 16384*3/32768 = 1. The wide
    // product keeps large counts from overflowing, and the clamp covers a random value of 32768 or
    // more.
    const int index = static_cast<int>(static_cast<long long>(random) * count / 32768);
    return index < count ? index : count - 1;
}

void CQvxGuiCheckboxCtrlGroup::RandomExercise(int flags)
{
    if (!(flags & 0x20) || std::rand() % 2 || m_members.IsEmpty())
        return;
    const int index = PickMember(std::rand() % 32768, m_members.GetCount());
    CQvxGuiCheckboxCtrl* box = m_members.GetAt(m_members.FindIndex(index));
    if (box->GetSafeHwnd() && box->IsWindowEnabled()) {
        box->SetCheck(!box->GetCheck());
        box->SetModified(1);
    }
    // The send happens even when the box picked was disabled and left unchanged.
    if (flags & 0x4)
        SendValue();
}
