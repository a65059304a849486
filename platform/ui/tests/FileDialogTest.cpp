// The file and folder dialogs as the user sees them: the columns beside each name.
#include <gtest/gtest.h>

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QSettings>
#include <QStandardPaths>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <QTreeView>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>

#include "platform/ui/FileDialog.h"
#include "platform/ui/FolderPickerDialog.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/WinApp.h"
#include "testing/TempDir.h"

namespace {
constexpr int kNameColumn = 0;
constexpr int kSizeColumn = 1;
constexpr int kTypeColumn = 2;
constexpr int kDateColumn = 3;

// Whether the column shows the cell's text and the heading whole, inside the list.
bool ShowsWhole(QTreeView* view, const QModelIndex& cell)
{
    const int column = cell.column();
    QStyleOptionViewItem option;
    option.initFrom(view->viewport());
    const int needed = view->itemDelegate()->sizeHint(option, cell).width();
    QHeaderView* header = view->header();
    const int width = header->sectionSize(column);
    const bool inside = header->sectionViewportPosition(column) + width <= view->viewport()->width();
    return inside && needed <= width && header->sectionSizeHint(column) <= width;
}

// Runs `open`, which shows a real file dialog, and asks `done` about its file list every few
// milliseconds (once the list is shown) until it says so or 10 s have passed; then cancels it.
void WatchDialog(const std::function<void()>& open, const std::function<bool(QTreeView*, const QModelIndex&)>& done)
{
    QElapsedTimer waited;
    waited.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* view = dialog ? dialog->findChild<QTreeView*>() : nullptr;
        if (!view || !view->isVisible())
            return;
        if (done(view, view->rootIndex()) || waited.elapsed() > 10000) {
            poll.stop();
            dialog->reject();
        }
    });
    poll.start(5);
    AfxSetScriptedMode(FALSE);
    open();
    AfxSetScriptedMode(TRUE);
}

// Looks at the row of `name` in the dialog `open` shows. False when the dialog or the row never came.
bool LookAtRow(const std::string& name, const std::function<void()>& open,
               const std::function<void(QTreeView*, int row, const QModelIndex& parent)>& look)
{
    bool seen = false;
    WatchDialog(open, [&](QTreeView* view, const QModelIndex& parent) {
        for (int row = 0; row < view->model()->rowCount(parent) && !seen; ++row)
            if (view->model()->index(row, 0, parent).data().toString().toStdString() == name) {
                look(view, row, parent);
                seen = true;
            }
        return seen;
    });
    return seen;
}

// Waits until the dialog `open` shows lists `rows` rows whose cells in `columns` all show whole.
// Empty when they did, else the texts cut off last seen.
std::string CutOffUntilWhole(int rows, std::initializer_list<int> columns, const std::function<void()>& open)
{
    std::string cut = "no dialog";
    WatchDialog(open, [&](QTreeView* view, const QModelIndex& parent) {
        cut = view->model()->rowCount(parent) < rows ? "rows missing" : "";
        for (int row = 0; row < view->model()->rowCount(parent); ++row)
            for (int column : columns) {
                const QModelIndex cell = view->model()->index(row, column, parent);
                if (!ShowsWhole(view, cell))
                    cut += "[" + cell.data().toString().toStdString() + "]";
            }
        return cut.empty();
    });
    return cut;
}

// The toolkit's dialog keeps its column widths among the user's settings; a test starts from none.
class FreshDialogSettings {
public:
    explicit FreshDialogSettings(const std::string& folder) { Point(QString::fromStdString(folder)); }
    ~FreshDialogSettings() { Point(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)); }

private:
    static void Point(const QString& folder)
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
    }
};
// Runs `open`, which shows a real file dialog, and meanwhile types `name` into it and accepts it as
// the user does; a warning it raises is closed and the dialog cancelled, as one still open after 10 s.
void TypeAndAccept(const QString& name, const std::function<void()>& open)
{
    bool typed = false;
    bool refused = false;
    QElapsedTimer waited;
    waited.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* warning = qobject_cast<QMessageBox*>(modal)) {
            warning->reject();  // the dialog refused the name
            refused = true;
            return;
        }
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        auto* edit = dialog ? dialog->findChild<QLineEdit*>("fileNameEdit") : nullptr;
        if (!typed && edit && edit->isVisible()) {
            edit->setText(name);
            typed = true;
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        } else if (dialog && (refused || waited.elapsed() > 10000)) {
            dialog->reject();
        }
    });
    poll.start(5);
    AfxSetScriptedMode(FALSE);
    open();
    AfxSetScriptedMode(TRUE);
}
}  // namespace

