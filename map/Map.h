// Orvo::Tessel::Map: the grid of cells built from a picture, its zone fill
// and its rendering into the view.
//
// One cell per pixel, in one contiguous row-major array (cell (x, y) at
// y * width + x). A cell is a border cell when its source pixel is black
// (red, green and blue 0, whatever the alpha).
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/Image.h"
#include "map/DrawingSurface.h"
#include "map/MapCell.h"
#include "map/MapInterface.h"
#include "map/ZoneFill.h"

namespace Orvo::Tessel {

class Map final : public Kelsa::MapInterface {
public:
    // Builds the grid from the image's pixels. Throws std::bad_alloc for an
    // image without pixels (0 x 0); keeps non-owning pointers to both.
    Map(Graphics::Image* image, Kelsa::DrawingSurface* view);
    Map(const Map&) = delete;
    Map& operator=(const Map&) = delete;
    ~Map() override;

    void Resize(std::int32_t newWidth, std::int32_t newHeight) override;
    void GetSize(std::int32_t& width, std::int32_t& height) const override;
    void SetBorder(std::int32_t x, std::int32_t y) override;
    void ClearBorder(std::int32_t x, std::int32_t y) override;
    bool IsBorder(std::int32_t x, std::int32_t y) const override;
    void Render() override;
    bool IsInside(std::int32_t x, std::int32_t y) const override;
    bool IsFilled(std::int32_t x, std::int32_t y) const override;
    bool SetFilled(std::int32_t x, std::int32_t y) override;
    bool SetColor(std::int32_t x, std::int32_t y, const Graphics::Color& color) override;
    bool IsDiagonalBlocked(std::int32_t x1, std::int32_t y1, std::int32_t x2,
                           std::int32_t y2) const override;
    bool FillZone(std::int32_t seedX, std::int32_t seedY, Graphics::Color color) override;
    bool FindUnfilledCell(std::int32_t& x, std::int32_t& y) override;
    bool GetZoneCount(std::int32_t& count) const override;
    bool SetZoneCount(std::int32_t count) override;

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
};

}  // namespace Orvo::Tessel
