// ZoneListView: a table drawn from the model's rows in sight (see
// ZoneListView.h).
#include "app/ZoneListView.h"

#include <QAbstractItemDelegate>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <algorithm>
#include <limits>

namespace {

// Pixels between the text and the row's top and bottom.
constexpr int RowPadding = 4;

// A height in pixels far outside any viewport: rows further away are drawn
// there, which keeps sums of heights inside an int.
constexpr qint64 FarAway = std::numeric_limits<int>::max() / 4;

}  // namespace

// The header is a child widget laid over the view's top margin by updateGeometries, and it holds
// the column widths and the sort indicator. Its signals drive the view, so no other code has to
// pass on a resize or a click.
ZoneListView::ZoneListView(QWidget* parent)
    : QAbstractItemView(parent), rowHeight(fontMetrics().height() + RowPadding) {
    header = new QHeaderView(Qt::Horizontal, this);
    header->setObjectName(QStringLiteral("ZoneListHeader"));
    header->setSectionsClickable(true);
    header->setSectionsMovable(false);
    header->setSortIndicatorShown(true);
    header->setHighlightSections(false);
    header->setStretchLastSection(true);
    setSelectionBehavior(SelectRows);
    setSelectionMode(ExtendedSelection);
    setHorizontalScrollMode(ScrollPerPixel);
    // The vertical scroll bar counts rows, not pixels: its value is the top row. Millions of rows
    // times their height could pass the range of an int.
    setVerticalScrollMode(ScrollPerItem);

    // A new column width changes the horizontal range as well as the picture.
    connect(header, &QHeaderView::sectionResized, this, [this] {
        updateGeometries();
        viewport()->update();
    });
    connect(header, &QHeaderView::geometriesChanged, this, [this] { updateGeometries(); });
    // The indicator is the sort: a click on a section flips it, and so does
    // setting it from code.
    connect(header, &QHeaderView::sortIndicatorChanged, this,
            [this](int section, Qt::SortOrder order) {
                // The indicator may be set before there is a model.
                if (model() != nullptr) {
                    model()->sort(section, order);
                }
            });
}

ZoneListView::~ZoneListView() {
    // The header goes with the widget's children, after this part of the
    // view: what it tells on its way must not reach the view any more.
    disconnect(header, nullptr, this, nullptr);
}

// The header takes its titles and column count from the same model, so both are set together, and
// the scroll ranges are then made for the new rows.
void ZoneListView::setModel(QAbstractItemModel* newModel) {
    QAbstractItemView::setModel(newModel);
    header->setModel(newModel);
    updateGeometries();
}

int ZoneListView::RowCount() const {
    return model() != nullptr ? model()->rowCount(rootIndex()) : 0;
}

int ZoneListView::ColumnCount() const {
    return model() != nullptr ? model()->columnCount(rootIndex()) : 0;
}

int ZoneListView::GetTopRow() const {
    return verticalScrollBar()->value();
}

// Counts whole rows only: 205 pixels at 20 a row give 10. The minimum of 1 keeps the page keys
// moving in a very low window.
int ZoneListView::GetVisibleRows() const {
    return std::max(1, viewport()->height() / rowHeight);
}

// With rows of 20 pixels, y = -1 and y = -20 both give one row above the top, and y = -21 gives
// two. Plain division would round -1 to 0 and take it for the top row. The result may lie outside
// the table, so callers check it.
qint64 ZoneListView::RowAtY(int y) const {
    // Rounded down, above the top row too.
    const qint64 rows =
        y >= 0 ? y / rowHeight : -((static_cast<qint64>(-y) + rowHeight - 1) / rowHeight);
    return GetTopRow() + rows;
}

// The inverse of RowAtY for a row's upper edge. The product is made in 64 bits and then limited:
// with the top at 0 and 20 pixels a row, row 100,000,000 would be at 2,000,000,000 and is put at
// 536,870,911 instead.
int ZoneListView::RowY(qint64 row) const {
    const qint64 y = (row - GetTopRow()) * rowHeight;
    return static_cast<int>(std::clamp(y, -FarAway, FarAway));
}

