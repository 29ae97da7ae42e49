// ZoneListModel: rows on demand from the zones' boxes (see ZoneListModel.h).
#include "app/ZoneListModel.h"

#include <QColor>
#include <algorithm>
#include <memory>
#include <string>

#include "app/PictureFiles.h"
#include "app/ViewerTexts.h"
#include "error/Exception.h"
#include "error/Handlers.h"
#include "map/Map.h"
#include "output/AtomicFile.h"
#include "zones/ZoneOrder.h"

namespace {

using Texts = ViewerTexts::ZoneListRows;
constexpr ViewerTexts::Translator<Texts> Tr;

// Rows are written to the file in blocks of about this many bytes.
constexpr std::size_t BlockBytes = std::size_t{1} << 20;

}  // namespace

// Qt owns the model through parent. It starts without a map, so it shows no rows until SetMap and
// then Prepare.
ZoneListModel::ZoneListModel(QObject* parent) : QAbstractTableModel(parent) {}

// A std::thread still joinable when it is destroyed ends the program, and the worker reads boxes
// through this, so it has to be joined before any member goes.
ZoneListModel::~ZoneListModel() {
    StopWorker();
}

// The worker is stopped first, since it reads the old map's labels and this model's boxes. The
// filter, the sort and coloursHeld stay as they are. The new map shows no rows until Prepare makes
// its boxes.
void ZoneListModel::SetMap(const Orvo::Tessel::Map* newMap) {
    StopWorker();
    beginResetModel();
    map = newMap;
    prepared = false;
    colourRebuildWanted = false;
    boxes.Clear();
    order = {};
    allInZoneOrder = true;
    endResetModel();
    emit RowsRebuilt();
}

// There is no way to cancel the work, so this blocks until the worker has run to its end. Bumping
// generation makes the completion that the worker has posted, and that the event loop may still
// deliver, recognise itself as stale and return.
void ZoneListModel::StopWorker() {
    ++generation;
    if (worker.joinable()) {
        worker.join();
    }
    rebuildWanted = false;
}

// Both functions share failure: work runs on either thread and stores what it throws there, and
// finish is called on the window's thread with the outcome. In the direct case finish has already
// run when Run returns.
void ZoneListModel::Run(std::function<void()> work, std::function<void(bool done)> finish) {
    auto failure = std::make_shared<std::exception_ptr>();
    // An exception leaving a thread's function would end the program, so it is caught here and
    // carried over to the window's thread.
    auto guarded = [work = std::move(work), failure] {
        try {
            work();
        } catch (...) {
            *failure = std::current_exception();
        }
    };
    // Rethrowing inside RunHandled reports the failure on the window's thread, where a box may be
    // shown. finish then receives false, or true when nothing was thrown.
    auto complete = [failure, finish = std::move(finish)] {
        finish(Orvo::Error::RunHandled(Tr.U(Texts::PrepareCaption), false, [&] {
            if (*failure) {
                std::rethrow_exception(*failure);
            }
            return true;
        }));
    };
    // With the default limit of 1u << 20, a map of 1,048,575 zones is handled at once and one of
    // 1,048,576 goes to the worker.
    if (map->GetZoneLabeller()->GetZoneCount() < backgroundZones) {
        guarded();
        complete();
        return;
    }
    // A copy, so that the completion can compare the generation it was started under with the
    // current one.
    const std::uint64_t started = generation;
    worker = std::thread(
        [this, guarded = std::move(guarded), complete = std::move(complete), started]() mutable {
            guarded();
            // The queued call runs in the event loop of the model's thread. Until then the worker
            // stays joinable even if its work is over, so IsBusy() holds until the result is taken
            // in.
            QMetaObject::invokeMethod(
                this,
                [this, complete = std::move(complete), started] {
                    // This test must come before the join: by now worker may be empty, or already
                    // a newer thread that belongs to another job.
                    if (started != generation) {
                        return;  // the map changed: StopWorker has collected the thread
                    }
                    // The thread has nothing left to do but return, so the wait is short. It must
                    // come before complete(): Prepare's finish calls Rebuild, which would
                    // otherwise find the model busy and only note the request.
                    worker.join();
                    complete();
                    // However many filter and sort changes came in meanwhile, one Rebuild serves
                    // them, because it reads the current settings.
                    if (rebuildWanted) {
                        rebuildWanted = false;
                        Rebuild();
                    }
                },
                Qt::QueuedConnection);
        });
}

