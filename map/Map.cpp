// Orvo::Tessel::Map: construction from an image, the checked per-cell
// operations, the zone search and fill, and the painting of all zones from one
// labelling pass. The rendering into the view is in MapRendering.cpp.
//
// The per-cell operations of the interface check their coordinates and show
// their failures (error/Handlers.h). The map's own whole-grid loops (building
// the cells, the fill's walk, the search for the next seed, the labelling and
// painting of the zones) use the cell array and the images'
// pixel buffers directly: they only ever touch positions inside the grid,
// where the checked operations would give the same answers.
#include "map/Map.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "error/Exception.h"
#include "error/Handlers.h"
#include "error/WorkProgress.h"
#include "map/MapRendering.h"
#include "map/MapTexts.h"
#include "map/Rect.h"
#include "memory/LargeBuffer.h"

namespace Orvo::Tessel {

namespace {

using Error::RunHandled;
using Error::RunHandledAction;

[[noreturn]] void Throw(std::u16string_view message, std::u16string_view caption) {
    throw Error::Exception(std::u16string(message), std::u16string(caption));
}

// The number of cells of a width x height grid; a grid without cells (or a
// negative side) is an allocation failure.
std::size_t CellsOf(std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0) {
        throw std::bad_alloc();
    }
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (count > std::numeric_limits<std::size_t>::max() / (sizeof(MapCell) + 1)) {
        throw std::bad_alloc();
    }
    return count;
}

// Reports the grid's memory as it is made ready (cells, then states), and
// stops there when the work is cancelled.
void ReportPrepared(std::size_t ready, std::size_t total) {
    Error::ReportWork(Error::WorkStage::Preparing, ready, total);
    Error::ThrowIfWorkCancelled();
}

// The bytes of a grid of count cells: the cells and one state byte each.
std::size_t GridBytes(std::size_t count) {
    return count * (sizeof(MapCell) + 1);
}

MapCell* AllocateCells(std::size_t count) {
    return static_cast<MapCell*>(Memory::LargeBuffer::Allocate(
        count * sizeof(MapCell),
        [count](std::size_t ready, std::size_t) { ReportPrepared(ready, GridBytes(count)); }));
}

void ReleaseCells(MapCell* cells, std::size_t count) {
    Memory::LargeBuffer::Free(cells, count * sizeof(MapCell));
}

constexpr std::uint8_t BorderFlag = ZoneFill::BorderFlag;
constexpr std::uint8_t FilledFlag = ZoneFill::FilledFlag;

// A zeroed cell array and its zeroed state bytes, both or neither.
void AllocateGrid(std::size_t count, MapCell*& cells, std::uint8_t*& states) {
    MapCell* newCells = AllocateCells(count);
    try {
        states = static_cast<std::uint8_t*>(
            Memory::LargeBuffer::Allocate(count, [count](std::size_t ready, std::size_t) {
                ReportPrepared(count * sizeof(MapCell) + ready, GridBytes(count));
            }));
    } catch (...) {
        ReleaseCells(newCells, count);
        throw;
    }
    cells = newCells;
}

void ReleaseGrid(std::size_t count, MapCell* cells, std::uint8_t* states) {
    ReleaseCells(cells, count);
    Memory::LargeBuffer::Free(states, count);
}

// Rows between two progress reports and cancellation checks.
constexpr std::int32_t RowsPerReport = 64;
// Zones given a colour between two progress reports.
constexpr std::uint32_t ZonesPerReport = 1 << 16;

// True when one of the eight bytes of v is zero.
bool HasZeroByte(std::uint64_t v) {
    return ((v - 0x0101010101010101ull) & ~v & 0x8080808080808080ull) != 0;
}

// Cells are written whole. On a little-endian machine with the usual layout
// a cell is put together in two 64-bit words and stored at once, instead of
// field by field (eight stores per cell kept the construction waiting on its
// stores):
//
//   bytes 0-3 x, 4-7 y, 8 border, 9 filled, 10-13 red, green, blue, alpha,
//   14-15 padding (0)
//
// A grid far larger than the caches is written with streaming stores, which
// do not first read the memory they overwrite: the construction and the
// painting of the zones each write every cell they touch whole, so reading
// it first would only double the traffic.
constexpr bool PackedCells = std::endian::native == std::endian::little && sizeof(MapCell) == 16 &&
                             offsetof(MapCell, x) == 0 && offsetof(MapCell, y) == 4 &&
                             offsetof(MapCell, border) == 8 && offsetof(MapCell, filled) == 9 &&
                             offsetof(MapCell, color) == 10;
constexpr std::size_t StreamingBytes = std::size_t{32} << 20;

class CellWriter {
public:
    CellWriter(MapCell* cells, std::size_t count)
        : stream(count * sizeof(MapCell) >= StreamingBytes &&
                 reinterpret_cast<std::uintptr_t>(cells) % 16 == 0) {}
    ~CellWriter() {
#ifdef __SSE2__
        if (stream) {
            _mm_sfence();
        }
#endif
    }
    CellWriter(const CellWriter&) = delete;
    CellWriter& operator=(const CellWriter&) = delete;