// The rectangle is in viewport coordinates and also exists for rows out of sight, above or below
// it.
QRect ZoneListView::visualRect(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != model() || index.parent() != rootIndex()) {
        return {};
    }
    return {header->sectionViewportPosition(index.column()), RowY(index.row()),
            header->sectionSize(index.column()), rowHeight};
}

// Scrolls rows first, then columns. The vertical target may fall outside the scroll bar's range,
// because setValue limits it.
void ZoneListView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!index.isValid() || index.model() != model()) {
        return;
    }
    // The scroll bars' ranges follow a new row count only at the next
    // layout, which may not have run yet.
    executeDelayedItemsLayout();
    const int row = index.row();
    const int top = GetTopRow();
    const int visible = GetVisibleRows();
    int newTop = top;
    switch (hint) {
        case PositionAtTop:
            newTop = row;
            break;
        case PositionAtBottom:
            // Makes row the last whole one in sight: row 50 with 10 visible puts row 41 on top.
            newTop = row - visible + 1;
            break;
        case PositionAtCenter:
            newTop = row - visible / 2;
            break;
        default:
            // Moves as little as possible: a row already wholly in sight leaves the list where it
            // is.
            if (row < top) {
                newTop = row;
            } else if (row >= top + visible) {
                newTop = row - visible + 1;
            }
            break;
    }
    verticalScrollBar()->setValue(newTop);

    // sectionPosition does not include the scroll offset, so it can be compared with the scroll
    // bar's value directly.
    const int left = header->sectionPosition(index.column());
    const int right = left + header->sectionSize(index.column());
    const int shown = horizontalScrollBar()->value();
    const int width = viewport()->width();
    if (left < shown) {
        horizontalScrollBar()->setValue(left);
    } else if (right > shown + width) {
        // Normally brings the column's right end to the viewport's right edge. If the column is
        // wider than the viewport its left end wins: left 300, right 800 and width 400 give
        // min(300, 400) = 300.
        horizontalScrollBar()->setValue(std::min(left, right - width));
    }
}

// Points below the last row or beside the columns give an invalid index, which Qt reads as empty
// space.
QModelIndex ZoneListView::indexAt(const QPoint& point) const {
    const qint64 row = RowAtY(point.y());
    if (row < 0 || row >= RowCount()) {
        return {};
    }
    const int column = header->logicalIndexAt(point.x());
    if (column < 0) {
        return {};
    }
    return model()->index(static_cast<int>(row), column, rootIndex());
}

void ZoneListView::keyboardSearch(const QString& /*search*/) {
    // None: matching typed text would read the text of every row.
}

// Only works out the target cell; QAbstractItemView then moves the current index and the selection
// there.
QModelIndex ZoneListView::moveCursor(CursorAction action, Qt::KeyboardModifiers /*modifiers*/) {
    const int rows = RowCount();
    const int columns = ColumnCount();
    if (rows == 0 || columns == 0) {
        return {};
    }
    const QModelIndex current = currentIndex();
    if (!current.isValid()) {
        return model()->index(0, 0, rootIndex());
    }
    qint64 row = current.row();
    int column = current.column();
    switch (action) {
        // Previous and next, which Qt uses for the tab keys, go by whole rows here, as rows are
        // what is selected.
        case MoveUp:
        case MovePrevious:
            --row;
            break;
        case MoveDown:
        case MoveNext:
            ++row;
            break;
        case MovePageUp:
            row -= GetVisibleRows();
            break;
        case MovePageDown:
            row += GetVisibleRows();
            break;
        case MoveHome:
            row = 0;
            break;
        case MoveEnd:
            row = rows - 1;
            break;
        case MoveLeft:
            --column;
            break;
        case MoveRight:
            ++column;
            break;
    }
    // Moving past an end stops at that end: page down from row 95 of 100 with 10 visible gives
    // 105, limited to 99. The row is 64 bits wide, so the addition before this cannot overflow.
    row = std::clamp<qint64>(row, 0, rows - 1);
    column = std::clamp(column, 0, columns - 1);
    return model()->index(static_cast<int>(row), column, rootIndex());
}

