#include "FileDialog.h"

#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLocale>
#include <QScreen>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <deque>
#include <mutex>

#include "DialogPicture.h"
#include "FileDialogPrivate.h"
#include "FileDialogWidgetPrivate.h"
#include "HelpContext.h"
#include "MsgBox.h"
#include "WndImpl.h"

namespace {
std::mutex g_answerMutex;
std::deque<CString> g_answers;

}  // namespace

namespace kvui {
bool AnswerFromScript(CString& path, INT_PTR& result)
{
    std::unique_lock<std::mutex> guard(g_answerMutex);
    if (g_answers.empty()) {
        guard.unlock();
        if (!AfxIsScriptedMode())
            return false;
        result = IDCANCEL;
        return true;
    }
    const CString answer = g_answers.front();
    g_answers.pop_front();
    result = answer.IsEmpty() ? IDCANCEL : IDOK;
    // Typed as the program shows it, the name comes back as the dialog hands back a typed one.
    if (!answer.IsEmpty())
        path = KvFileDialog::PathOf(KvFileDialog::Shown(answer));
    return true;
}

namespace {
constexpr int kNameColumn = 0;
constexpr int kSizeColumn = 1;
constexpr int kTypeColumn = 2;
constexpr int kDateColumn = 3;

int WidestText(const QFontMetrics& metrics, const QStringList& texts)
{
    int widest = 0;
    for (const QString& text : texts)
        widest = std::max(widest, metrics.horizontalAdvance(text));
    return widest;
}

// The longest sizes the dialog writes: just under each next unit.
QStringList SampleSizes(const QLocale& locale)
{
    QStringList sizes{locale.formattedDataSize(1023)};
    for (qint64 unit = 1024; unit <= (qint64{1} << 40); unit *= 1024)
        sizes << locale.formattedDataSize(unit * 1023 + unit - unit / 128);
    return sizes;
}

// A late time of a late day in every month, written as the dialog writes a file's date.
QStringList SampleDates(const QLocale& locale)
{
    QStringList dates;
    for (int month = 1; month <= 12; ++month)
        dates << locale.toString(QDateTime(QDate(2000, month, 28), QTime(23, 59, 59)), QLocale::ShortFormat);
    return dates;
}

// Never narrower than it is: a width the user gave it, kept by the toolkit, stays.
void FitColumn(QHeaderView* header, int column, int textWidth)
{
    header->resizeSection(column, std::max({header->sectionSize(column), header->sectionSizeHint(column), textWidth}));
}

// The widest cell the view holds in the column now.
int WidestCell(QTreeView* view, int column) { return static_cast<QAbstractItemView*>(view)->sizeHintForColumn(column); }

// Names and types are known only once the folder is read. The Type column takes its widest
// text; the names get what the other columns leave, so the dialog grows, within its screen,
// until the widest fits.
void FitNamesAndTypes(QFileDialog& dialog, QTreeView* view);

// Runs the fit once the view is shown and laid out: its widths mean nothing before, and a view
// left hidden (the list mode) is waited for, not polled.
class FitWhenShown : public QObject {
public:
    FitWhenShown(QFileDialog& dialog, QTreeView* view) : QObject(view), m_dialog(dialog), m_view(view)
    {
        setObjectName(kName);
        view->installEventFilter(this);
    }
    static constexpr const char* kName = "kvFitWhenShown";

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            m_view->removeEventFilter(this);
            QTimer::singleShot(0, &m_dialog, [dialog = &m_dialog, view = m_view] { FitNamesAndTypes(*dialog, view); });
            deleteLater();
        }
        return false;
    }

private:
    QFileDialog& m_dialog;
    QTreeView* m_view;
};

void FitNamesAndTypes(QFileDialog& dialog, QTreeView* view)
{
    if (!view->isVisible()) {
        if (!view->findChild<QObject*>(FitWhenShown::kName, Qt::FindDirectChildrenOnly))
            new FitWhenShown(dialog, view);
        return;
    }
    QHeaderView* header = view->header();
    FitColumn(header, kTypeColumn, WidestCell(view, kTypeColumn));
    int others = 0;
    for (int column = 0; column < header->count(); ++column)
        if (column != kNameColumn && !header->isSectionHidden(column))
            others += header->sectionSize(column);
    const int shortfall = std::max(WidestCell(view, kNameColumn), header->sectionSizeHint(kNameColumn)) -
                          (view->viewport()->width() - others);
    QScreen* screen = dialog.screen();
    const int room = screen ? screen->availableGeometry().width() - dialog.frameGeometry().width() : 0;
    const int grow = std::min(shortfall, room);
    if (grow > 0)
        dialog.resize(dialog.width() + grow, dialog.height());
}
}  // namespace

// The toolkit sizes these columns for short texts of its own, so the locale's dates, sizes of a
// thousand units and more, longer type names and ordinary file names come out cut off.
void FitFileDialogColumns(QFileDialog& dialog)
{
    auto* view = dialog.findChild<QTreeView*>();
    if (!view)
        return;  // the desktop's own dialog, which sizes its columns itself
    const QFontMetrics metrics(view->font());
    const QLocale locale = QLocale::system();
    const int margins = 2 * metrics.horizontalAdvance(QLatin1Char('M'));
    QHeaderView* header = view->header();
    FitColumn(header, kSizeColumn, WidestText(metrics, SampleSizes(locale)) + margins);
    FitColumn(header, kDateColumn, WidestText(metrics, SampleDates(locale)) + margins);
    header->setSectionResizeMode(kNameColumn, QHeaderView::Stretch);
    auto* model = qobject_cast<QFileSystemModel*>(view->model());
    if (!model)
        return;
    // Queued: the folder's rows are all in by the time it runs.
    QObject::connect(
        model, &QFileSystemModel::directoryLoaded, &dialog, [&dialog, view] { FitNamesAndTypes(dialog, view); },
        Qt::QueuedConnection);
}
}  // namespace kvui

