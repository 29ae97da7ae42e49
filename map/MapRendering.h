// The rendering of a processed map into the view: a function over the cells,
// the grid's size and the drawing surface. Map::Render is its one caller.
//
// The cells' colours become the image "İşlenmiş Harita Resmi" (the previous
// processed image released), which is scaled to fit 1280 x 720 keeping its
// aspect and drawn centred, pixel by pixel, into the view; the rest of the
// view keeps its pixels. The fit is computed in extended precision:
// s = min(1280 / W, 720 / H), the drawn size W * s by H * s truncated, and the
// offsets half the margins, truncated. A side that would come out narrower
// than one pixel (a map thinner than the view's 1280:720 allows, such as
// 1 x 800) is drawn one pixel wide rather than not at all: a 37 x 10 map is
// drawn 1279 x 345 at (0, 187); a 1 x 800 map 1 x 720 at (639, 0).
//
// Contents:
//   ViewFit, FitToView   where a picture of a size is drawn in the view
//   RenderCells          the map's cells drawn into the surface
#pragma once

#include <cstdint>

#include "graphics/Image.h"
#include "map/DrawingSurface.h"
#include "map/MapCell.h"

namespace Orvo::Tessel {

// Where a width x height picture is drawn in the view: its drawn size and its
// top-left corner, as described above.
struct ViewFit {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};
// The fit of a picture of positive sides.
ViewFit FitToView(std::int32_t width, std::int32_t height);

// Renders width x height row-major cells into view (null: the processed image
// is made and scaled, nothing is drawn). processedImage is the map's slot for
// the processed image: the previous one is released and the new one kept
// there. Throws Error::Exception ("İşlenmiş harita resmi ölçeklendirilemedi!")
// when the picture cannot be made or scaled (the image's own box has said
// why) and std::bad_alloc when the pixel buffer cannot be had.
void RenderCells(const MapCell* cells, std::int32_t width, std::int32_t height,
                 Kelsa::DrawingSurface* view, Graphics::Image*& processedImage);

}  // namespace Orvo::Tessel
