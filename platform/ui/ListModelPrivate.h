// Private to the window layer: a list view's rows and columns, kept by the list itself.
// The view asks for a cell's text and look only when it lays out or draws that cell, so
// filling, sorting and emptying a list build no toolkit record per cell.
#pragma once

#include <QAbstractItemModel>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/String.h"
#include "platform/core/WinTypes.h"

class CWnd;
class QAbstractItemView;
class QTreeView;

namespace kvui {
class KvListView;

class KvListModel : public QAbstractItemModel {
public:
    using QAbstractItemModel::QAbstractItemModel;
    ~KvListModel() override;

    // The list view's model, or null when the view is not a list's.
    static KvListModel* Of(const QAbstractItemView* view);
    // A list control's view and model, or null when the window is no list control. Every
    // call of the list asks, so these look at the window's kind rather than cast at run time.
    static KvListView* ViewOf(const CWnd* wnd);
    static KvListModel* Of(const CWnd* wnd);

    // Columns: a heading and the alignment of its cells.
    int ColumnCount() const { return static_cast<int>(m_columns.size()); }
    void InsertColumn(int column, const QString& heading, Qt::Alignment align);
    void RemoveColumn(int column);
    QString Heading(int column) const;
    Qt::Alignment Alignment(int column) const;

    int RowCount() const { return static_cast<int>(m_rows.size()); }
    bool HasRow(int row) const { return row >= 0 && row < RowCount(); }
    void InsertRow(int row, const char* text, bool checkBox);
    void RemoveRow(int row);
    void RemoveAllRows();
    // Puts the rows in a new order: order[k] is the place before of the row that comes k-th.
    // Selection and focus go with their rows.
    void Reorder(const std::vector<int>& order);

    void SetText(int row, int column, const char* text);
    CString Text(int row, int column) const;
    void SetItemData(int row, DWORD_PTR data) { m_rows[static_cast<size_t>(row)].data = data; }
    DWORD_PTR ItemData(int row) const { return m_rows[static_cast<size_t>(row)].data; }
    // A cell's image index (set: false when none was given) and the picture it shows.
    void SetImage(int row, int column, int image, const QVariant& picture);
    bool Image(int row, int column, int& image) const;

    bool HasCheckBox(int row) const { return m_rows[static_cast<size_t>(row)].check != kNoCheckBox; }
    bool Checked(int row) const { return m_rows[static_cast<size_t>(row)].check == kChecked; }
    // Gives every row an unchecked box; nobody is told.
    void AddCheckBoxes();
    // Changes a row's box and tells checkChanged when its state changed.
    void SetChecked(int row, bool checked);
    std::function<void(int row, bool checked)> checkChanged;
    // The mark of a row that something dragged would be dropped on (LVIS_DROPHILITED).
    bool DropMarked(int row) const { return m_rows[static_cast<size_t>(row)].dropMark; }
    void SetDropMarked(int row, bool marked);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    enum : signed char { kNoCheckBox = -1, kUnchecked = 0, kChecked = 1 };
    struct CellImage {
        bool set = false;
        int index = 0;
        QVariant picture;
    };
    struct Row {
        std::vector<CString> texts;  // one per column, and at least one
        std::unique_ptr<std::vector<CellImage>> images;  // only for rows given an image
        DWORD_PTR data = 0;
        signed char check = kNoCheckBox;
        bool dropMark = false;
    };
    struct Column {
        QString heading;
        Qt::Alignment align;
    };

    size_t CellsPerRow() const { return std::max<size_t>(1, m_columns.size()); }

    std::vector<Row> m_rows;
    std::vector<Column> m_columns;
};

}  // namespace kvui
