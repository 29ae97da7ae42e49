// The zone list's table on a model of millions of rows: only the rows in
// sight are read, the scroll bar counts rows, and the mouse, the keys and
// the header select, move and sort as in any table.
#include <QAbstractTableModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "app/ZoneListView.h"

namespace {

// rows x 3 cells "row:column"; remembers which rows were read and the sorts
// asked for.
class LongModel final : public QAbstractTableModel {
public:
    explicit LongModel(int rowCount) : rows(rowCount) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : rows;
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : 3;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        read.insert(index.row());
        if (role != Qt::DisplayRole) {
            return {};
        }
        return QStringLiteral("%1:%2").arg(index.row()).arg(index.column());
    }
    void sort(int column, Qt::SortOrder order) override { sorts.emplace_back(column, order); }

    int rows;
    mutable std::set<int> read;
    std::vector<std::pair<int, Qt::SortOrder>> sorts;
};

constexpr int ManyRows = 5'000'000;

}  // namespace

class ZoneListViewTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void readsOnlyTheRowsInSight();
    void keysMoveTheCurrentRowAndKeepItInSight();
    void mouseSelectsRowsAndHeaderSorts();

private:
    // The viewport point in the middle of row's first cell (row in sight).
    QPoint PointOf(int row) const;
    // The row's cells are all inside the viewport.
    bool InSight(int row) const;
    void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    std::unique_ptr<LongModel> model;
    std::unique_ptr<ZoneListView> view;
};

void ZoneListViewTest::init() {
    model = std::make_unique<LongModel>(ManyRows);
    view = std::make_unique<ZoneListView>();
    view->setModel(model.get());
    view->resize(400, 300);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
}

void ZoneListViewTest::cleanup() {
    view.reset();
    model.reset();
}

QPoint ZoneListViewTest::PointOf(int row) const {
    return view->visualRect(model->index(row, 0)).center();
}

bool ZoneListViewTest::InSight(int row) const {
    const QRect cell = view->visualRect(model->index(row, 0));
    return cell.top() >= 0 && cell.bottom() < view->viewport()->height();
}

void ZoneListViewTest::Press(int key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(view.get(), static_cast<Qt::Key>(key), modifiers);
}

void ZoneListViewTest::readsOnlyTheRowsInSight() {
    const int visible = view->GetVisibleRows();
    QVERIFY(visible >= 5);
    QCOMPARE(visible, view->viewport()->height() / view->GetRowHeight());
    // The scroll bar counts rows: its last value shows the last rows.
    QCOMPARE(view->verticalScrollBar()->maximum(), ManyRows - visible);
    QCOMPARE(view->verticalScrollBar()->pageStep(), visible);

    model->read.clear();
    view->viewport()->grab();
    QVERIFY(!model->read.empty());
    QCOMPARE(*model->read.begin(), 0);
    QVERIFY(*model->read.rbegin() <= visible);

    // Far down, centred: again only the rows around it.
    const int target = 4'000'000;
    view->scrollTo(model->index(target, 1), QAbstractItemView::PositionAtCenter);
    QCOMPARE(view->GetTopRow(), target - visible / 2);
    QVERIFY(InSight(target));
    QCOMPARE(view->indexAt(PointOf(target)), model->index(target, 0));
    model->read.clear();
    view->viewport()->grab();
    QCOMPARE(*model->read.begin(), view->GetTopRow());
    QVERIFY(*model->read.rbegin() <= view->GetTopRow() + visible);

    // A model of fewer rows than the view holds: nothing to scroll, and no
    // row below the last.
    LongModel few(3);
    view->setModel(&few);
    QCOMPARE(view->verticalScrollBar()->maximum(), 0);
    QVERIFY(!view->indexAt(QPoint(5, 4 * view->GetRowHeight() + 2)).isValid());
    view->viewport()->grab();
    QCOMPARE(few.read, (std::set<int>{0, 1, 2}));
}

