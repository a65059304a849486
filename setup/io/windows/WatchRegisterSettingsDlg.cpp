/*
 * Edits a copy of a CWatchDisplaySettings in a modal dialog. OnInitDialog fills three checkboxes
 * and the font-size field from m_settings, and OnOK reads them back. OnOK changes m_settings only
 * once the font size has parsed and lies within 5 to 48 points, and then closes with IDOK. The
 * font size is held in tenths of a point.
 */
#include "setup/io/windows/WatchRegisterSettingsDlg.h"

#include <cmath>

#include "foundation/TextHelpers.h"
#include "framework/NumberField.h"
#include "platform/ui/MsgBox.h"

CWatchRegisterSettingsDlg::CWatchRegisterSettingsDlg(const CWatchDisplaySettings& settings, CWnd* parent)
    : CDialog(IDD, parent), m_settings(settings)
{
}

BOOL CWatchRegisterSettingsDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CheckDlgButton(IDC_WATCH_SHOW_TIME, m_settings.m_showUpdateTime ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_WATCH_SHOW_FORMAT, m_settings.m_showValueFormat ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_WATCH_SHOW_CHECKBOXES, m_settings.m_showEnableCheckboxes ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemText(IDC_WATCH_FONT_PTS, FormatDouble(m_settings.m_fontPts10 / 10.0, 1));
    return TRUE;
}

void CWatchRegisterSettingsDlg::OnOK()
{
    const CNumberField reader([](const CString& message) { AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION); });
    double pts = 0;
    if (!reader.Read(this, IDC_WATCH_FONT_PTS, "Font pts", pts, CNumberField::kNothingKept))
        return;
    // Written as a negated range test, so any reading for which both comparisons fail, such as
    // NaN, is refused along with out-of-range sizes.
    if (!(pts >= 5.0 && pts <= 48.0)) {
        AfxMessageBox("Please enter a font size between 5 and 48.", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Truncated toward zero: 12.37 becomes 123.7 and then 123, which OnInitDialog later shows as
    // 123 / 10.0 = 12.3.
    m_settings.m_fontPts10 = static_cast<int>(std::trunc(pts * 10.0));
    m_settings.m_showUpdateTime = IsDlgButtonChecked(IDC_WATCH_SHOW_TIME) ? 1 : 0;
    m_settings.m_showValueFormat = IsDlgButtonChecked(IDC_WATCH_SHOW_FORMAT) ? 1 : 0;
    m_settings.m_showEnableCheckboxes = IsDlgButtonChecked(IDC_WATCH_SHOW_CHECKBOXES) ? 1 : 0;
    EndDialog(IDOK);
}