int ZoneListView::horizontalOffset() const {
    return horizontalScrollBar()->value();
}

// In pixels, unlike the scroll bar's value. Row 200,000,000 at 20 pixels would be 4,000,000,000,
// more than an int holds, so the result stops at the largest int.
int ZoneListView::verticalOffset() const {
    return static_cast<int>(std::min<qint64>(static_cast<qint64>(GetTopRow()) * rowHeight,
                                             std::numeric_limits<int>::max()));
}

bool ZoneListView::isIndexHidden(const QModelIndex& /*index*/) const {
    return false;
}

// QAbstractItemView calls this for clicks and dragged rectangles, with rect in viewport
// coordinates. The selection is handed over as one range of two corners, so its cost does not grow
// with the number of rows.
void ZoneListView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags) {
    if (selectionModel() == nullptr) {
        return;
    }
    // A drag upwards or to the left can give a rectangle of negative size.
    const QRect area = rect.normalized();
    const int rows = RowCount();
    const int columns = ColumnCount();
    qint64 first = RowAtY(area.top());
    qint64 last = RowAtY(area.bottom());
    if (rows == 0 || columns == 0 || last < 0 || first >= rows) {
        // An empty selection is still passed on, because the flags may ask to clear the old one,
        // as a click below the last row does.
        selectionModel()->select(QItemSelection(), flags);
        return;
    }
    // A rectangle that reaches beyond the table selects the rows it does cover.
    first = std::max<qint64>(first, 0);
    last = std::min<qint64>(last, rows - 1);
    int left = header->logicalIndexAt(area.left());
    int right = header->logicalIndexAt(area.right());
    // logicalIndexAt gives -1 beside the columns, so the range then runs to the first or the last
    // column.
    left = left < 0 ? 0 : left;
    right = right < 0 ? columns - 1 : right;
    if (left > right) {
        std::swap(left, right);
    }
    selectionModel()->select(
        QItemSelection(model()->index(static_cast<int>(first), left, rootIndex()),
                       model()->index(static_cast<int>(last), right, rootIndex())),
        flags);
}

// Each range is cut to the rows in sight before it becomes a rectangle. With a million rows
// selected, row 100 on top and 10 visible, only rows 100 to 110 are measured; the extra one is the
// row partly seen at the bottom.
QRegion ZoneListView::visualRegionForSelection(const QItemSelection& selection) const {
    const int top = GetTopRow();
    const int bottom = top + GetVisibleRows();
    QRegion region;
    for (const QItemSelectionRange& range : selection) {
        if (!range.isValid() || range.model() != model()) {
            continue;
        }
        const int first = std::max(range.top(), top);
        const int last = std::min(range.bottom(), bottom);
        if (first > last) {
            continue;
        }
        const int left = header->sectionViewportPosition(range.left());
        const int right =
            header->sectionViewportPosition(range.right()) + header->sectionSize(range.right());
        region += QRect(left, RowY(first), right - left, (last - first + 1) * rowHeight);
    }
    return region;
}

// Lays out the header and sets both scroll bars. It has to run after a change of row count, column
// width, row height or window size, or the ranges no longer fit the contents.
void ZoneListView::updateGeometries() {
    if (header == nullptr) {
        return;
    }
    const int headerHeight = std::max(header->minimumHeight(), header->sizeHint().height());
    // The margin frees a strip above the viewport for the header. It shrinks the viewport, so the
    // visible rows are counted only afterwards.
    setViewportMargins(0, headerHeight, 0, 0);
    const QRect area = viewport()->geometry();
    header->setGeometry(area.left(), area.top() - headerHeight, area.width(), headerHeight);

    const int visible = GetVisibleRows();
    verticalScrollBar()->setSingleStep(1);
    verticalScrollBar()->setPageStep(visible);
    // The highest top row still fills the page: 1000 rows with 10 visible give 0 to 990. A list
    // shorter than the page gives 0 to 0.
    verticalScrollBar()->setRange(0, std::max(0, RowCount() - visible));
    horizontalScrollBar()->setSingleStep(rowHeight);
    horizontalScrollBar()->setPageStep(area.width());
    horizontalScrollBar()->setRange(0, std::max(0, header->length() - area.width()));
    // The new range may have moved the scroll bar's value, so the header is set to it again.
    header->setOffset(horizontalScrollBar()->value());
    QAbstractItemView::updateGeometries();
}