// A second call while the worker is busy starts nothing and answers false. Callers who need the
// boxes then wait for the Prepared signal.
bool ZoneListModel::Prepare() {
    if (prepared) {
        return true;
    }
    if (map == nullptr || map->GetZoneLabeller() == nullptr || IsBusy()) {
        return false;
    }
    // The worker fills this separate object, and boxes is replaced only in finish, on the window's
    // thread. Shared ownership keeps the result alive for whichever of the two lambdas goes last.
    auto made = std::make_shared<Orvo::Tessel::ZoneBoxes>();
    // Making the boxes reads labels, not cell colours, so HoldColours need not stop this job.
    colourJob = false;
    Run([made, labels = map->GetZoneLabeller()] { made->Build(*labels); },
        [this, made](bool done) {
            // prepared stays false after a failure, so a later call tries again.
            if (!done) {
                return;
            }
            boxes = std::move(*made);
            // Set before the signal and Rebuild, because Rebuild returns at once while prepared is
            // false.
            prepared = true;
            emit Prepared();
            Rebuild();
        });
    // True here if Run did the work directly and finish has set it, false if the worker has just
    // been started or the work failed.
    return prepared;
}

// allInZoneOrder tells the two meanings of an empty order apart: every zone is shown, or the
// filter left none.
std::uint32_t ZoneListModel::GetShownCount() const {
    if (!prepared) {
        return 0;
    }
    return allInZoneOrder ? boxes.GetZoneCount() : static_cast<std::uint32_t>(order.size());
}

// Zones are numbered from 1 and rows from 0, so in zone order row 0 is zone 1. That leaves 0 free
// to mean no row.
std::uint32_t ZoneListModel::ZoneAt(int row) const {
    if (row < 0 || static_cast<std::uint32_t>(row) >= GetShownCount()) {
        return 0;
    }
    return allInZoneOrder ? static_cast<std::uint32_t>(row) + 1
                          : order[static_cast<std::size_t>(row)];
}

// In zone order the answer is immediate: zone 7 is row 6. Otherwise order is searched from the
// start, which takes time in proportion to the rows shown.
int ZoneListModel::RowOf(std::uint32_t zone) const {
    if (!prepared || zone == 0 || zone > boxes.GetZoneCount()) {
        return -1;
    }
    if (allInZoneOrder) {
        return static_cast<int>(zone - 1);
    }
    const auto found = std::find(order.begin(), order.end(), zone);
    return found == order.end() ? -1 : static_cast<int>(found - order.begin());
}

// An unchanged filter returns early, which spares the views a reset. A change made before the
// boxes exist is only stored, and the Rebuild after Prepare applies it.
void ZoneListModel::SetFilter(std::uint64_t newMinCells, bool newHideEdge) {
    if (newMinCells == minCells && newHideEdge == hideEdge) {
        return;
    }
    minCells = newMinCells;
    hideEdge = newHideEdge;
    Rebuild();
}

// The view calls this whenever its header's sort indicator changes. Columns outside the table are
// ignored, and so is a sort already in force.
void ZoneListModel::sort(int column, Qt::SortOrder newOrder) {
    if (column < 0 || column >= ColumnCount) {
        return;
    }
    if (column == sortColumn && newOrder == sortOrder) {
        return;
    }
    sortColumn = column;
    sortOrder = newOrder;
    Rebuild();
}

