#include "FileDialogWidgetPrivate.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <dirent.h>
#include <string>
#include <sys/stat.h>

#include "platform/core/RegularFile.h"

namespace {

bool Exists(const std::string& path)
{
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

// The one name in the folder that is shown as `part` or that the toolkit reads as it; empty when
// none is, or more than one.
std::string FindShown(const std::string& folder, const QString& part)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return std::string();
    std::string found;
    int matches = 0;
    while (const dirent* entry = readdir(dir)) {
        if (KvFileDialog::Shown(entry->d_name) == part || QFile::decodeName(entry->d_name) == part) {
            found = entry->d_name;
            ++matches;
        }
    }
    closedir(dir);
    return matches == 1 ? found : std::string();
}

}  // namespace

QString KvFileDialog::Shown(const char* path)
{
    return QString::fromUtf8(CRegularFile::ShowableName(path ? path : "").GetString());
}

CString KvFileDialog::PathOf(const QString& chosen)
{
    const std::string whole = QFile::encodeName(chosen).toStdString();
    if (whole.empty() || whole[0] != '/' || Exists(whole))
        return CString(whole);
    std::string path;
    for (const QString& part : chosen.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const std::string folder = path.empty() ? "/" : path;
        std::string name = QFile::encodeName(part).toStdString();
        if (!Exists(path + "/" + name)) {
            const std::string found = FindShown(folder, part);
            if (!found.empty())
                name = found;
        }
        path += "/" + name;
    }
    return CString(path);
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