    // The word of a cell's position, and that of its flags and colour.
    static std::uint64_t Position(std::int32_t x, std::int32_t y) {
        return std::uint64_t{static_cast<std::uint32_t>(y)} << 32 | static_cast<std::uint32_t>(x);
    }
    static std::uint64_t Rest(bool border, bool filled, Graphics::Color color) {
        return std::uint64_t{border} | std::uint64_t{filled} << 8 | std::uint64_t{color.red} << 16 |
               std::uint64_t{color.green} << 24 | std::uint64_t{color.blue} << 32 |
               std::uint64_t{color.alpha} << 40;
    }

    void Write(MapCell* cell, std::int32_t x, std::int32_t y, bool border, bool filled,
               Graphics::Color color) const {
        if constexpr (PackedCells) {
            Store(cell, Position(x, y), Rest(border, filled, color));
        } else {
            *cell = MapCell{x, y, border, filled, color};
        }
    }

private:
    void Store(MapCell* cell, std::uint64_t position, std::uint64_t rest) const {
#ifdef __SSE2__
        if (stream) {
            _mm_stream_si128(
                reinterpret_cast<__m128i*>(cell),
                _mm_set_epi64x(static_cast<long long>(rest), static_cast<long long>(position)));
            return;
        }
#endif
        const std::uint64_t words[2] = {position, rest};
        std::memcpy(static_cast<void*>(cell), words, sizeof words);
    }

    bool stream;
};

// The cells and state bytes of one row from its pixels (blue, green, red,
// alpha each): the cell of column x gets x, y, whether the rule takes it as a
// border and the pixel's colour, unfilled.
void BuildRow(const CellWriter& writer, const std::uint8_t* pixel, std::int32_t y,
              std::int32_t width, BorderRule rule, MapCell* cell, std::uint8_t* state) {
    for (std::int32_t x = 0; x < width; ++x, pixel += Graphics::StoredPixelBytes) {
        const bool border = rule.IsBorder(pixel);
        writer.Write(cell + x, x, y, border, false, Graphics::ReadStoredPixel(pixel));
        state[x] = border ? BorderFlag : 0;
    }
}

}  // namespace

Map::Map(Graphics::Image* sourceImage, Kelsa::DrawingSurface* targetView, BorderRule borderRule)
    : image(sourceImage), view(targetView) {
    if (image == nullptr) {
        throw std::invalid_argument("Map: no source image");
    }
    width = image->GetWidth();
    height = image->GetHeight();
    const std::size_t count = CellsOf(width, height);
    // A picture with a size but no pixels has nothing to read: every
    // GetPixel would fail with a box of its own. It is refused like one
    // without any size.
    const std::uint8_t* pixel = image->GetBits();
    if (pixel == nullptr) {
        throw std::bad_alloc();
    }
    AllocateGrid(count, cells, states);
    // The destructor does not run for a constructor that throws (a
    // cancelled build): the grid is released here.
    try {
        // Rows from the top, each from the left: the cells' storage order,
        // which is also the order of the image's pixels. Each pixel is read
        // as GetPixel reads it: stored blue, green, red, alpha.
        const CellWriter writer(cells, count);
        MapCell* cell = cells;
        std::uint8_t* state = states;
        for (std::int32_t y = 0; y < height; ++y) {
            if (y % RowsPerReport == 0) {
                Error::ReportWork(Error::WorkStage::Building, static_cast<std::uint64_t>(y),
                                  static_cast<std::uint64_t>(height));
                Error::ThrowIfWorkCancelled();
            }
            BuildRow(writer, pixel, y, width, borderRule, cell, state);
            pixel += static_cast<std::size_t>(width) * Graphics::StoredPixelBytes;
            cell += width;
            state += width;
        }
    } catch (...) {
        ReleaseGrid(count, cells, states);
        cells = nullptr;
        states = nullptr;
        throw;
    }
    Error::ReportWork(Error::WorkStage::Building, static_cast<std::uint64_t>(height),
                      static_cast<std::uint64_t>(height));
}

