// ZoneListModel: the zones of the displayed map as a table of rows made on
// demand, for the zone list (ZoneListDock) and the selection.
//
// One row per zone shown: its number, its cells, its colour (a swatch and
// red, green, blue), its bounding box and whether it touches the map's edge.
// Nothing is kept per row: a row is zone order[row] (or row + 1 while the
// list shows every zone in zone order, with no array at all), and its fields
// come from the zone's box (Tessel::ZoneBoxes, 12 bytes a zone, made in one
// pass over the labeller's runs the first time the list or a selection needs
// them), the labeller's areas and the map's cells. The list thus keeps 16
// bytes a zone while sorted or filtered (12 in zone order); while a new
// order is made the old one stays shown and the sort's buffer takes 4 more:
// 24 at the peak.
//
// The filter (at least N cells, zones touching the edge hidden) and the sort
// (any column, rising or falling; equal keys in zone order) rebuild the order
// in a few passes over the zones (Tessel::ZoneOrder). The box column sorts by
// the box's area in cells, the colour column by red, green, blue (read from
// the cells with the order, on the worker for a large map).
//
// On a map of BackgroundZones zones or more the boxes and the order are
// made on a worker thread, so the window keeps answering: the list shows
// its previous rows (none at first) and IsBusy() holds until the result is
// in; requests made meanwhile are served when it is. Only the window's
// thread changes the model; the worker reads the map's labels, which stay
// as they are while the map is displayed, and writes only its own result.
//
// The same fields as halvora-count's --stats: copied rows are its columns
// after "file", tab-separated, under a header; the saved list is its CSV for
// the one map, every zone in zone order, whatever the filter and the sort.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <cstdint>
#include <exception>
#include <functional>
#include <thread>
#include <vector>

#include "output/ZoneStatisticsCsv.h"
#include "zones/ZoneBoxes.h"
#include "zones/ZoneOrder.h"

namespace Orvo::Tessel {
class Map;
}

class ZoneListModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { ZoneColumn, CellsColumn, ColourColumn, BoxColumn, EdgeColumn, ColumnCount };

    explicit ZoneListModel(QObject* parent = nullptr);
    ~ZoneListModel() override;

    // Maps of at least this many zones are prepared and sorted on a worker.
    static constexpr std::uint32_t DefaultBackgroundZones = 1u << 20;
    void SetBackgroundZones(std::uint32_t zones) { backgroundZones = zones; }

    // The displayed map (not owned; labelled), or null: the list empties and
    // forgets the boxes. The filter and sort stay for the next map.
    void SetMap(const Orvo::Tessel::Map* map);
    const Orvo::Tessel::Map* GetMap() const { return map; }
    // Makes the boxes if they are not made yet and shows the rows: at once,
    // or on the worker for a large map (the answer is then false until
    // they are in). False, with a box saying why, when there is no memory.
    bool Prepare();
    bool IsPrepared() const { return prepared; }
    // A preparation or a sort is at work on the worker.
    bool IsBusy() const { return worker.joinable(); }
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

    // While held, the map's cells are being recoloured by another thread:
    // the list reads no colour (the colour column shows none, and a sort
    // by colour reading them on the worker is dropped and waits). Released,
    // the list shows the new colours and sorts by them again if it did.
    void HoldColours(bool held);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

signals:
    // The rows shown changed (a filter, a sort, a map).
    void RowsRebuilt();
    // The boxes are made (the selection can be drawn).
    void Prepared();

private:
    // Makes order from the filter and the sort.
    void Rebuild();
    // Runs work at once, or on the worker for a large map; then, on the
    // window's thread, finish: done is false when work failed (its failure
    // has been shown in a box).
    void Run(std::function<void()> work, std::function<void(bool done)> finish);
    // Waits for the worker and forgets what it was doing.
    void StopWorker();
    Orvo::Graphics::Color ColourOf(std::uint32_t zone) const;

    const Orvo::Tessel::Map* map = nullptr;
    Orvo::Tessel::ZoneBoxes boxes;
    bool prepared = false;
    // The zones shown, in list order; empty with allInZoneOrder.
    Orvo::Tessel::ZoneOrder::Zones order;
    bool allInZoneOrder = true;
    std::uint64_t minCells = 0;
    bool hideEdge = false;
    int sortColumn = ZoneColumn;
    Qt::SortOrder sortOrder = Qt::AscendingOrder;

    std::uint32_t backgroundZones = DefaultBackgroundZones;
    std::thread worker;
    // Bumped when the map changes: a result of an older one is dropped.
    std::uint64_t generation = 0;
    bool rebuildWanted = false;  // asked for while the worker was busy
    bool colourJob = false;      // the worker reads the cells' colours
    bool coloursHeld = false;
    bool colourRebuildWanted = false;  // asked for while the colours were held
};
