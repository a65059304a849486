// Private to the window layer: what the file and folder dialogs share.
#pragma once

#include "platform/core/String.h"
#include "platform/core/WinTypes.h"

class QFileDialog;

namespace kvui {
// The file and folder dialogs answered without showing anything: by the next queued answer, or,
// in scripted mode without one, with IDCANCEL. False when the user must answer.
bool AnswerFromScript(CString& path, INT_PTR& result);
// Gives the columns of the toolkit's dialog room for their texts: Size and Date at once, Type and
// the names once the folder is read, the dialog growing within its screen for the names.
void FitFileDialogColumns(QFileDialog& dialog);
}  // namespace kvui
