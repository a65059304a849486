// KvFileDialog: the toolkit's file dialog, answering with the bytes of the chosen file's name.
// The toolkit reads names as UTF-8: one of other bytes it neither lists nor hands back whole.
// The user types such a name as the program shows it (bytes that are no UTF-8 as Latin-1
// characters), and it is found again among its folder's names.
#pragma once

#include <QFileDialog>

#include "platform/core/String.h"

class KvFileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    // The first file chosen, as the bytes of its path.
    CString ChosenPath() const;
    // The bytes of the path the toolkit's text stands for: a part of it that names nothing is
    // looked up in its folder by the name shown for it.
    static CString PathOf(const QString& chosen);
    // A name as the user sees it and types it.
    static QString Shown(const char* path);

protected:
    // A typed name the toolkit cannot find is taken when its folder holds it under other bytes.
    void accept() override;
};
