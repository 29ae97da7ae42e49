// MapView: the viewer's 1280 x 720 view, a Qt widget that shows a
// ViewPicture.
//
// As a drawing surface it writes into its picture (the window clears it
// there); writes do not repaint: Update() after a batch asks for one repaint.
// A picture finished elsewhere (the open command renders on its worker) is
// shown with ShowPicture. Used from the window's thread only.
#pragma once

#include <QImage>
#include <QWidget>
#include <cstdint>

#include "app/ViewPicture.h"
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

    // Shows a finished 1280 x 720 picture: its pixels replace the view's.
    void ShowPicture(const QImage& finished);

    // A copy of the surface's pixels (never the image whose bits are written).
    QImage GetImage() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ViewPicture picture;
};
