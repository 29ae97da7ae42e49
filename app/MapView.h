// MapView: the viewer's 1280 x 720 drawing surface, a Qt widget.
//
// It owns one QImage (32-bit RGB, white at first) and writes pixels straight
// into its bits through a pointer taken once, so a whole map of single-pixel
// writes costs well under a millisecond. The widget paints the image as it
// stands; writes do not repaint: Update() after a batch asks for one repaint.
#pragma once

#include <QImage>
#include <QWidget>
#include <cstdint>

#include "map/DrawingSurface.h"

class MapView final : public QWidget, public Orvo::Kelsa::DrawingSurface {
    Q_OBJECT

public:
    explicit MapView(QWidget* parent = nullptr);

    // Fills [left, right) x [top, bottom), clipped to the surface, with the
    // brush (white) and schedules a repaint.
    void FillRect(std::int32_t left, std::int32_t top, std::int32_t right,
                  std::int32_t bottom) override;
    // Writes the screen colour red + green * 256 + blue * 65536 at (x, y);
    // a position outside the surface is ignored.
    void SetPixel(std::int32_t x, std::int32_t y, Orvo::Kelsa::ScreenColor color) override;
    // Schedules one repaint of the whole surface.
    void Update() override;

    // A copy of the surface's pixels (never the image whose bits are written).
    QImage GetImage() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage surface;
    // The first pixel of the surface and the pixels per row, taken once.
    QRgb* pixels = nullptr;
    qsizetype stride = 0;
};