namespace kvtest {
void QueueFileDialogAnswer(const char* path)
{
    std::lock_guard<std::mutex> guard(g_answerMutex);
    g_answers.emplace_back(path ? path : "");
}
}  // namespace kvtest

CFileDialog::CFileDialog(BOOL openFileDialog, LPCSTR defaultExtension, LPCSTR fileName, DWORD flags, LPCSTR filter,
                         CWnd* parent)
    : m_open(openFileDialog), m_defaultExtension(defaultExtension), m_path(fileName), m_filter(filter), m_parent(parent)
{
    m_ofn.Flags = flags;
}

CString CFileDialog::TranslateFilter(const char* filter)
{
    // "Name|patterns|Name|patterns||" -> "Name (patterns);;Name (patterns)"
    CString result;
    const CString text(filter ? filter : "");
    int start = 0;
    while (start < text.GetLength()) {
        const int bar = text.Find('|', start);
        if (bar < 0)
            break;
        const CString name = text.Mid(start, bar - start);
        const int next = text.Find('|', bar + 1);
        const CString patterns = next < 0 ? text.Mid(bar + 1) : text.Mid(bar + 1, next - bar - 1);
        if (name.IsEmpty())
            break;
        CString spaced = patterns;
        spaced.Replace(';', ' ');
        if (!result.IsEmpty())
            result += ";;";
        if (name.Find("(" + spaced + ")") >= 0)
            result += name;  // the name shows its patterns already
        else
            result += name.Find('(') >= 0 ? name + " [" + spaced + "]" : name + " (" + spaced + ")";
        if (next < 0)
            break;
        start = next + 1;
    }
    // Qt reads the last bracketed list as the patterns.
    result.Replace("[", "(");
    result.Replace("]", ")");
    return result;
}

namespace {
CString g_lastFolder;     // GUI thread only
CString g_lastTitle;      // GUI thread only
CString g_lastName;       // GUI thread only
SHORT g_lastHelpContext = -1;  // GUI thread only
CString g_defaultFolder;  // GUI thread only
}

void AfxSetFileDialogFolder(const char* folder) { g_defaultFolder = folder ? folder : ""; }

CString kvtest::LastFileDialogFolder() { return g_lastFolder; }
CString kvtest::LastFileDialogTitle() { return g_lastTitle; }
CString kvtest::LastFileDialogName() { return g_lastName; }
SHORT kvtest::LastFileDialogHelpContext() { return g_lastHelpContext; }

INT_PTR CFileDialog::DoModal()
{
    const int slash = m_path.ReverseFind('/');
    const bool folderGiven = slash >= 0 || (m_ofn.lpstrInitialDir && *m_ofn.lpstrInitialDir);
    if (!folderGiven && !g_defaultFolder.IsEmpty())
        m_ofn.lpstrInitialDir = g_defaultFolder;
    g_lastFolder = slash >= 0 ? m_path.Left(slash + 1) : CString(m_ofn.lpstrInitialDir ? m_ofn.lpstrInitialDir : "");
    g_lastTitle = m_ofn.lpstrTitle ? m_ofn.lpstrTitle : "";
    g_lastName = m_path;
    g_lastHelpContext = AfxGetHelpContextOverride();
    INT_PTR scripted = IDCANCEL;
    if (kvui::AnswerFromScript(m_path, scripted))
        return scripted;
    QWidget* parent = m_parent && m_parent->GetImpl() ? m_parent->GetImpl()->widget->window() : nullptr;
    KvFileDialog dialog(parent, kvui::ToQ(m_ofn.lpstrTitle));
    dialog.setAcceptMode(m_open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(m_open ? ((m_ofn.Flags & OFN_ALLOWMULTISELECT) ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile)
                              : QFileDialog::AnyFile);
    dialog.setNameFilter(kvui::ToQ(TranslateFilter(m_filter)));
    if (!m_defaultExtension.IsEmpty())
        dialog.setDefaultSuffix(kvui::ToQ(m_defaultExtension));
    if (!(m_ofn.Flags & OFN_OVERWRITEPROMPT))
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (m_ofn.lpstrInitialDir && *m_ofn.lpstrInitialDir)
        dialog.setDirectory(KvFileDialog::Shown(m_ofn.lpstrInitialDir));
    if (!m_path.IsEmpty())
        dialog.selectFile(KvFileDialog::Shown(m_path));
    kvui::FitFileDialogColumns(dialog);
    kvui::PictureIfAsked(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return IDCANCEL;
    m_path = dialog.ChosenPath();
    return IDOK;
}

CString CFileDialog::GetFileName() const
{
    const int slash = m_path.ReverseFind('/');
    return slash < 0 ? m_path : m_path.Mid(slash + 1);
}

CString CFileDialog::GetFileExt() const
{
    const CString name = GetFileName();
    const int dot = name.ReverseFind('.');
    return dot < 0 ? CString() : name.Mid(dot + 1);
}

CString CFileDialog::GetFileTitle() const
{
    const CString name = GetFileName();
    const int dot = name.ReverseFind('.');
    return dot < 0 ? name : name.Left(dot);
}

CString CFileDialog::GetFolderPath() const
{
    const int slash = m_path.ReverseFind('/');
    return slash < 0 ? CString() : m_path.Left(slash);
}
