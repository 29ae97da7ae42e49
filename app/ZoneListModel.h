// ZoneListModel: the zones of the displayed map as a table of rows made on
// demand, for the zone list (ZoneListDock) and the selection.
//
// One row per zone shown: its number, its cells, its colour (a swatch and
// red, green, blue), its bounding box and whether it touches the map's edge.
// Nothing is kept per row: a row is zone order[row] (or row + 1 while the
// list shows every zone in zone order, with no array at all), and its fields
// come from the zone's box (Tessel::ZoneBoxes, 12 bytes a zone, made in one
// pass over the labeller's runs the first time the list or a selection needs
// them), the labeller's areas and the map's cells. The list thus keeps at
// most 16 bytes a zone; a sort needs 4 more while it runs.
//
// The filter (at least N cells, zones touching the edge hidden) and the sort
// (any column, rising or falling; equal keys in zone order) rebuild the order
// in a few passes over the zones (Tessel::ZoneOrder). The box column sorts by
// the box's area in cells, the colour column by red, green, blue.
//
// The same fields as halvora-count's --stats: copied rows are its columns
// after "file", tab-separated, under a header; the saved list is its CSV for
// the one map, every zone in zone order, whatever the filter and the sort.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <cstdint>
#include <vector>

#include "output/ZoneStatisticsCsv.h"
#include "zones/ZoneBoxes.h"

namespace Orvo::Tessel {
class Map;
}

class ZoneListModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { ZoneColumn, CellsColumn, ColourColumn, BoxColumn, EdgeColumn, ColumnCount };

    explicit ZoneListModel(QObject* parent = nullptr);

    // The displayed map (not owned; labelled), or null: the list empties and
    // forgets the boxes. The filter and sort stay for the next map.
    void SetMap(const Orvo::Tessel::Map* map);
    const Orvo::Tessel::Map* GetMap() const { return map; }
    // Makes the boxes if they are not made yet and shows the rows; false
    // (with a box saying why) when there is no memory for them.
    bool Prepare();
    bool IsPrepared() const { return prepared; }
    const Orvo::Tessel::ZoneBoxes& GetBoxes() const { return boxes; }

    // Rows shown, and zones of the map.
    std::uint32_t GetShownCount() const;
    std::uint32_t GetZoneCount() const { return prepared ? boxes.GetZoneCount() : 0; }
    // The zone of a row, 0 for no row; the row of a zone, -1 when not shown.
    std::uint32_t ZoneAt(int row) const;
    int RowOf(std::uint32_t zone) const;

    // Shows only zones of at least minCells cells, and not those touching
    // the edge when hideEdge is set.
    void SetFilter(std::uint64_t minCells, bool hideEdge);
    std::uint64_t GetMinCells() const { return minCells; }
    bool IsEdgeHidden() const { return hideEdge; }
    int GetSortColumn() const { return sortColumn; }
    Qt::SortOrder GetSortOrder() const { return sortOrder; }

    // The record of zone 1..N, as --stats writes it (colour: on screen now).
    Orvo::Output::ZoneStatisticsRow Record(std::uint32_t zone) const;
    // The rows [first, last] of each range, in list order, under the header
    // of the columns, tab-separated.
    QString CopyText(const std::vector<std::pair<int, int>>& rowRanges) const;
    // Writes the CSV of --stats for the map read from inputFile to path:
    // every zone in zone order. A failure is shown in a box; answers whether
    // the file was written.
    bool SaveCsv(const QString& path, const QString& inputFile) const;

    // The zones' colours changed on screen.
    void ColoursChanged();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

signals:
    // The rows shown changed (a filter, a sort, a map).
    void RowsRebuilt();

private:
    // Makes order from the filter and the sort.
    void Rebuild();
    Orvo::Graphics::Color ColourOf(std::uint32_t zone) const;

    const Orvo::Tessel::Map* map = nullptr;
    Orvo::Tessel::ZoneBoxes boxes;
    bool prepared = false;
    // The zones shown, in list order; empty with allInZoneOrder.
    std::vector<std::uint32_t> order;
    bool allInZoneOrder = true;
    std::uint64_t minCells = 0;
    bool hideEdge = false;
    int sortColumn = ZoneColumn;
    Qt::SortOrder sortOrder = Qt::AscendingOrder;
};
