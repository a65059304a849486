/*
 * Shows a dialog for picking a folder, unless a queued scripted answer or scripted mode answers
 * first; on IDOK the chosen folder's path bytes replace the starting path.
 */
#include "FolderPickerDialog.h"

#include <QFileDialog>

#include "FileDialogPrivate.h"
#include "FileDialogWidgetPrivate.h"
#include "MsgBox.h"
#include "WndImpl.h"

CFolderPickerDialog::CFolderPickerDialog(LPCSTR initialFolder, DWORD /*flags*/, CWnd* parent)
    : m_path(initialFolder), m_parent(parent)
{
}

INT_PTR CFolderPickerDialog::DoModal()
{
    INT_PTR scripted = IDCANCEL;
    if (kvui::AnswerFromScript(m_path, scripted))
        return scripted;
    QWidget* parent = m_parent && m_parent->GetImpl() ? m_parent->GetImpl()->widget->window() : nullptr;
    KvFileDialog dialog(parent, kvui::ToQ(m_title), KvFileDialog::Shown(m_path));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    kvui::FitFileDialogColumns(dialog);
    // Even when accepted, a dialog with nothing selected answers IDCANCEL and leaves m_path
    // unchanged.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return IDCANCEL;
    m_path = dialog.ChosenPath();
    return IDOK;
}
