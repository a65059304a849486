// CCommutationPageTools: what the commutation sheet's Config and Feedback
// Config pages do alike: their edits' colours, fields that do not write,
// a reading as a whole number, and edits that follow the conversions of the
// drive the page now has or are shown again once their conversion gain is known.
#pragma once

#include <initializer_list>
#include <optional>
#include <span>

#include "distribution/DmQueryVar.h"
#include "foundation/EntryConversion.h"
#include "framework/QvxGuiEditCtrl.h"

class CGuiUpdateDlg;
class CGuiUpdateItem;

class CCommutationPageTools {
public:
    // White, lavender while changed, grey while offline; blue text.
    static void SetColours(CQvxGuiEditCtrl& edit);
    // A page's edit bound to its control: subclassed, in the page's control list, with its
    // flags, the name range messages give it, and the pages' colours.
    static CQvxGuiEditCtrl& BindEdit(CGuiUpdateDlg& page, CQvxGuiEditCtrl& edit, int id, const char* name,
                                     unsigned flags);
    // The one box for a rotary pole count taken as the even count below the nearest.
    static CString EvenPolesMessage(const char* name, double entered, double kept);
    // A field of a choice not made writes nothing, and a send question does not list it; a
    // group of boxes is a choice itself, never listed.
    static void SetWritable(CQvxGuiControl& control, bool writable, int noSendId, bool listed = true);
    static std::optional<int> QueryValue(const CDmQueryVar& query);
    // The page's queries once it has a drive: its edits, bound before the page
    // had its drive, follow the drive's conversions and the drive's parameters
    // are asked for. 0 without a drive.
    static int PrepareQueries(CGuiUpdateItem& page, std::span<CQvxGuiEditCtrl> edits,
                              std::initializer_list<int> parameterIds);
    // Edits read before their conversion gain was known are shown again, in
    // the format given, once the gain differs from the one last seen.
    static void RefreshOnNewGain(CGuiUpdateItem& page, int gainId, double& lastGain,
                                 std::initializer_list<CQvxGuiEditCtrl*> edits, const char* format);
};
