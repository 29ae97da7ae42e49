// Orvo::Kelsa::MapInterface: the map as the counter and the window see it.
// No data; the operations in the order of their slots.
#pragma once

#include <cstdint>

#include "graphics/Color.h"

namespace Orvo::Kelsa {

// Lets zones be counted without knowing how the map stores its cells. CountZones takes a seed from
// FindUnfilledCell, gives it to FillZone, confirms it with IsFilled, and repeats until no seed is
// left. The total then goes through SetZoneCount and is read back with GetZoneCount.
class MapInterface {
public:
    virtual ~MapInterface() = default;
    virtual void Resize(std::int32_t newWidth, std::int32_t newHeight) = 0;
    virtual void GetSize(std::int32_t& width, std::int32_t& height) const = 0;
    virtual void SetBorder(std::int32_t x, std::int32_t y) = 0;
    virtual void ClearBorder(std::int32_t x, std::int32_t y) = 0;
    virtual bool IsBorder(std::int32_t x, std::int32_t y) const = 0;
    virtual void Render() = 0;
    virtual bool IsInside(std::int32_t x, std::int32_t y) const = 0;
    virtual bool IsFilled(std::int32_t x, std::int32_t y) const = 0;
    virtual bool SetFilled(std::int32_t x, std::int32_t y) = 0;
    virtual bool SetColor(std::int32_t x, std::int32_t y, const Graphics::Color& color) = 0;
    virtual bool IsDiagonalBlocked(std::int32_t x1, std::int32_t y1, std::int32_t x2,
                                   std::int32_t y2) const = 0;
    virtual bool FillZone(std::int32_t seedX, std::int32_t seedY, Graphics::Color color) = 0;
    // The seed comes back through x and y; false ends the counting loop, so it must mean that no
    // unfilled cell remains.
    virtual bool FindUnfilledCell(std::int32_t& x, std::int32_t& y) = 0;
    virtual bool GetZoneCount(std::int32_t& count) const = 0;
    virtual bool SetZoneCount(std::int32_t count) = 0;
};

}  // namespace Orvo::Kelsa
