// MapView: the viewer's 1280 x 720 view, a Qt widget that shows a
// ViewPicture, fitted, or the map's cells zoomed in.
//
// As a drawing surface it writes into its picture (the window clears it
// there); writes do not repaint: Update() after a batch asks for one repaint.
// A picture finished elsewhere (the open command renders on its worker) is
// shown with ShowPicture, always fitted: the rendering's own pixels.
//
// Zoom and pan, once the window has given the view the displayed map's cells
// (SetMapCells): the mouse wheel zooms around the cursor, a drag with the left
// button pans, and ZoomStep / ResetZoom serve the window's menu and keys.
// Zoomed in, the view draws the visible cells itself (ZoomedCells.h), once
// per change of zoom or pan, never the whole map; zoomed out to the fit it
// shows the rendering's picture again. ViewZoom.h has the geometry.
//
// The widget may be smaller than 1280 x 720 (a window on a small screen): it
// then shows its 1280 x 720 picture scaled down, and mouse positions are
// taken back to view pixels. The mouse's cell is announced as it moves
// (CellUnderMouse). Used from the window's thread only.
#pragma once

#include <QImage>
#include <QPointF>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "app/ViewPicture.h"
#include "app/ViewZoom.h"
#include "map/DrawingSurface.h"
#include "map/MapCell.h"

class QPainter;

class MapView final : public QWidget, public Orvo::Kelsa::DrawingSurface {
    Q_OBJECT

public:
    explicit MapView(QWidget* parent = nullptr);

    // Fills [left, right) x [top, bottom), clipped to the surface, with the
    // brush (white) and schedules a repaint; the view returns to the fit.
    void FillRect(std::int32_t left, std::int32_t top, std::int32_t right,
                  std::int32_t bottom) override;
    // Writes the screen colour red + green * 256 + blue * 65536 at (x, y);
    // a position outside the surface is ignored.
    void SetPixel(std::int32_t x, std::int32_t y, Orvo::Kelsa::ScreenColor color) override;
    // Schedules one repaint of the whole surface.
    void Update() override;

    // Shows a finished 1280 x 720 picture: its pixels replace the view's.
    // The view returns to the fit, unless keepZoom is set (the same map in
    // other colours: a zoomed view draws its cells again).
    void ShowPicture(const QImage& finished, bool keepZoom = false);

    // A copy of the surface's pixels (never the image whose bits are written):
    // the fitted picture, whatever the zoom.
    QImage GetImage() const;
    // The 1280 x 720 pixels the view shows now: the fitted picture, or the
    // zoomed cells.
    QImage GetShownImage() const;

    // The cells of the displayed map (row-major, width x height, not owned,
    // read while shown zoomed): zooming becomes possible; null stops it. The
    // view returns to the fit either way.
    void SetMapCells(const Orvo::Tessel::MapCell* cells, std::int32_t width, std::int32_t height);
    // Draws the zoomed cells again (their colours changed).
    void RedrawCells();
    // While held (a worker repaints the cells), the view neither reads the
    // cells nor changes its zoom: it keeps showing what it shows. Released,
    // it draws the cells again.
    void HoldCells(bool held);
    // Zoom steps around a view position (1280 x 720 pixels), in or out.
    void ZoomAround(QPointF viewPosition, double steps);
    // Zoom steps around the mouse when it is over the view, else the centre.
    void ZoomStep(double steps);
    // Pans by view pixels while zoomed.
    void PanBy(QPointF viewPixels);
    // Back to the fitted view.
    void ResetZoom();
    const ViewZoom& GetZoom() const { return zoom; }

    // Shows the cells [minX, maxX] x [minY, maxY] at the view's centre,
    // zoomed in when the box's larger side would be drawn smaller than
    // minPixels view pixels (never zoomed out).
    void ShowCellBox(std::int32_t minX, std::int32_t minY, std::int32_t maxX, std::int32_t maxY,
                     double minPixels);

    // Drawn over the view's picture at every repaint, in view pixels (the
    // zoom tells where the cells lie); an empty one draws nothing.
    using Overlay = std::function<void(QPainter& painter, const ViewZoom& zoom)>;
    void SetOverlay(Overlay overlay);

    // A position of the widget in view pixels (the same unless the widget is
    // smaller than the view).
    QPointF ToView(QPointF widgetPosition) const;

signals:
    // The cell under the mouse, or (-1, -1) when it is over no cell.
    void CellUnderMouse(int x, int y);
    // A click (a press and release of the left button that did not drag)
    // on cell (x, y), or on no cell: (-1, -1).
    void CellClicked(int x, int y);
    // The zoom or pan changed.
    void ZoomMoved();

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // Draws the zoomed cells when zoomed, then repaints.
    void ZoomChanged();
    void AnnounceCell(QPointF viewPosition);

    ViewPicture picture;
    ViewZoom zoom;
    const Orvo::Tessel::MapCell* cells = nullptr;
    bool cellsHeld = false;
    QImage zoomed;
    bool dragging = false;
    bool dragMoved = false;
    QPointF dragFrom;
    QPointF pressedAt;
    Overlay overlay;
    QPointF lastMouse{-1.0, -1.0};  // in view pixels; negative: not over the view
};