void ZoneListModel::Rebuild() {
    if (!prepared) {
        return;
    }
    // The running job works with the settings it captured, so its result is still shown first. The
    // completion in Run then starts this request.
    if (IsBusy()) {
        rebuildWanted = true;
        return;
    }
    const bool filtered = minCells > 0 || hideEdge;
    const bool descending = sortOrder == Qt::DescendingOrder;
    // This case needs neither an array nor a worker, and it comes before the colour check because
    // it reads no cells.
    if (!filtered && sortColumn == ZoneColumn && !descending) {
        beginResetModel();
        order = {};
        allInZoneOrder = true;
        endResetModel();
        emit RowsRebuilt();
        return;
    }
    // The cells are changing, so the previous order stays on screen and HoldColours(false) makes
    // the new one.
    if (sortColumn == ColourColumn && coloursHeld) {
        colourRebuildWanted = true;
        return;
    }
    auto made = std::make_shared<Orvo::Tessel::ZoneOrder::Zones>();
    // Lets HoldColours tell a job that reads the cells from one it can leave running.
    colourJob = sortColumn == ColourColumn;
    // The settings are captured by value, because the user can change them while the worker runs.
    // boxes is read through this: it is replaced only by SetMap, after the worker is joined, and
    // by Prepare's finish, which cannot run beside a sort.
    Run(
        [this, made, shown = map, labels = map->GetZoneLabeller(), least = minCells,
         edgeHidden = hideEdge, column = sortColumn, descending] {
            using Orvo::Tessel::ZoneOrder::SortByKey;
            // The cells' colours are read here, with the order: HoldColours
            // keeps them from changing meanwhile.
            std::vector<Orvo::Graphics::Color> colours;
            if (column == ColourColumn && !shown->GetZoneColours(colours)) {
                // No labels (never for a prepared map): zone order.
                colours.assign(boxes.GetZoneCount(), Orvo::Graphics::Color{});
            }
            *made = Orvo::Tessel::ZoneOrder::Filter(boxes.GetZoneCount(), [&](std::uint32_t zone) {
                // A zone of exactly least cells is kept, and least 0 lets every zone through,
                // leaving the edge test alone to decide.
                return labels->GetZoneArea(zone) >= least &&
                       !(edgeHidden && boxes.TouchesEdge(zone));
            });
            Orvo::Tessel::ZoneOrder::Zones& zones = *made;
            switch (column) {
                case ZoneColumn:
                    // The filter yields zones by rising number, so the rising order is ready as it
                    // stands and the falling one is a plain reversal.
                    if (descending) {
                        std::reverse(zones.begin(), zones.end());
                    }
                    break;
                case CellsColumn:
                    SortByKey(
                        zones, [&](std::uint32_t zone) { return labels->GetZoneArea(zone); },
                        descending);
                    break;
                case ColourColumn:
                    SortByKey(
                        zones,
                        [&](std::uint32_t zone) -> std::uint64_t {
                            const Orvo::Graphics::Color c = colours[zone - 1];
                            // Red takes the highest bits, so it decides first, then green, then
                            // blue: red 1, green 2, blue 3 gives 65536 + 512 + 3 = 66051.
                            return (std::uint64_t{c.red} << 16) | (std::uint64_t{c.green} << 8) |
                                   c.blue;
                        },
                        descending);
                    break;
                case BoxColumn:
                    SortByKey(
                        zones,
                        [&](std::uint32_t zone) -> std::uint64_t {
                            // Both ends belong to the box, hence the + 1: columns 3 to 5 and rows
                            // 10 to 11 give 3 * 2 = 6. The sides are widened to 64 bits before
                            // they are multiplied, so a large box cannot overflow.
                            const auto w = static_cast<std::uint64_t>(boxes.GetMaxX(zone) -
                                                                      boxes.GetMinX(zone) + 1);
                            const auto h = static_cast<std::uint64_t>(boxes.GetMaxY(zone) -
                                                                      boxes.GetMinY(zone) + 1);
                            return w * h;
                        },
                        descending);
                    break;
                default:
                    // The edge column has only the keys 0 and 1, so rising puts the zones that do
                    // not touch the edge first.
                    SortByKey(
                        zones,
                        [&](std::uint32_t zone) -> std::uint64_t {
                            return boxes.TouchesEdge(zone) ? 1 : 0;
                        },
                        descending);
                    break;
            }
        },
        [this, made](bool done) {
            // Up to here the views show the old order. The swap lies wholly between begin and end,
            // so they cannot read a half-changed list.
            beginResetModel();
            if (done) {
                order = std::move(*made);
                allInZoneOrder = false;
            } else {
                // No memory for the order: every zone, in zone order.
                order = {};
                allInZoneOrder = true;
            }
            endResetModel();
            // A reset makes Qt's views drop their selection and current row. A listener can set
            // them again from here.
            emit RowsRebuilt();
        });
}

