#include "FileDialogWidgetPrivate.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <string>
#include <sys/stat.h>

#include "platform/core/RegularFile.h"

namespace {

bool Exists(const std::string& path)
{
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

// The toolkit's own reading of a name, as its list may have shown it.
bool ReadByToolkitAs(const char* name, const std::string& part)
{
    return QFile::decodeName(name) == QString::fromUtf8(part.c_str());
}

}  // namespace

QString KvFileDialog::Shown(const char* path)
{
    return QString::fromUtf8(CRegularFile::ShowableName(path ? path : "").GetString());
}

CString KvFileDialog::PathOf(const QString& chosen)
{
    return CRegularFile::PathOfShown(CString(QFile::encodeName(chosen).toStdString()), ReadByToolkitAs);
}

CString KvFileDialog::ChosenPath() const
{
    const QList<QUrl> urls = selectedUrls();
    if (!urls.isEmpty() && urls.first().isLocalFile()) {
        // The desktop's own dialog hands back its answer with the name's bytes percent-encoded.
        const QByteArray bytes = QByteArray::fromPercentEncoding(urls.first().path(QUrl::FullyEncoded).toLatin1());
        if (Exists(bytes.toStdString()))
            return CString(bytes.toStdString());
    }
    const QStringList files = selectedFiles();
    return files.isEmpty() ? CString() : PathOf(files.first());
}

void KvFileDialog::accept()
{
    const QStringList files = selectedFiles();
    bool rescued = false;
    for (const QString& file : files) {
        if (QFileInfo::exists(file))
            continue;
        if (acceptMode() != AcceptOpen || !Exists(PathOf(file).str())) {
            QFileDialog::accept();  // says so in its own words
            return;
        }
        rescued = true;
    }
    if (rescued)
        QDialog::accept();
    else
        QFileDialog::accept();
}
