// Orvo::Tessel::Map: the grid of cells built from a picture, its zone fill,
// the painting of all its zones at once; Render draws it into the view
// through MapRendering.h.
//
// One cell per pixel, in one contiguous row-major array (cell (x, y) at
// y * width + x). A cell is a border cell when its source pixel is black
// (red, green and blue 0, whatever the alpha), or, under a border rule with
// a threshold, when its red, green and blue are all at most the threshold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "graphics/Image.h"
#include "map/DrawingSurface.h"
#include "map/MapCell.h"
#include "map/MapInterface.h"
#include "map/ZoneColorSource.h"
#include "map/ZoneFill.h"
#include "zones/BorderRule.h"
#include "zones/ZoneLabeller.h"

namespace Orvo::Tessel {

class Map final : public Kelsa::MapInterface {
public:
    // Builds the grid from the image's pixels. Throws std::bad_alloc for an
    // image without pixels (0 x 0, or a size without a pixel buffer) and
    // std::invalid_argument for no image;
    // keeps non-owning pointers to both. A null view is allowed: Render then
    // makes and scales the processed image but draws nothing. Reports its
    // rows as building progress; a cancelled build throws WorkCancelled and
    // leaves nothing behind (error/WorkProgress.h). The border rule decides
    // which pixels are border cells; the default is exactly black.
    Map(Graphics::Image* image, Kelsa::DrawingSurface* view, BorderRule borderRule = {});
    Map(const Map&) = delete;
    Map& operator=(const Map&) = delete;
    ~Map() override;

    // A new grid of newWidth x newHeight: border flags kept where old and new
    // grids overlap, every cell unfilled with colour 0,0,0,0. A side of 0 or
    // less, or a failed allocation, shows a box and keeps the grid.
    void Resize(std::int32_t newWidth, std::int32_t newHeight) override;
    void GetSize(std::int32_t& width, std::int32_t& height) const override;

    // Per-cell operations. Setters outside the grid show "Harita koordinatlari
    // doğru değil!" and answer false (or do nothing); IsBorder and IsFilled
    // answer false outside the grid without a box.
    void SetBorder(std::int32_t x, std::int32_t y) override;
    void ClearBorder(std::int32_t x, std::int32_t y) override;
    bool IsBorder(std::int32_t x, std::int32_t y) const override;
    bool IsInside(std::int32_t x, std::int32_t y) const override;
    bool IsFilled(std::int32_t x, std::int32_t y) const override;
    bool SetFilled(std::int32_t x, std::int32_t y) override;
    bool SetColor(std::int32_t x, std::int32_t y, const Graphics::Color& color) override;

    // Makes the image "İşlenmiş Harita Resmi" from the cells' colours (the
    // previous one released), scales it to fit 1280 x 720 keeping its aspect
    // and draws it centred, pixel by pixel, into the view; the rest of the
    // view keeps its pixels. A side that the fit would make narrower than one
    // pixel is drawn one pixel wide, so every map shows. A picture that
    // cannot be scaled is reported and nothing is drawn.
    void Render() override;
    // True when the last Render drew the whole picture into the view; false
    // before any Render, after one that failed and after one without a view.
    bool IsRendered() const { return rendered; }

    // True when both cells that touch the diagonal step from (x1, y1) to
    // (x2, y2) along an edge are border cells; false for any two cells that
    // are not diagonal neighbours. Cells outside the grid are not borders.
    bool IsDiagonalBlocked(std::int32_t x1, std::int32_t y1, std::int32_t x2,
                           std::int32_t y2) const override;
    // Paints the zone of the seed in color and marks its cells filled (see
    // ZoneFill.h). A seed outside the grid shows a box and answers false; a
    // border or filled seed answers true and changes nothing.
    bool FillZone(std::int32_t seedX, std::int32_t seedY, Graphics::Color color) override;
    // The first cell in row-major order that is neither border nor filled.
    // Resumes where the previous call found one: every cell before it is
    // known to be border or filled (ClearBorder and Resize move that point
    // back), so counting all zones scans the grid once.
    bool FindUnfilledCell(std::int32_t& x, std::int32_t& y) override;
    // The stored zone count; SetZoneCount refuses a negative count with a box.
    bool GetZoneCount(std::int32_t& count) const override;
    bool SetZoneCount(std::int32_t count) override;

