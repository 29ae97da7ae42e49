// ViewZoom: the view's fitted and zoomed geometry (see ViewZoom.h).
#include "app/ViewZoom.h"

#include <algorithm>
#include <cmath>

#include "map/DrawingSurface.h"

namespace {

// The cell under a continuous position along one side, -1 when none.
std::int32_t CellAlong(double position, double origin, double cellSize, std::int32_t cells) {
    // floor, not a plain cast: a position 0.3 cells before the origin gives -1, where truncation
    // would give cell 0 and show it outside the map.
    const double cell = std::floor((position - origin) / cellSize);
    // The range is checked while the value is still a double, so one too large for 32 bits never
    // reaches the cast.
    return cell >= 0.0 && cell < cells ? static_cast<std::int32_t>(cell) : -1;
}

// Centres a drawn extent narrower than the view's side; keeps a wider one
// from leaving a margin at either end.
double ClampOrigin(double origin, double extent, double side) {
    // An extent of 1000 in a side of 1280 starts at 140.
    if (extent <= side) {
        return (side - extent) / 2.0;
    }
    // An extent of 2000 over a side of 1280 may start from -720 to 0. The branch above ensures
    // that the lower bound is below the upper one, as std::clamp requires.
    return std::clamp(origin, side - extent, 0.0);
}

}  // namespace

// Negative sizes count as 0. The fit is worked out just for a real map, as the scale divides by
// both sides.
void ViewZoom::SetMapSize(std::int32_t width, std::int32_t height) {
    mapWidth = std::max(width, 0);
    mapHeight = std::max(height, 0);
    if (HasMap()) {
        fit = Orvo::Tessel::FitToView(mapWidth, mapHeight);
        // The tighter side decides: a 2560 x 720 map gives min(0.5, 1.0) = 0.5.
        fittedScale = std::min(static_cast<double>(Orvo::Kelsa::ViewWidth) / mapWidth,
                               static_cast<double>(Orvo::Kelsa::ViewHeight) / mapHeight);
    } else {
        fit = {};
        fittedScale = 1.0;
    }
    Reset();
}

// Scale and origin are set along with the flag because ColumnAt and RowAt read them without asking
// whether the view is fitted.
void ViewZoom::Reset() {
    fitted = true;
    scale = fittedScale;
    originX = fit.left;
    originY = fit.top;
}

double ViewZoom::GetScale() const {
    return fitted ? fittedScale : scale;
}

bool ViewZoom::ZoomAround(double viewX, double viewY, double steps) {
    if (!HasMap()) {
        return false;
    }
    const double from = GetScale();
    // A small map can fit at more than MaxScale: 10 x 10 cells fit at 72, which then becomes the
    // limit, so such a map stays fitted.
    const double to = std::min(from * std::pow(StepFactor, steps), std::max(MaxScale, fittedScale));
    if (to <= fittedScale) {
        const bool changed = !fitted;
        Reset();
        return changed;
    }
    // Reached when zooming in further at the limit, or with zero steps.
    if (to == from && !fitted) {
        return false;
    }
    // The spot of the map under the point, in cells, stays under it. From
    // the fitted view the map lies in the rendering's rectangle.
    const double cellX =
        fitted ? (viewX - fit.left) * mapWidth / fit.width : (viewX - originX) / scale;
    const double cellY =
        fitted ? (viewY - fit.top) * mapHeight / fit.height : (viewY - originY) / scale;
    // The cell position above is taken from the old scale and origin, so these may be overwritten
    // only from here on.
    fitted = false;
    scale = to;
    // With scale 2 and origin -100, view x 300 is over cell 200; at scale 2.5 the origin becomes
    // 300 - 500 = -200, and cell 200 is again at 300.
    originX = viewX - cellX * scale;
    originY = viewY - cellY * scale;
    Clamp();
    return true;
}

bool ViewZoom::PanBy(double dx, double dy) {
    if (fitted) {
        return false;
    }
    const double oldX = originX;
    const double oldY = originY;
    originX += dx;
    originY += dy;
    Clamp();
    // Compared after clamping, so a pan against an edge the map already touches answers false.
    return originX != oldX || originY != oldY;
}

bool ViewZoom::CentreOn(double cellX, double cellY, double newScale) {
    if (!HasMap()) {
        return false;
    }
    const double to = std::min(newScale, std::max(MaxScale, fittedScale));
    if (to <= fittedScale) {
        const bool changed = !fitted;
        Reset();
        return changed;
    }
    // Kept for the answer: the clamped result may equal the old view even when another centre was
    // asked for.
    const bool wasFitted = fitted;
    const double oldScale = scale;
    const double oldX = originX;
    const double oldY = originY;
    fitted = false;
    scale = to;
    // Cell 100 at scale 8 gives 640 - 800 = -160, which puts it at 640, the middle of the view,
    // until Clamp moves it.
    originX = Orvo::Kelsa::ViewWidth / 2.0 - cellX * scale;
    originY = Orvo::Kelsa::ViewHeight / 2.0 - cellY * scale;
    Clamp();
    return wasFitted || scale != oldScale || originX != oldX || originY != oldY;
}

// The inverse of CellAt's mapping, but without bounds: points off the map get positions too. With
// no map the fitted branch avoids dividing by zero and gives the rectangle's corner.
void ViewZoom::ToView(double cellX, double cellY, double& viewX, double& viewY) const {
    if (fitted) {
        viewX = fit.left + (mapWidth > 0 ? cellX * fit.width / mapWidth : 0.0);
        viewY = fit.top + (mapHeight > 0 ? cellY * fit.height / mapHeight : 0.0);
    } else {
        viewX = originX + cellX * scale;
        viewY = originY + cellY * scale;
    }
}

// Uses the current scale for the extents, so callers set scale and origin first.
void ViewZoom::Clamp() {
    originX = ClampOrigin(originX, mapWidth * scale, Orvo::Kelsa::ViewWidth);
    originY = ClampOrigin(originY, mapHeight * scale, Orvo::Kelsa::ViewHeight);
}

// Without a map x and y are left untouched; otherwise both are written even when the answer is
// false, and either may be -1.
bool ViewZoom::CellAt(double viewX, double viewY, std::int32_t& x, std::int32_t& y) const {
    if (!HasMap()) {
        return false;
    }
    if (fitted) {
        // The rendering's rectangle, each of its pixels over its share of
        // the cells.
        x = CellAlong(viewX, fit.left, static_cast<double>(fit.width) / mapWidth, mapWidth);
        y = CellAlong(viewY, fit.top, static_cast<double>(fit.height) / mapHeight, mapHeight);
    } else {
        x = CellAlong(viewX, originX, scale, mapWidth);
        y = CellAlong(viewY, originY, scale, mapHeight);
    }
    return x >= 0 && y >= 0;
}

// Half a pixel is added to test the pixel's centre: at scale 2 and origin 0, view column 3 gives
// 3.5 / 2 = 1.75, column 1.
std::int32_t ViewZoom::ColumnAt(std::int32_t sx) const {
    return CellAlong(sx + 0.5, originX, scale, mapWidth);
}

std::int32_t ViewZoom::RowAt(std::int32_t sy) const {
    return CellAlong(sy + 0.5, originY, scale, mapHeight);
}
