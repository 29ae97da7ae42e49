// ZoneListView: the zone list's table, a view that keeps nothing per row, so
// a list of millions of rows opens, sorts and scrolls as fast as one of ten.
//
// A table view of Qt's own keeps a header entry per row (its vertical
// header, hidden or not: 8 bytes a row, fresh memory at every new row
// count). This one is drawn from the model alone:
//
//   +-------+------+---------+-----------+--------+   the header: one section
//   | Bölge | Hücre| Renk    | Sınır ... | Kenar..|   per column, a click sorts
//   +-------+------+---------+-----------+--------+   (rising, then falling)
//   | top   |  row = scroll bar's value            |
//   | top+1 |  every row RowHeight pixels high     |   only the rows in sight
//   | ...   |                                      |   are asked for their data
//   +-------+------+---------+-----------+--------+
//
// The vertical scroll bar counts rows (its value is the top row), the
// horizontal one pixels. The selection is Qt's selection model (ranges of
// rows, never a flag per row); the mouse and the keys behave as in any item
// view: a click selects a row, Shift and Ctrl extend it, Up / Down, Page Up /
// Page Down, Home / End (the first and the last row) move the current row.
// There is no search by typing: it would read every row's text.
#pragma once

#include <QAbstractItemView>

class QHeaderView;

class ZoneListView final : public QAbstractItemView {
    Q_OBJECT

public:
    explicit ZoneListView(QWidget* parent = nullptr);
    ~ZoneListView() override;

    // The column header; the sort indicator it shows is the model's sort.
    QHeaderView* horizontalHeader() const { return header; }
    // The height of every row in pixels.
    int GetRowHeight() const { return rowHeight; }
    // The row at the top of the viewport.
    int GetTopRow() const;
    // Rows wholly in sight (at least one).
    int GetVisibleRows() const;

    void setModel(QAbstractItemModel* model) override;
    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;
    void keyboardSearch(const QString& search) override;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex& index) const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    int RowCount() const;
    int ColumnCount() const;
    // The row at viewport height y, counted from the top row; beyond the
    // rows when y is (negative above the first).
    qint64 RowAtY(int y) const;
    // The viewport height of row's top edge (clamped far outside).
    int RowY(qint64 row) const;

    QHeaderView* header = nullptr;
    int rowHeight = 0;
};
