// The picture as it was loaded, drawn where a ViewZoom shows the map's
// cells: the same nearest-pixel walk as the zoomed cells (ZoomedCells.h), one
// read per view pixel at most, over the image's stored pixels (one pixel
// per cell: the map is made from them). View pixels that show no cell are
// white. Fitted, the picture lies in the rendering's rectangle.
#pragma once

#include <QImage>

#include "app/ViewZoom.h"

namespace Orvo::Graphics {
class Image;
}

// Draws image's pixels as zoom shows its map (of the image's size) into
// frame, made a 1280 x 720 RGB32 picture. An image without pixels or of
// another size than the zoom's map gives a white frame.
void DrawOriginalPicture(const Orvo::Graphics::Image& image, const ViewZoom& zoom, QImage& frame);
