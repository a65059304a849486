/*
 * Computes the shown values of the calculated gearing rows and reverses the working gear out. The
 * eight edits come in working/drive pairs: 0–1 gear out, 2–3 gear in, 4–5 link ratio, 6–7 gear in
 * factor. BindCalculated must run after the rows are bound so that their custom poll ids route
 * through CustomPoll. CustomPoll builds ratios and the working factor from the entered text. The
 * drive factor comes from the raw query.
 */
#include "setup/motor/windows/GearingEditRows.h"

#include "setup/motor/ElectronicGearing.h"

namespace {
// Custom values of the calculated rows.
enum { kWorkRatio = 2, kDriveRatio = 4, kWorkFactor = 5, kDriveFactor = 6 };
}  // namespace

void CGearingEditRows::BindCalculated(CQvxGuiEditCtrl (&edits)[kRows], WORD factorCode)
{
    edits[0].SetDisplayScale(1.0);
    edits[4].SetCustomPollId(kWorkRatio);
    edits[5].SetCustomPollId(kDriveRatio);
    edits[6].SetCustomPollId(kWorkFactor);
    edits[7].SetCustomPollId(kDriveFactor);
    // The working factor sends through this code rather than a plain register write.
    edits[6].m_customSendId = factorCode;
}

bool CGearingEditRows::HasText(CQvxGuiEditCtrl& edit)
{
    CString text;
    edit.GetWindowText(text);
    text.Trim();
    return !text.IsEmpty();
}

int CGearingEditRows::CustomPoll(CQvxGuiEditCtrl (&edits)[kRows], const CDmQueryVar& factor, int id, double& value)
{
    LONG raw = 0;
    switch (id) {
    case kWorkRatio:
    case kDriveRatio: {
        // The working ratio uses the working gear out and gear in (edits 0 and 2), the drive ratio
        // edits 1 and 3.
        CQvxGuiEditCtrl& out = edits[id == kWorkRatio ? 0 : 1];
        CQvxGuiEditCtrl& in = edits[id == kWorkRatio ? 2 : 3];
        // A blank field leaves the row unshown rather than computing with an empty entry.
        if (!HasText(out) || !HasText(in))
            return 0;
        value = CElectronicGearing::LinkRatio(out.GetEnteredValue(), in.GetEnteredValue());
        return 1;
    }
    case kWorkFactor:
        if (!HasText(edits[2]))
            return 0;
        value = CElectronicGearing::GearInFactor(edits[2].GetEnteredValue());
        return 1;
    case kDriveFactor:
        if (!factor.GetRawValue(raw))
            return 0;
        // The raw LONG is read as a DWORD so that factors of 2^31 and above show as positive.
        value = static_cast<double>(static_cast<DWORD>(raw));
        return 1;
    default:
        // Any other id is handed back to the caller.
        return -2;
    }
}

std::optional<int> CGearingEditRows::ReverseGearOut(CQvxGuiEditCtrl (&edits)[kRows])
{
    // A slip is refused where it is, not turned into the reverse of the value shown before it.
    if (edits[0].CommitPendingEntry() == kEntryRefused)
        return std::nullopt;
    // The commit above makes this read the new entry, or the range-adjusted one, rather than the
    // text from before it.
    const int reversed = CElectronicGearing::ReverseGearOut(edits[0].GetEnteredValue());
    CString text;
    text.Format("%d", reversed);
    edits[0].SetValueText(text);
    return reversed;
}