void ZoneListView::scrollContentsBy(int /*dx*/, int /*dy*/) {
    // The rows are drawn anew from the top row; the header follows the
    // horizontal scroll.
    header->setOffset(horizontalScrollBar()->value());
    viewport()->update();
}

// rowHeight is kept, not measured at each use, so a new font or style must refresh it, and the
// scroll ranges with it. The event still goes on to the base class.
bool ZoneListView::event(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        rowHeight = fontMetrics().height() + RowPadding;
        updateGeometries();
    }
    return QAbstractItemView::event(event);
}

// Draws the cells first and the grid over them. Only rows in sight are visited, so the time does
// not depend on the length of the list.
void ZoneListView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const int rows = RowCount();
    const int columns = ColumnCount();
    if (rows == 0 || columns == 0) {
        return;
    }
    QStyleOptionViewItem base;
    initViewItemOption(&base);
    base.palette.setCurrentColorGroup(
        !isEnabled() ? QPalette::Disabled
                     : (isActiveWindow() ? QPalette::Active : QPalette::Inactive));
    const QColor gridColour = QColor::fromRgba(
        static_cast<QRgb>(style()->styleHint(QStyle::SH_Table_GridLineColor, &base, this)));
    const QModelIndex current = currentIndex();
    const bool focused = hasFocus();
    const QRect exposed = event->rect();

    const int top = GetTopRow();
    // There is no - 1 here, so the row cut off at the bottom is included: 205 pixels at 20 a row
    // give top + 10, eleven rows in all. A short list ends at its last row.
    const int last = static_cast<int>(
        std::min<qint64>(rows - 1, static_cast<qint64>(top) + viewport()->height() / rowHeight));
    const int rowsBottom = RowY(last) + rowHeight;
    int columnsRight = 0;
    for (int row = top; row <= last; ++row) {
        const int y = RowY(row);
        for (int column = 0; column < columns; ++column) {
            if (header->isSectionHidden(column)) {
                continue;
            }
            const QRect cell(header->sectionViewportPosition(column), y,
                             header->sectionSize(column), rowHeight);
            // Measured before the exposed test, so the horizontal lines reach the last column even
            // when only a part is repainted.
            columnsRight = std::max(columnsRight, cell.right() + 1);
            // Cells outside the repainted part are passed over before the model is asked for
            // anything.
            if (!cell.intersects(exposed)) {
                continue;
            }
            const QModelIndex index = model()->index(row, column, rootIndex());
            QStyleOptionViewItem option = base;
            option.rect = cell.adjusted(0, 0, -1, -1);  // the grid's lines outside
            if (selectionModel() != nullptr && selectionModel()->isSelected(index)) {
                option.state |= QStyle::State_Selected;
            }
            if (focused && index == current) {
                option.state |= QStyle::State_HasFocus;
            }
            // The delegate fetches the cell's text, colour and alignment from the model, which
            // makes them at this moment.
            itemDelegateForIndex(index)->paint(&painter, option, index);
        }
    }
    painter.setPen(gridColour);
    for (int row = top; row <= last; ++row) {
        // The line takes the bottom pixel that each cell left free: a row at y = 40, 20 high, has
        // its line at 59.
        const int y = RowY(row) + rowHeight - 1;
        painter.drawLine(0, y, columnsRight - 1, y);
    }
    for (int column = 0; column < columns; ++column) {
        if (!header->isSectionHidden(column)) {
            // In the same way, the column's line takes its last pixel on the right, and it stops
            // at the last row drawn, not at the bottom of the viewport.
            const int x = header->sectionViewportPosition(column) + header->sectionSize(column) - 1;
            painter.drawLine(x, RowY(top), x, rowsBottom - 1);
        }
    }
}