Map::~Map() {
    image = nullptr;
    view = nullptr;
    delete processedImage;
    processedImage = nullptr;
    ReleaseGrid(CellCount(), cells, states);
    cells = nullptr;
    states = nullptr;
}

std::size_t Map::CellCount() const {
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

void Map::Resize(std::int32_t newWidth, std::int32_t newHeight) {
    RunHandledAction(Texts::CaptionEdit, [&] {
        if (newWidth <= 0 || newHeight <= 0) {
            Throw(Texts::BadSize, Texts::CaptionEdit);
        }
        MapCell* resized = nullptr;
        std::uint8_t* resizedStates = nullptr;
        AllocateGrid(CellsOf(newWidth, newHeight), resized, resizedStates);
        MapCell* cell = resized;
        std::uint8_t* state = resizedStates;
        for (std::int32_t y = 0; y < newHeight; ++y) {
            for (std::int32_t x = 0; x < newWidth; ++x, ++cell, ++state) {
                cell->x = x;
                cell->y = y;
                if (x < width && y < height) {
                    cell->border = cells[static_cast<std::size_t>(y) * width + x].border;
                    *state = cell->border ? BorderFlag : 0;
                }
            }
        }
        ReleaseGrid(CellCount(), cells, states);
        cells = resized;
        states = resizedStates;
        width = newWidth;
        height = newHeight;
        searchFrom = 0;
        anyFilled = false;
        DropZoneLabels();
    });
}

void Map::GetSize(std::int32_t& outWidth, std::int32_t& outHeight) const {
    outWidth = width;
    outHeight = height;
}

void Map::SetBorder(std::int32_t x, std::int32_t y) {
    RunHandledAction(Texts::CaptionEdit, [&] {
        if (!IsInside(x, y)) {
            Throw(Texts::BadCoordinates, Texts::CaptionEdit);
        }
        const std::size_t index = static_cast<std::size_t>(y) * width + x;
        cells[index].border = true;
        states[index] |= BorderFlag;
        DropZoneLabels();
    });
}

void Map::ClearBorder(std::int32_t x, std::int32_t y) {
    RunHandledAction(Texts::CaptionEdit, [&] {
        if (!IsInside(x, y)) {
            Throw(Texts::BadCoordinates, Texts::CaptionEdit);
        }
        const std::size_t index = static_cast<std::size_t>(y) * width + x;
        cells[index].border = false;
        states[index] &= static_cast<std::uint8_t>(~BorderFlag);
        searchFrom = std::min(searchFrom, index);
        DropZoneLabels();
    });
}

bool Map::IsBorder(std::int32_t x, std::int32_t y) const {
    return RunHandled(Texts::CaptionAccess, false, [&] {
        return IsInside(x, y) && cells[static_cast<std::size_t>(y) * width + x].border;
    });
}

bool Map::IsInside(std::int32_t x, std::int32_t y) const {
    return x >= 0 && x < width && y >= 0 && y < height;
}

bool Map::IsFilled(std::int32_t x, std::int32_t y) const {
    return RunHandled(Texts::CaptionAccess, false, [&] {
        return IsInside(x, y) && cells[static_cast<std::size_t>(y) * width + x].filled;
    });
}

bool Map::SetFilled(std::int32_t x, std::int32_t y) {
    return RunHandled(Texts::CaptionEdit, false, [&] {
        if (!IsInside(x, y)) {
            Throw(Texts::BadCoordinates, Texts::CaptionEdit);
        }
        const std::size_t index = static_cast<std::size_t>(y) * width + x;
        cells[index].filled = true;
        states[index] |= FilledFlag;
        anyFilled = true;
        return true;
    });
}

bool Map::SetColor(std::int32_t x, std::int32_t y, const Graphics::Color& color) {
    return RunHandled(Texts::CaptionEdit, false, [&] {
        if (!IsInside(x, y)) {
            Throw(Texts::BadCoordinates, Texts::CaptionEdit);
        }
        cells[static_cast<std::size_t>(y) * width + x].color = color;
        return true;
    });
}

// The two cells' 3 x 3 neighbourhoods overlap in a rectangle whose corners,
// apart from the two cells themselves, are the cells that touch both along
// an edge. For diagonal neighbours these are (x1, y2) and (x2, y1):
//
//     (x1,y1) (x2,y1)
//     (x1,y2) (x2,y2)
//
// The step is closed when both are border cells.
bool Map::IsDiagonalBlocked(std::int32_t x1, std::int32_t y1, std::int32_t x2,
                            std::int32_t y2) const {
    return RunHandled(Texts::CaptionAccess, false, [&] {
        if (x1 == x2 || y1 == y2) {
            return false;
        }
        const Rect first{std::int64_t{x1} - 1, std::int64_t{y1} - 1, std::int64_t{x1} + 1,
                         std::int64_t{y1} + 1};
        const Rect second{std::int64_t{x2} - 1, std::int64_t{y2} - 1, std::int64_t{x2} + 1,
                          std::int64_t{y2} + 1};
        Rect common;
        if (!Rect::Intersect(common, first, second)) {
            return false;
        }
        const std::int64_t corners[4][2] = {{common.left, common.top},
                                            {common.right, common.top},
                                            {common.left, common.bottom},
                                            {common.right, common.bottom}};
        int borders = 0;
        for (const auto& corner : corners) {
            const bool isFirst = corner[0] == x1 && corner[1] == y1;
            const bool isSecond = corner[0] == x2 && corner[1] == y2;
            // Corners lie between the two cells, so they fit in 32 bits.
            if (!isFirst && !isSecond &&
                IsBorder(static_cast<std::int32_t>(corner[0]),
                         static_cast<std::int32_t>(corner[1]))) {
                ++borders;
            }
        }
        return borders == 2;
    });
}

bool Map::FillZone(std::int32_t seedX, std::int32_t seedY, Graphics::Color color) {
    const bool done = RunHandled(Texts::CaptionEdit, false, [&] {
        if (!IsInside(seedX, seedY)) {
            Throw(Texts::BadCoordinates, Texts::CaptionAccess);
        }
        const std::size_t seed = static_cast<std::size_t>(seedY) * width + seedX;
        if (states[seed] == 0) {
            anyFilled = true;
        }
        zoneFill.Run(cells, states, width, height, seed, color, [](std::size_t) {});
        return true;
    });
    if (!done) {
        zoneFill.Release();
    }
    return done;
}

bool Map::FindUnfilledCell(std::int32_t& x, std::int32_t& y) {
    const std::size_t count = CellCount();
    std::size_t i = searchFrom;
    // Eight state bytes at a time while none of them is zero (open).
    for (std::uint64_t eight = 0; i + 8 <= count; i += 8) {
        std::memcpy(&eight, states + i, 8);
        if (HasZeroByte(eight)) {
            break;
        }
    }
    for (; i < count; ++i) {
        if (states[i] == 0) {
            searchFrom = i;
            x = cells[i].x;
            y = cells[i].y;
            return true;
        }
    }
    // Counting is over: nothing is left to fill.
    searchFrom = count;
    zoneFill.Release();
    return false;
}

bool Map::GetZoneCount(std::int32_t& count) const {
    count = zoneCount;
    return true;
}

bool Map::SetZoneCount(std::int32_t count) {
    return RunHandled(Texts::CaptionEdit, false, [&] {
        if (count < 0) {
            Throw(Texts::BadZoneCount, Texts::CaptionEdit);
        }
        zoneCount = count;
        return true;
    });
}

std::int32_t Map::PaintZones(Kelsa::ZoneColorSource& colors) {
    if (anyFilled) {
        throw std::logic_error("Map::PaintZones: the map has filled cells");
    }
    labelled = false;
    const std::uint32_t zones = labeller.LabelStates(states, width, height);
    if (zones > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
        throw std::overflow_error("Map::PaintZones: more zones than a count can hold");
    }
    // Zone k's colour at index k: drawn in zone order, as the loop draws them.
    std::vector<Graphics::Color> zoneColors(std::size_t{zones} + 1);
    // Progress: the colours are the first half, the cells the second.
    const auto rows = static_cast<std::uint64_t>(height);
    for (std::uint32_t zone = 1; zone <= zones; ++zone) {
        if (zone % ZonesPerReport == 0) {
            Error::ReportWork(Error::WorkStage::Painting, rows * zone / zones, 2 * rows);
        }
        zoneColors[zone] = colors.NextColor();
    }
    anyFilled = zones != 0;
    // Every cell of a run is written whole (position, not border, filled,
    // the zone's colour), so its old contents are never read.
    const CellWriter writer(cells, CellCount());
    for (std::int32_t y = 0; y < height; ++y) {
        if (y % RowsPerReport == 0) {
            Error::ReportWork(Error::WorkStage::Painting, rows + static_cast<std::uint64_t>(y),
                              2 * rows);
            Error::ThrowIfWorkCancelled();
        }
        MapCell* const rowCells = cells + static_cast<std::size_t>(y) * width;
        std::uint8_t* const rowStates = states + static_cast<std::size_t>(y) * width;
        for (const auto run : labeller.Runs(y)) {
            const Graphics::Color color = zoneColors[run.zone];
            for (std::uint32_t x = run.start; x < run.end; ++x) {
                writer.Write(rowCells + x, static_cast<std::int32_t>(x), y, false, true, color);
                // Open cells have the state 0.
                rowStates[x] = FilledFlag;
            }
        }
    }
    // No unfilled cell is left for the search or the fill.
    searchFrom = CellCount();
    zoneFill.Release();
    labelled = true;
    return static_cast<std::int32_t>(zones);
}

std::uint32_t Map::GetZoneAt(std::int32_t x, std::int32_t y) const {
    return labelled ? labeller.GetZoneAt(x, y) : 0;
}

std::uint64_t Map::GetZoneArea(std::uint32_t zone) const {
    return labelled ? labeller.GetZoneArea(zone) : 0;
}

bool Map::WriteZoneLabels(std::uint32_t* labels) const {
    if (!labelled) {
        return false;
    }
    labeller.WriteLabels(labels, static_cast<std::size_t>(width));
    return true;
}

bool Map::GetZoneColours(std::vector<Graphics::Color>& colours) const {
    if (!labelled) {
        return false;
    }
    // A zone's first run in row-major order holds its first cell.
    colours.assign(labeller.GetZoneCount(), Graphics::Color{});
    std::vector<bool> seen(colours.size(), false);
    for (std::int32_t y = 0; y < height; ++y) {
        for (const auto run : labeller.Runs(y)) {
            if (!seen[run.zone - 1]) {
                seen[run.zone - 1] = true;
                colours[run.zone - 1] =
                    cells[static_cast<std::size_t>(y) * width + run.start].color;
            }
        }
    }
    return true;
}

bool Map::RepaintZones(std::span<const Graphics::Color> colours) {
    if (!labelled || colours.size() < labeller.GetZoneCount()) {
        return false;
    }
    for (std::int32_t y = 0; y < height; ++y) {
        // Reported, never cancelled: cells half repainted match no colouring.
        if (y % RowsPerReport == 0) {
            Error::ReportWork(Error::WorkStage::Painting, static_cast<std::uint64_t>(y),
                              static_cast<std::uint64_t>(height));
        }
        MapCell* const rowCells = cells + static_cast<std::size_t>(y) * width;
        for (const auto run : labeller.Runs(y)) {
            const Graphics::Color colour = colours[run.zone - 1];
            for (std::uint32_t x = run.start; x < run.end; ++x) {
                rowCells[x].color = colour;
            }
        }
    }
    return true;
}

void Map::DropZoneLabels() {
    labelled = false;
    labeller.Clear();
}

void Map::Render() {
    rendered = false;
    RunHandledAction(Texts::CaptionDisplay, [&] {
        RenderCells(cells, width, height, view, processedImage);
        if (view != nullptr) {
            view->Update();
            rendered = true;
        }
    });
}

}  // namespace Orvo::Tessel
