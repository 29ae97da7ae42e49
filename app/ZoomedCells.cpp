// The drawing of a zoomed-in view (see ZoomedCells.h).
#include "app/ZoomedCells.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "map/DrawingSurface.h"

namespace {
constexpr QRgb Brush = 0xFFFFFFFF;  // the view's white
}  // namespace

void DrawZoomedCells(const Orvo::Tessel::MapCell* cells, const ViewZoom& zoom, QImage& frame) {
    constexpr int Width = Orvo::Kelsa::ViewWidth;
    constexpr int Height = Orvo::Kelsa::ViewHeight;
    // A frame that already fits is drawn over in place, so a caller can reuse one picture between
    // drawings.
    if (frame.size() != QSize(Width, Height) || frame.format() != QImage::Format_RGB32) {
        frame = QImage(Width, Height, QImage::Format_RGB32);
    }
    // Worked out once here, because the columns are the same for each view row.
    std::array<std::int32_t, Width> columns{};
    for (int sx = 0; sx < Width; ++sx) {
        columns[static_cast<std::size_t>(sx)] = zoom.ColumnAt(sx);
    }
    const auto mapWidth = static_cast<std::size_t>(zoom.GetMapWidth());
    // Must differ from the first row's value: a match at sy = 0 would copy from the line above the
    // picture.
    std::int32_t previousRow = -2;
    for (int sy = 0; sy < Height; ++sy) {
        auto* out = reinterpret_cast<QRgb*>(frame.scanLine(sy));
        const std::int32_t row = zoom.RowAt(sy);
        if (row == previousRow) {
            std::memcpy(out, frame.constScanLine(sy - 1), Width * sizeof(QRgb));
            continue;
        }
        previousRow = row;
        // Without cells the whole view comes out white. previousRow is already set, so further
        // rows with the same value are copied as well.
        if (row < 0 || cells == nullptr) {
            std::fill(out, out + Width, Brush);
            continue;
        }
        const Orvo::Tessel::MapCell* rowCells = cells + static_cast<std::size_t>(row) * mapWidth;
        for (int sx = 0; sx < Width; ++sx) {
            const std::int32_t column = columns[static_cast<std::size_t>(sx)];
            if (column < 0) {
                out[sx] = Brush;
            } else {
                const Orvo::Graphics::Color c = rowCells[column].color;
                // The cell's alpha is dropped; qRgb makes the pixel opaque.
                out[sx] = qRgb(c.red, c.green, c.blue);
            }
        }
    }
}
