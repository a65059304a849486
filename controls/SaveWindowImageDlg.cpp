/*
 * A modal dialog that gathers what an image export needs: the target (file or clipboard), the file
 * type, a width and a height each kept in 1..10000 by validation, a path and a for-printing flag.
 * Clicks on the target buttons and edits of the path all go through UpdateControls. It enables the
 * path, browse and type controls only for a file target, and enables OK for the clipboard or for a
 * non-empty path. Browse first reads every control into the members, then opens a save dialog for
 * the chosen type and writes the picked path back.
 */
#include "SaveWindowImageDlg.h"

#include "QvxFileDialog.h"
#include "foundation/SystemHelpers.h"

namespace {
// The file-type radio buttons: BMP, PNG, JPEG, GIFF.
constexpr int kFileTypeIds[] = {IDC_EXPORT_BMP, IDC_EXPORT_PNG, IDC_EXPORT_JPEG, IDC_EXPORT_GIF};

// One file type's save-dialog filter and default extension, in the same order as kFileTypeIds and
// the radio group, so the radio index picks the entry.
struct FileTypeSpec {
    const char* filter;
    const char* extension;
};
const FileTypeSpec kFileTypes[] = {
    {"BMP Image File (*.bmp)|*.bmp||", "bmp"},
    {"PNG Image File (*.png)|*.png||", "png"},
    {"JPEG Image File (*.jpg)|*.jpg||", "jpg"},
    {"GIF Image File (*.gif)|*.gif||", "gif"},
};
}  // namespace

BEGIN_MESSAGE_MAP(CSaveWindowImageDlg, CDialog)
    ON_BN_CLICKED(IDC_EXPORT_TO_FILE, &CSaveWindowImageDlg::OnTargetChosen)
    ON_BN_CLICKED(IDC_EXPORT_TO_CLIPBOARD, &CSaveWindowImageDlg::OnTargetChosen)
    ON_EN_CHANGE(IDC_EXPORT_PATH, &CSaveWindowImageDlg::OnPathChanged)
    ON_BN_CLICKED(IDC_EXPORT_BROWSE, &CSaveWindowImageDlg::OnBrowse)
END_MESSAGE_MAP()

CSaveWindowImageDlg::CSaveWindowImageDlg(CWnd* parent) : CDialog(IDD, parent) {}

BOOL CSaveWindowImageDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Run after the base class has moved the members into the controls, so the enabled states
    // match the starting target and path.
    UpdateControls();
    return TRUE;
}

void CSaveWindowImageDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Radio(dx, IDC_EXPORT_TO_FILE, m_target);
    DDX_Radio(dx, IDC_EXPORT_BMP, m_fileType);
    DDX_Text(dx, IDC_EXPORT_WIDTH, m_width);
    DDV_MinMaxInt(dx, m_width, 1, 10000);
    DDX_Text(dx, IDC_EXPORT_HEIGHT, m_height);
    DDV_MinMaxInt(dx, m_height, 1, 10000);
    DDX_Text(dx, IDC_EXPORT_PATH, m_path);
    DDX_Check(dx, IDC_EXPORT_FOR_PRINTING, m_forPrinting);
}

void CSaveWindowImageDlg::OnTargetChosen() { UpdateControls(); }
void CSaveWindowImageDlg::OnPathChanged() { UpdateControls(); }

void CSaveWindowImageDlg::UpdateControls()
{
    // The button is read directly rather than m_target, which changes only on UpdateData; right
    // after a click the button already holds the new choice.
    const BOOL toFile = IsDlgButtonChecked(IDC_EXPORT_TO_CLIPBOARD) ? FALSE : TRUE;
    for (int id : {IDC_EXPORT_PATH_LABEL, IDC_EXPORT_PATH, IDC_EXPORT_BROWSE})
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(toFile);
    for (int id : kFileTypeIds)
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(toFile);
    CString path;
    GetDlgItemText(IDC_EXPORT_PATH, path);
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(!toFile || !path.IsEmpty());
}

void CSaveWindowImageDlg::OnBrowse()
{
    // A width or height outside 1..10000 fails validation here, and the file dialog does not open.
    if (!UpdateData(TRUE))
        return;
    // DDX_Radio gives -1 when no button of the group is checked; the clamp turns that into 0, the
    // first entry.
    const FileTypeSpec& type = kFileTypes[std::clamp(m_fileType, 0, 3)];
    CQvxFileDialog dialog(FALSE, type.extension, m_path, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, type.filter, this);
    dialog.m_nIDHelp = m_nIDHelp;
    const CString folder = GetUserFilesFolder();
    // The user files folder is used only when no path has been entered; otherwise the dialog
    // starts from the given path. The buffer it points into lives in folder until this method
    // returns, past DoModal.
    if (m_path.IsEmpty())
        dialog.m_ofn.lpstrInitialDir = folder;
    if (dialog.DoModal() != IDOK)
        return;
    m_path = dialog.GetPathName();
    // Writes every member back into the controls, not only the new path.
    UpdateData(FALSE);
    UpdateControls();
}