// The colour of the zone's first cell, on the top row of its box, stands for the whole zone. It
// needs a prepared model. If no such cell is found the answer is a default colour.
Orvo::Graphics::Color ZoneListModel::ColourOf(std::uint32_t zone) const {
    const std::int32_t x = boxes.FindFirstX(*map->GetZoneLabeller(), zone);
    if (x < 0) {
        return {};
    }
    std::int32_t width = 0;
    std::int32_t height = 0;
    map->GetSize(width, height);
    // Cells lie row after row: in a map 100 wide, column 7 of row 3 is cell 3 * 100 + 7 = 307. The
    // factors are widened first, so the product does not overflow a 32-bit int.
    return map
        ->GetCells()[static_cast<std::size_t>(boxes.GetMinY(zone)) *
                         static_cast<std::size_t>(width) +
                     static_cast<std::size_t>(x)]
        .color;
}

// A zone out of range, or a model not yet prepared, gives a default row instead of reading the
// boxes.
Orvo::Output::ZoneStatisticsRow ZoneListModel::Record(std::uint32_t zone) const {
    Orvo::Output::ZoneStatisticsRow row;
    if (!prepared || zone == 0 || zone > boxes.GetZoneCount()) {
        return row;
    }
    row.zone = static_cast<std::int32_t>(zone);
    row.firstX = boxes.FindFirstX(*map->GetZoneLabeller(), zone);
    row.firstY = boxes.GetMinY(zone);
    row.area = map->GetZoneArea(zone);
    row.minX = boxes.GetMinX(zone);
    row.minY = row.firstY;
    row.maxX = boxes.GetMaxX(zone);
    row.maxY = boxes.GetMaxY(zone);
    row.color = ColourOf(zone);
    return row;
}

// Both ends of a range are included, so {2, 4} copies three rows. A row that is no longer shown
// gives zone 0 and is left out.
QString ZoneListModel::CopyText(const std::vector<std::pair<int, int>>& rowRanges) const {
    std::string text = Orvo::Output::ZoneStatisticsCsv::ZoneColumns('\t') + "\n";
    for (const auto& [first, last] : rowRanges) {
        for (int row = first; row <= last; ++row) {
            const std::uint32_t zone = ZoneAt(row);
            if (zone != 0) {
                Orvo::Output::ZoneStatisticsCsv::AppendZone(text, Record(zone), '\t');
            }
        }
    }
    return QString::fromStdString(text);
}

// Whatever is thrown inside is reported by RunHandled under the save caption, and the answer is
// then false.
bool ZoneListModel::SaveCsv(const QString& path, const QString& inputFile) const {
    return Orvo::Error::RunHandled(Tr.U(Texts::SaveCaption), false, [&] {
        const std::u16string shownPath = path.toStdU16String();
        // Saving over the map's own file would destroy the input, so this is refused before
        // anything is opened.
        if (IsSameFile(path, inputFile)) {
            throw Orvo::Error::Exception(Tr.U(Texts::IsInput) + shownPath,
                                         std::u16string(Tr.U(Texts::SaveCaption)));
        }
        if (!prepared) {
            return false;
        }
        const Orvo::Tessel::ZoneLabeller& labels = *map->GetZoneLabeller();
        std::vector<std::int32_t> firstColumns;
        // Gets the first columns of all zones together, where Record searches for one zone at a
        // time.
        Orvo::Tessel::ZoneBoxes::FirstColumns(labels, firstColumns);
        std::int32_t width = 0;
        std::int32_t height = 0;
        map->GetSize(width, height);
        Orvo::Output::AtomicFile file(path.toStdString());
        std::string text = Orvo::Output::ZoneStatisticsCsv::Header() + "\n";
        // Every line starts with the same file field, so it is quoted once.
        const std::string name =
            Orvo::Output::ZoneStatisticsCsv::QuotedField(inputFile.toStdString()) + ",";
        bool written = file.Open();
        // A failed open or write clears written, which ends the loop at the next test.
        for (std::uint32_t zone = 1; written && zone <= boxes.GetZoneCount(); ++zone) {
            Orvo::Output::ZoneStatisticsRow row;
            row.zone = static_cast<std::int32_t>(zone);
            row.firstX = firstColumns[zone - 1];
            row.firstY = boxes.GetMinY(zone);
            row.area = labels.GetZoneArea(zone);
            row.minX = boxes.GetMinX(zone);
            row.minY = row.firstY;
            row.maxX = boxes.GetMaxX(zone);
            row.maxY = boxes.GetMaxY(zone);
            row.color = map->GetCells()[static_cast<std::size_t>(row.firstY) *
                                            static_cast<std::size_t>(width) +
                                        static_cast<std::size_t>(row.firstX)]
                            .color;
            text += name;
            Orvo::Output::ZoneStatisticsCsv::AppendZone(text, row, ',');
            // The test follows a whole row, so a block may pass the limit by part of a row, but a
            // row is not split between blocks.
            if (text.size() >= BlockBytes) {
                written = file.Write(text.data(), text.size());
                text.clear();
            }
        }
        // Writes what is left below a full block. Commit is reached only if every write before it
        // succeeded.
        written = written && file.Write(text.data(), text.size()) && file.Commit();
        if (!written) {
            throw Orvo::Error::Exception(
                Tr.U(Texts::CannotWrite) + shownPath + u"\n" +
                    QString::fromStdString(file.GetFailure().Reason()).toStdU16String(),
                std::u16string(Tr.U(Texts::SaveCaption)));
        }
        return true;
    });
}

