// ViewZoom: where the map's cells lie in the 1280 x 720 view, fitted or
// zoomed in.
//
// Fitted (the view after every open, and after a reset) the map lies where
// the rendering draws it: scaled to fit, centred (Tessel::FitToView). Zoomed
// in, a cell is `scale` view pixels wide and high, cell (0, 0)'s corner at
// `origin`; the scale runs from the fitted one up to MaxScale (never below
// the fit: zooming out past it returns to the fitted view, whose pixels are
// the rendering's own). Along a side that is narrower than the view the map
// is centred; along a wider side it always covers the view, so neither a
// zoom nor a pan can move an edge of the map inward past the view's edge.
//
// View positions are continuous: view pixel (px, py) covers [px, px + 1) x
// [py, py + 1), and a pixel shows the cell under its centre (nearest cell,
// no smoothing). Plain arithmetic, no Qt: the tests and the benchmark use it
// as the view does.
#pragma once

#include <cstdint>

#include "map/MapRendering.h"

class ViewZoom {
public:
    // The most view pixels per cell.
    static constexpr double MaxScale = 32.0;
    // One zoom step (a wheel notch, Ctrl+plus) multiplies the scale by this.
    static constexpr double StepFactor = 1.25;

    // A zoom over a width x height map, fitted; 0 x 0 means no map (nothing
    // is under any position, zooming does nothing).
    void SetMapSize(std::int32_t width, std::int32_t height);
    bool HasMap() const { return mapWidth > 0 && mapHeight > 0; }
    std::int32_t GetMapWidth() const { return mapWidth; }
    std::int32_t GetMapHeight() const { return mapHeight; }

    // Back to the fitted view.
    void Reset();
    bool IsFitted() const { return fitted; }
    // View pixels per cell: the fit's factor while fitted.
    double GetScale() const;
    double GetFittedScale() const { return fittedScale; }
    // Where cell (0, 0)'s top-left corner lies while zoomed.
    double GetOriginX() const { return originX; }
    double GetOriginY() const { return originY; }

    // Zooms by StepFactor^steps (negative steps zoom out) keeping the point
    // (viewX, viewY) over the same spot of the map, then keeps the map
    // covering the view. Answers whether anything changed.
    bool ZoomAround(double viewX, double viewY, double steps);
    // Moves the map by (dx, dy) view pixels while zoomed, no further than
    // its edges allow. Answers whether anything changed.
    bool PanBy(double dx, double dy);

    // Zooms to newScale view pixels per cell (kept between the fit's scale
    // and MaxScale) with the map's point (cellX, cellY), in cells, at the
    // view's centre as far as the map's edges allow. A scale at or below the
    // fit's gives the fitted view. Answers whether anything changed.
    bool CentreOn(double cellX, double cellY, double newScale);
    // Where the map's point (cellX, cellY), in cells, lies in the view.
    void ToView(double cellX, double cellY, double& viewX, double& viewY) const;

    // The cell under the view position (viewX, viewY); false when the
    // position shows no cell (outside the map, or no map).
    bool CellAt(double viewX, double viewY, std::int32_t& x, std::int32_t& y) const;
    // While zoomed: the cell column shown by view column sx (row by view row
    // sy), -1 where no cell is shown.
    std::int32_t ColumnAt(std::int32_t sx) const;
    std::int32_t RowAt(std::int32_t sy) const;

private:
    // Centres a side narrower than the view; holds a wider side over it.
    void Clamp();

    std::int32_t mapWidth = 0;
    std::int32_t mapHeight = 0;
    Orvo::Tessel::ViewFit fit;
    double fittedScale = 1.0;
    bool fitted = true;
    double scale = 1.0;
    double originX = 0.0;
    double originY = 0.0;
};
