/*
 * Holds a one-shot request for a picture. The next standard dialog to call PictureIfAsked is saved
 * as a PNG once its event loop runs, and then it is rejected.
 */
#include "DialogPicture.h"

#include <QDialog>
#include <QPixmap>
#include <QTimer>

#include "WndImpl.h"

namespace {
CString g_picturePath;  // GUI thread only
}

void kvtest::PictureNextStandardDialog(const char* path) { g_picturePath = path ? path : ""; }

void kvui::PictureIfAsked(QDialog& dialog)
{
    if (g_picturePath.IsEmpty())
        return;
    const QString path = kvui::ToQ(g_picturePath);
    // The path is cleared before the timer is set, so only one dialog is pictured per request.
    g_picturePath.Empty();
    QTimer::singleShot(0, &dialog, [&dialog, path]() {
        dialog.grab().save(path, "PNG");
        dialog.reject();
    });
}
