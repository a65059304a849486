// For the window gallery: a picture of the standard dialogs (message boxes and
// file dialogs), which are the toolkit's own windows and so cannot go through
// the program's window export.
#pragma once

#include "platform/core/String.h"

class QDialog;

namespace kvtest {
// The next message box or file dialog shown (scripted mode off) is saved as a PNG at
// `path` once it is up and then closed as Cancel would close it.
void PictureNextStandardDialog(const char* path);
}  // namespace kvtest

namespace kvui {
// Called by a standard dialog before it runs: takes the picture asked for, if any.
void PictureIfAsked(QDialog& dialog);
}  // namespace kvui