void ZoneListViewTest::keysMoveTheCurrentRowAndKeepItInSight() {
    view->setFocus();
    // Focus alone makes the first row current, not selected.
    QCOMPARE(view->currentIndex().row(), 0);
    QVERIFY(!view->selectionModel()->hasSelection());
    const int visible = view->GetVisibleRows();
    const struct {
        int key;
        int row;
    } moves[] = {
        {Qt::Key_Down, 1},
        {Qt::Key_PageDown, 1 + visible},
        {Qt::Key_PageDown, 1 + 2 * visible},
        {Qt::Key_Up, 2 * visible},
        {Qt::Key_End, ManyRows - 1},
        {Qt::Key_Down, ManyRows - 1},
        {Qt::Key_PageUp, ManyRows - 1 - visible},
        {Qt::Key_Home, 0},
        {Qt::Key_Up, 0},
    };
    for (const auto& move : moves) {
        Press(move.key);
        QCOMPARE(view->currentIndex().row(), move.row);
        QVERIFY(InSight(move.row));
        // One whole row selected, the current one.
        const QModelIndexList rows = view->selectionModel()->selectedRows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.front().row(), move.row);
        QVERIFY(view->selectionModel()->isRowSelected(move.row, QModelIndex()));
    }

    // Shift extends from the row the selection started at.
    Press(Qt::Key_Down);
    Press(Qt::Key_Down, Qt::ShiftModifier);
    Press(Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(view->selectionModel()->selectedRows().size(), 3);
    for (int row = 1; row <= 3; ++row) {
        QVERIFY(view->selectionModel()->isRowSelected(row, QModelIndex()));
    }
    // Shift+End: to the last row, a single range of five million rows.
    Press(Qt::Key_End, Qt::ShiftModifier);
    QCOMPARE(view->currentIndex().row(), ManyRows - 1);
    QCOMPARE(view->selectionModel()->selection().size(), 1);
    QCOMPARE(view->selectionModel()->selection().front().top(), 1);
    QCOMPARE(view->selectionModel()->selection().front().bottom(), ManyRows - 1);
}

void ZoneListViewTest::mouseSelectsRowsAndHeaderSorts() {
    auto click = [&](int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, PointOf(row));
    };
    auto selected = [&] {
        std::vector<int> rows;
        for (const QModelIndex& index : view->selectionModel()->selectedRows()) {
            rows.push_back(index.row());
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    view->scrollTo(model->index(1000, 0), QAbstractItemView::PositionAtTop);
    QCOMPARE(view->GetTopRow(), 1000);
    click(1002);
    QCOMPARE(view->currentIndex().row(), 1002);
    QCOMPARE(selected(), (std::vector<int>{1002}));
    click(1004, Qt::ControlModifier);
    QCOMPARE(selected(), (std::vector<int>{1002, 1004}));
    click(1003, Qt::ShiftModifier);
    QCOMPARE(selected(), (std::vector<int>{1002, 1003, 1004}));
    QCOMPARE(view->currentIndex().row(), 1003);
    click(1001);
    QCOMPARE(selected(), (std::vector<int>{1001}));

    // A click on the same header section sorts by it rising, then falling.
    QHeaderView* header = view->horizontalHeader();
    const QPoint second(header->sectionViewportPosition(1) + header->sectionSize(1) / 2,
                        header->height() / 2);
    model->sorts.clear();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, second);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, second);
    QCOMPARE(model->sorts.size(), 2u);
    QCOMPARE(model->sorts[0].first, 1);
    QCOMPARE(model->sorts[1].first, 1);
    QVERIFY(model->sorts[0].second != model->sorts[1].second);
    QCOMPARE(header->sortIndicatorSection(), 1);
    QCOMPARE(header->sortIndicatorOrder(), model->sorts[1].second);
}

int RunZoneListViewTest(int argc, char* argv[]) {
    ZoneListViewTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ZoneListViewTest.moc"