    // Whether any cell is filled (a fill has run since the map was built or
    // resized).
    bool HasFilledCell() const { return anyFilled; }
    // Counts and paints every zone at once, for a map with no filled cell:
    // the zones are labelled in one pass over the rows (ZoneLabeller), take
    // their colours from `colors` in the order of their first cells, and
    // every non-border cell gets its zone's colour and is marked filled,
    // written once. Cells, colours and the answer are those of the
    // find-and-fill loop (FindUnfilledCell, FillZone) with the same colours.
    // The stored count is not changed. Throws std::logic_error when a cell is
    // already filled (the loop's fills could then step diagonally between
    // filled cells, which labelling does not follow) and std::overflow_error
    // for more zones than a count can hold; reports counting progress and
    // may throw WorkCancelled (the cells painted until then stay painted).
    std::int32_t PaintZones(Kelsa::ZoneColorSource& colors);

    // After PaintZones, until a border changes or the grid is resized: the
    // zone of a cell (1 to the count, 0 for a border cell or a position
    // outside the grid) and the number of cells of a zone (0 for a number
    // that is no zone). Without labels both answer 0.
    bool HasZoneLabels() const { return labelled; }
    std::uint32_t GetZoneAt(std::int32_t x, std::int32_t y) const;
    std::uint64_t GetZoneArea(std::uint32_t zone) const;
    // The labels themselves (their runs: the zone list, the count's
    // verdict), null without.
    const ZoneLabeller* GetZoneLabeller() const { return labelled ? &labeller : nullptr; }
    // Bytes the kept labels take.
    std::size_t GetZoneLabelBytes() const { return labeller.GetMemoryBytes(); }
    // With labels: writes one label per cell, row-major (0 for a border
    // cell), into width * height numbers; answers false without labels.
    bool WriteZoneLabels(std::uint32_t* labels) const;
    // With labels: the colour of every zone's first cell, zone k's at
    // colours[k - 1]; answers false without labels.
    bool GetZoneColours(std::vector<Graphics::Color>& colours) const;
    // With labels: every cell of zone k takes colours[k - 1]; border cells
    // keep theirs, the labels and the count stay. Answers false, changing
    // nothing, without labels or with fewer colours than zones. The
    // processed image is not redrawn: Render does that.
    bool RepaintZones(std::span<const Graphics::Color> colours);

    // Read access for the count tool's export and the tests: the cells of the
    // grid, row-major, and the processed image made by the last Render (null
    // before it).
    const MapCell* GetCells() const { return cells; }
    const Graphics::Image* GetProcessedImage() const { return processedImage; }
    // The zone fill's work stack: the most entries it held at once and its
    // largest buffer in bytes, over every fill of this map.
    std::size_t GetFillStackPeakEntries() const { return zoneFill.GetPeakEntries(); }
    std::size_t GetFillStackPeakBytes() const { return zoneFill.GetPeakBytes(); }

private:
    Graphics::Image* image = nullptr;
    Graphics::Image* processedImage = nullptr;
    Kelsa::DrawingSurface* view = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    MapCell* cells = nullptr;
    std::int32_t zoneCount = 0;
    // The last Render drew the picture into the view.
    bool rendered = false;

    std::size_t CellCount() const;

    // One state byte per cell (ZoneFill::BorderFlag, ZoneFill::FilledFlag),
    // always equal to the cell's border and filled fields: the fill's walk
    // and the seed search read these instead of the twelve-byte cells.
    std::uint8_t* states = nullptr;

    // Every cell before this index is a border cell or filled, so the search
    // for an unfilled cell starts here. Lowered when a cell becomes eligible
    // again (ClearBorder, Resize).
    std::size_t searchFrom = 0;
    // The fill's stack, kept from one zone to the next while zones are
    // counted and released when no unfilled cell is left.
    ZoneFill zoneFill;
    bool anyFilled = false;
    // The zones found by the last PaintZones, as runs of cells per row;
    // `labelled` is false once they no longer describe the grid.
    ZoneLabeller labeller;
    bool labelled = false;

    // Forgets the zone labels (a border changed or the grid was resized).
    void DropZoneLabels();
};

}  // namespace Orvo::Tessel
