// The loaded picture in the view's geometry (see OriginalPicture.h).
#include "app/OriginalPicture.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "graphics/Color.h"
#include "graphics/Image.h"
#include "map/DrawingSurface.h"

namespace {
constexpr QRgb Brush = 0xFFFFFFFF;  // the view's white
}  // namespace

// Maps view columns to map columns once, then walks the view rows, reading the image just for rows
// that differ from the one above.
void DrawOriginalPicture(const Orvo::Graphics::Image& image, const ViewZoom& zoom, QImage& frame) {
    constexpr int Width = Orvo::Kelsa::ViewWidth;
    constexpr int Height = Orvo::Kelsa::ViewHeight;
    // A frame that already has the right size and format keeps its buffer; each pixel is
    // overwritten below.
    if (frame.size() != QSize(Width, Height) || frame.format() != QImage::Format_RGB32) {
        frame = QImage(Width, Height, QImage::Format_RGB32);
    }
    const std::uint8_t* bits = image.GetBits();
    // The row and column numbers below are bounded by the zoom's map size, so an image of another
    // size would be read outside its pixels.
    if (bits == nullptr || image.GetWidth() != zoom.GetMapWidth() ||
        image.GetHeight() != zoom.GetMapHeight()) {
        frame.fill(Brush);
        return;
    }
    std::array<std::int32_t, Width> columns{};
    for (int sx = 0; sx < Width; ++sx) {
        columns[static_cast<std::size_t>(sx)] = zoom.ColumnAt(sx);
    }
    const auto rowBytes = static_cast<std::size_t>(image.GetWidth()) * 4;
    // Neither a map row nor the -1 for no cell, so the first view row is never copied from a row
    // above it.
    std::int32_t previousRow = -2;
    for (int sy = 0; sy < Height; ++sy) {
        auto* out = reinterpret_cast<QRgb*>(frame.scanLine(sy));
        const std::int32_t row = zoom.RowAt(sy);
        // At scale 4, four view rows in a run show one map row: the first is converted, three are
        // copied. White rows repeat the same way, through -1.
        if (row == previousRow) {
            std::memcpy(out, frame.constScanLine(sy - 1), Width * sizeof(QRgb));
            continue;
        }
        previousRow = row;
        if (row < 0) {
            std::fill(out, out + Width, Brush);
            continue;
        }
        const std::uint8_t* rowPixels = bits + static_cast<std::size_t>(row) * rowBytes;
        for (int sx = 0; sx < Width; ++sx) {
            const std::int32_t column = columns[static_cast<std::size_t>(sx)];
            if (column < 0) {
                out[sx] = Brush;
            } else {
                const Orvo::Graphics::Color c = Orvo::Graphics::ReadStoredPixel(
                    rowPixels + static_cast<std::size_t>(column) * 4);
                out[sx] = qRgb(c.red, c.green, c.blue);
            }
        }
    }
}
