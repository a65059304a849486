/*
 * Shows a filter coefficient block in six integer fields and derives the filter's type and four
 * arguments from it with CalcFilterArgsFromBlock. The type is either the one chosen in the
 * drop-down or, with Guess, the best fit. The sample frequency is taken from the readFs callback
 * on each calculation. A successful calculation shows the arguments, the type's labels and
 * description, and stores the type in m_lastGoodType; the drop-down returns to that type after a
 * failure.
 */
#include "setup/tuning/windows/FilterParameterToolDlg.h"

#include "framework/NumberField.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/MsgBox.h"
#include "setup/tuning/windows/FilterWindowTexts.h"

BEGIN_MESSAGE_MAP(CFilterParameterToolDlg, CDialog)
    ON_BN_CLICKED(IDC_FTOOL_GUESS, &CFilterParameterToolDlg::OnGuess)
    ON_CBN_SELCHANGE(IDC_FTOOL_TYPE, &CFilterParameterToolDlg::OnTypeChanged)
END_MESSAGE_MAP()

namespace {
constexpr const char* kCouldNotCalculate = "Filter arguments could not be calculated.";
// Item i is read from IDC_FTOOL_ITEM0 + i and is reported under kItemNames[i].
const char* const kItemNames[FilterCoefficientBlock::kItemCount] = {"A2", "A1", "B2", "B1", "B0", "Scale"};
}

CFilterParameterToolDlg::CFilterParameterToolDlg(const FilterCoefficientBlock& block,
                                                 std::function<bool(double&)> readFs, CWnd* parent)
    : CDialog(IDD_FILTER_PARAMETER_TOOL, parent), m_block(block), m_readFs(std::move(readFs))
{
}

BOOL CFilterParameterToolDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    auto* types = static_cast<CComboBox*>(GetDlgItem(IDC_FTOOL_TYPE));
    for (int type = 0; type < kFilterTypeCodeCount; ++type)
        types->AddString(FilterTypeCodeAt(type));
    // No type is selected until a calculation succeeds.
    types->SetCurSel(-1);
    for (int i = 0; i < FilterCoefficientBlock::kItemCount; ++i)
        SetDlgItemInt(IDC_FTOOL_ITEM0 + i, static_cast<UINT>(m_block[i]), TRUE);
    ShowType(kFilterUnknown);
    return TRUE;
}

// An item that is no whole number, or one the drive's items cannot hold, is refused naming it.
bool CFilterParameterToolDlg::ReadBlock(FilterCoefficientBlock& block)
{
    const CNumberField field([](const CString& message) { AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION); });
    for (int i = 0; i < FilterCoefficientBlock::kItemCount; ++i)
        if (!field.ReadInteger(this, IDC_FTOOL_ITEM0 + i, kItemNames[i], block[i], CNumberField::kNothingKept))
            return false;
    return true;
}

bool CFilterParameterToolDlg::Calculate(int type)
{
    FilterCoefficientBlock block;
    return ReadBlock(block) && Calculate(type, block);
}

bool CFilterParameterToolDlg::Calculate(int type, const FilterCoefficientBlock& block)
{
    double fs = 0;
    // With no callback, or no frequency from it, the calculation fails without a message of its
    // own.
    if (!m_readFs || !m_readFs(fs))
        return false;
    FilterArguments args;
    int resultType = type;
    // kFilterUnknown asks for a guess; whatever resultType holds afterwards is what is shown and
    // selected.
    if (!CalcFilterArgsFromBlock(resultType, block, type == kFilterUnknown, fs, args))
        return false;
    ShowArguments(args);
    ShowType(resultType);
    static_cast<CComboBox*>(GetDlgItem(IDC_FTOOL_TYPE))->SetCurSel(resultType);
    m_lastGoodType = resultType;
    return true;
}

void CFilterParameterToolDlg::ShowArguments(const FilterArguments& args)
{
    for (int i = 0; i < 4; ++i) {
        CString text;
        text.Format("%.2f", RoundTwoDecimalsAway(args.arg[i]));
        SetDlgItemText(IDC_FTOOL_ARG1 + i, text);
    }
}

void CFilterParameterToolDlg::ShowType(int type)
{
    SetDlgItemText(IDC_FTOOL_DESC, FilterTypeDescription(type));
    for (int i = 0; i < 4; ++i) {
        const CString label = FilterArgumentLabel(type, i, false);
        SetDlgItemText(IDC_FTOOL_LABEL1 + i, label);
        CWnd* field = GetDlgItem(IDC_FTOOL_ARG1 + i);
        field->ShowWindow(label.IsEmpty() ? SW_HIDE : SW_SHOW);
        // For NTCH2A only the first argument's field is enabled. The other three are shown, since
        // they have labels, but cannot be changed.
        field->EnableWindow(!(type == kFilterNTCH2A && i > 0));
    }
}

void CFilterParameterToolDlg::OnGuess()
{
    FilterCoefficientBlock block;
    if (ReadBlock(block) && !Calculate(kFilterUnknown, block))
        AfxMessageBox(kCouldNotCalculate);
}

void CFilterParameterToolDlg::OnTypeChanged()
{
    auto* types = static_cast<CComboBox*>(GetDlgItem(IDC_FTOOL_TYPE));
    const int chosen = types->GetCurSel();
    FilterCoefficientBlock block;
    const bool read = ReadBlock(block);
    // A failed read has already named the wrong item, so only a failed calculation adds the
    // general message.
    if (read && chosen >= 0 && Calculate(chosen, block))
        return;
    if (read)
        AfxMessageBox(kCouldNotCalculate);
    // While no calculation has succeeded, m_lastGoodType is -1 and this clears the selection.
    types->SetCurSel(m_lastGoodType);
}
