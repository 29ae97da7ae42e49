// ViewPicture: the 1280 x 720 picture of the view, as a drawing surface that
// is not a widget.
//
// It owns one QImage (32-bit RGB, white at first) and writes pixels straight
// into its bits through a pointer taken once, so a whole map of single-pixel
// writes costs well under a millisecond. Being no widget, it may be drawn on
// by any one thread at a time: the open command's worker renders the map into
// one and hands a copy of the finished picture to the window's MapView.
#pragma once

#include <QImage>
#include <cstdint>

#include "map/DrawingSurface.h"

class ViewPicture final : public Orvo::Kelsa::DrawingSurface {
public:
    ViewPicture();
    ViewPicture(const ViewPicture&) = delete;
    ViewPicture& operator=(const ViewPicture&) = delete;

    // Fills [left, right) x [top, bottom), clipped to the picture, with the
    // brush (white).
    void FillRect(std::int32_t left, std::int32_t top, std::int32_t right,
                  std::int32_t bottom) override;
    // Writes the screen colour red + green * 256 + blue * 65536 at (x, y);
    // a position outside the picture is ignored.
    void SetPixel(std::int32_t x, std::int32_t y, Orvo::Kelsa::ScreenColor color) override;

    // Replaces every pixel by those of a finished picture of the same size
    // (a picture of another size is ignored).
    void Assign(const QImage& finished);

    // A copy of the pixels (never the image whose bits are written).
    QImage GetImage() const;
    // The pixels themselves, for painting; valid until the next write.
    const QImage& Peek() const { return surface; }

private:
    QImage surface;
    // The first pixel of the surface and the pixels per row, taken once.
    QRgb* pixels = nullptr;
    qsizetype stride = 0;
};