// Each file's size and date show whole beside its name, in the open, save and folder dialogs.
TEST(FileDialogTest, SizeAndDateColumnsShowTheirTextWhole)
{
    TempDir folder;
    const FreshDialogSettings settings(folder.File("config"));
    folder.Write("KorvaneLayout.kvl", std::string(1048000, 'x'));  // "1,023.44 KiB"
    std::filesystem::create_directory(folder.File("Backups"));
    auto check = [](QTreeView* view, int row, const QModelIndex& parent) {
        EXPECT_TRUE(ShowsWhole(view, view->model()->index(row, kSizeColumn, parent))) << "size";
        EXPECT_TRUE(ShowsWhole(view, view->model()->index(row, kDateColumn, parent))) << "date";
    };
    for (const BOOL open : {TRUE, FALSE}) {
        SCOPED_TRACE(open ? "open" : "save");
        CFileDialog dialog(open, "kvl", nullptr, OFN_HIDEREADONLY, "Layouts (*.kvl)|*.kvl||");
        dialog.m_ofn.lpstrInitialDir = folder.path().c_str();
        EXPECT_TRUE(LookAtRow("KorvaneLayout.kvl", [&] { EXPECT_EQ(dialog.DoModal(), IDCANCEL); }, check));
    }
    CFolderPickerDialog picker(folder.path().c_str());
    EXPECT_TRUE(LookAtRow("Backups", [&] { EXPECT_EQ(picker.DoModal(), IDCANCEL); }, check)) << "folder picker";
}

// Ordinary names and their types show whole as the dialog opens, beside the other columns.
TEST(FileDialogTest, NameAndTypeColumnsShowTheirTextWholeAtOpening)
{
    TempDir folder;
    const FreshDialogSettings settings(folder.File("config"));
    for (const char* name : {"backup-Kreln-2026-12-14.bk", "backup-Kreln-QX17-24-1000-before-tuning-2026-12-14.bk",
                             "QX5010-DEMO RevA.bk"})
        folder.Write(name, "x");
    std::filesystem::create_directory(folder.File("Older backups"));
    for (const BOOL open : {TRUE, FALSE}) {
        SCOPED_TRACE(open ? "open" : "save");
        CFileDialog dialog(open, "bk", nullptr, OFN_HIDEREADONLY, "Backups (*.bk)|*.bk||");
        dialog.m_ofn.lpstrInitialDir = folder.path().c_str();
        EXPECT_EQ(CutOffUntilWhole(4, {kNameColumn, kTypeColumn}, [&] { EXPECT_EQ(dialog.DoModal(), IDCANCEL); }), "");
    }
}

// The toolkit neither lists nor hands back a name whose bytes are not UTF-8. Typed as the program
// shows it (0xFF 0xFE as "ÿþ"), such a name is taken, and the dialog answers with the file's own
// bytes; a name that is not there is still refused.
TEST(FileDialogTest, ANameThatIsNotUtf8TypedAsShownAnswersWithItsBytes)
{
    TempDir folder;
    const FreshDialogSettings settings(folder.File("config"));
    folder.Write("bad\xFF\xFEname.bk", "x");
    CFileDialog dialog(TRUE, "bk", nullptr, OFN_FILEMUSTEXIST, "Backups (*.bk)|*.bk||");
    dialog.m_ofn.lpstrInitialDir = folder.path().c_str();
    TypeAndAccept(QString::fromUtf8("bad\xC3\xBF\xC3\xBEname.bk"), [&] { EXPECT_EQ(dialog.DoModal(), IDOK); });
    EXPECT_EQ(dialog.GetPathName(), CString(folder.File("bad\xFF\xFEname.bk")));

    TypeAndAccept(QStringLiteral("none.bk"), [&] { EXPECT_EQ(dialog.DoModal(), IDCANCEL); });
}