// Called with true before another thread recolours the cells and with false once it has finished.
// When the call with true returns, no job of this model is reading them.
void ZoneListModel::HoldColours(bool held) {
    if (held) {
        coloursHeld = true;
        // colourJob keeps its value after a job ends, so it counts only while the worker is busy.
        if (IsBusy() && colourJob) {
            // Waits for the worker to leave the cells; its order is dropped.
            StopWorker();
            colourRebuildWanted = true;
        }
    } else {
        coloursHeld = false;
        // A list sorted by colour is rebuilt even if nobody asked meanwhile, since its order came
        // from the old colours. If the model is not prepared, Prepare will call Rebuild later.
        const bool rebuild = colourRebuildWanted || sortColumn == ColourColumn;
        colourRebuildWanted = false;
        if (prepared && rebuild) {
            Rebuild();
        }
    }
    // Makes the views read the colour column again, to blank it or to show the new colours. An
    // empty list has no last row to name, hence the count test.
    if (prepared && GetShownCount() > 0) {
        emit dataChanged(index(0, ColourColumn), index(rowCount() - 1, ColourColumn));
    }
}

// A valid parent is a cell of the table, and cells have no children, so Qt expects 0 for it.
int ZoneListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(GetShownCount());
}

int ZoneListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

// Called for every cell drawn, so each field is worked out on the spot from the zone number. An
// invalid index has row -1, for which ZoneAt already gives 0.
QVariant ZoneListModel::data(const QModelIndex& index, int role) const {
    const std::uint32_t zone = ZoneAt(index.row());
    if (!index.isValid() || zone == 0) {
        return {};
    }
    const int column = index.column();
    if (role == Qt::TextAlignmentRole) {
        return column == ZoneColumn || column == CellsColumn
                   ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter))
                   : QVariant(int(Qt::AlignLeft | Qt::AlignVCenter));
    }
    // Stands ahead of both the swatch and the text, as each would read the map's cells.
    if (column == ColourColumn && coloursHeld) {
        return {};
    }
    // Qt's standard delegate paints a QColor given as decoration as a small filled square.
    if (role == Qt::DecorationRole && column == ColourColumn) {
        const Orvo::Graphics::Color c = ColourOf(zone);
        return QColor(c.red, c.green, c.blue);
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    switch (column) {
        case ZoneColumn:
            return QString::number(zone);
        case CellsColumn:
            return QString::number(map->GetZoneArea(zone));
        case ColourColumn: {
            const Orvo::Graphics::Color c = ColourOf(zone);
            return Texts::ColourText.arg(c.red).arg(c.green).arg(c.blue);
        }
        case BoxColumn:
            return Texts::BoxText.arg(boxes.GetMinX(zone))
                .arg(boxes.GetMinY(zone))
                .arg(boxes.GetMaxX(zone))
                .arg(boxes.GetMaxY(zone));
        default:
            return boxes.TouchesEdge(zone) ? Tr(Texts::Yes) : QString();
    }
}

QVariant ZoneListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    switch (section) {
        case ZoneColumn:
            return Tr(Texts::Zone);
        case CellsColumn:
            return Tr(Texts::Cells);
        case ColourColumn:
            return Tr(Texts::Colour);
        case BoxColumn:
            return Tr(Texts::Box);
        case EdgeColumn:
            return Tr(Texts::Edge);
        default:
            return {};
    }
}
