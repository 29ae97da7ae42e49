// MapView: the widget over the view's picture and the zoomed cells (see
// MapView.h).
#include "app/MapView.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "app/ZoomedCells.h"

namespace {
// The wheel's angle of one notch, in eighths of a degree.
constexpr double NotchAngle = 120.0;
// A press and release further apart than this, in widget pixels, is a drag.
constexpr double ClickSlack = 3.0;
}  // namespace

// Keeps two pictures, the fitted one and the cells drawn at the current zoom, and shows whichever
// the zoom calls for. Wheel, drag and zoom commands change the zoom and then go through
// ZoomChanged, which draws the cells before it asks for a repaint, so painting itself never reads
// them. Mouse positions pass through ToView before they reach the zoom, and the last one is kept
// so that the cell under a still mouse can be announced again.
MapView::MapView(QWidget* parent) : QWidget(parent) {
    // Qt then erases no background, so paintEvent has to cover the whole exposed area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(Orvo::Kelsa::ViewWidth, Orvo::Kelsa::ViewHeight);
    // Without tracking, moves arrive only while a button is down and hovering would announce no
    // cell.
    setMouseTracking(true);
}

void MapView::FillRect(std::int32_t left, std::int32_t top, std::int32_t right,
                       std::int32_t bottom) {
    picture.FillRect(left, top, right, bottom);
    zoom.Reset();
    update();
}

void MapView::SetPixel(std::int32_t x, std::int32_t y, Orvo::Kelsa::ScreenColor color) {
    picture.SetPixel(x, y, color);
}

void MapView::Update() {
    update();
}

void MapView::ShowPicture(const QImage& finished, bool keepZoom) {
    picture.Assign(finished);
    if (!keepZoom) {
        zoom.Reset();
    }
    ZoomChanged();
}

QImage MapView::GetImage() const {
    return picture.GetImage();
}

QImage MapView::GetShownImage() const {
    // The deep copy keeps the caller's image unchanged when the cells are drawn again.
    return zoom.IsFitted() ? picture.GetImage() : zoomed.copy();
}

void MapView::SetMapCells(const Orvo::Tessel::MapCell* newCells, std::int32_t width,
                          std::int32_t height) {
    cells = newCells;
    // A null pointer sets a 0 x 0 map, whatever size was passed with it.
    zoom.SetMapSize(newCells != nullptr ? width : 0, newCells != nullptr ? height : 0);
    update();
}

void MapView::RedrawCells() {
    ZoomChanged();
}

void MapView::HoldCells(bool held) {
    // Set before ZoomChanged, which draws no cells while they are held.
    cellsHeld = held;
    if (!held) {
        ZoomChanged();
    }
}

void MapView::ZoomAround(QPointF viewPosition, double steps) {
    if (!cellsHeld && zoom.ZoomAround(viewPosition.x(), viewPosition.y(), steps)) {
        ZoomChanged();
        // The mouse has not moved, but another cell may now lie under it.
        AnnounceCell(lastMouse);
    }
}

void MapView::ZoomStep(double steps) {
    // leaveEvent stores (-1, -1), so a mouse outside the view makes the centre (640, 360) the
    // fixed point.
    const bool overView = lastMouse.x() >= 0.0 && lastMouse.y() >= 0.0;
    ZoomAround(
        overView ? lastMouse : QPointF(Orvo::Kelsa::ViewWidth / 2.0, Orvo::Kelsa::ViewHeight / 2.0),
        steps);
}

void MapView::PanBy(QPointF viewPixels) {
    if (!cellsHeld && zoom.PanBy(viewPixels.x(), viewPixels.y())) {
        ZoomChanged();
    }
}

void MapView::ResetZoom() {
    if (!cellsHeld && !zoom.IsFitted()) {
        zoom.Reset();
        ZoomChanged();
        AnnounceCell(lastMouse);
    }
}

// The bounds are inclusive, hence the + 1. Cells 10 to 13 by 20 to 21 have a larger side of 4;
// with minPixels 40 the scale is at least 10 pixels per cell, and the centre is (12, 21).
void MapView::ShowCellBox(std::int32_t minX, std::int32_t minY, std::int32_t maxX,
                          std::int32_t maxY, double minPixels) {
    if (!zoom.HasMap()) {
        return;
    }
    const double side = std::max(maxX - minX + 1, maxY - minY + 1);
    const double scale = std::max(zoom.GetScale(), minPixels / side);
    if (zoom.IsFitted() && scale <= zoom.GetFittedScale()) {
        return;  // the whole map is shown and the box is large enough in it
    }
    if (zoom.CentreOn((minX + maxX + 1) / 2.0, (minY + maxY + 1) / 2.0, scale)) {
        ZoomChanged();
        AnnounceCell(lastMouse);
    }
}

void MapView::SetOverlay(Overlay newOverlay) {
    overlay = std::move(newOverlay);
    update();
}

// On a widget 640 pixels wide, x = 320 becomes 320 * 1280 / 640 = 640.
QPointF MapView::ToView(QPointF widgetPosition) const {
    return {widgetPosition.x() * Orvo::Kelsa::ViewWidth / width(),
            widgetPosition.y() * Orvo::Kelsa::ViewHeight / height()};
}

void MapView::ZoomChanged() {
    if (!zoom.IsFitted() && cells != nullptr && !cellsHeld) {
        DrawZoomedCells(cells, zoom, zoomed);
    }
    update();
    emit ZoomMoved();
}

void MapView::AnnounceCell(QPointF viewPosition) {
    std::int32_t x = -1;
    std::int32_t y = -1;
    if (viewPosition.x() < 0.0 || viewPosition.y() < 0.0 ||
        !zoom.CellAt(viewPosition.x(), viewPosition.y(), x, y)) {
        // Listeners get exactly (-1, -1), whatever CellAt left in x and y.
        x = -1;
        y = -1;
    }
    emit CellUnderMouse(x, y);
}

void MapView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QImage& shown = zoom.IsFitted() ? picture.Peek() : zoomed;
    if (size() == shown.size()) {
        painter.drawImage(event->rect(), shown, event->rect());
    } else {
        // A window on a small screen: the whole picture, scaled down.
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rect(), shown);
    }
    if (overlay) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        // The overlay draws in view pixels, so the painter is scaled to the widget's real size.
        painter.scale(static_cast<double>(width()) / Orvo::Kelsa::ViewWidth,
                      static_cast<double>(height()) / Orvo::Kelsa::ViewHeight);
        overlay(painter, zoom);
    }
}

void MapView::wheelEvent(QWheelEvent* event) {
    // An angle of 60 gives half a step; a purely horizontal scroll gives 0 and is left to the
    // parent.
    const double notches = event->angleDelta().y() / NotchAngle;
    if (notches == 0.0 || !zoom.HasMap()) {
        event->ignore();
        return;
    }
    lastMouse = ToView(event->position());
    ZoomAround(lastMouse, notches);
    event->accept();
}

void MapView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && zoom.HasMap()) {
        dragging = true;
        dragMoved = false;
        // Kept in widget pixels for the click test, while dragFrom is in view pixels for panning.
        pressedAt = event->position();
        dragFrom = ToView(event->position());
        setCursor(Qt::ClosedHandCursor);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void MapView::mouseMoveEvent(QMouseEvent* event) {
    lastMouse = ToView(event->position());
    if (dragging) {
        const QPointF moved = event->position() - pressedAt;
        // Stays set once the slack is exceeded, so a drag that returns to its start is not taken
        // for a click.
        dragMoved =
            dragMoved || std::abs(moved.x()) > ClickSlack || std::abs(moved.y()) > ClickSlack;
        PanBy(lastMouse - dragFrom);
        // Moves along with the mouse, so each pan covers only the distance since the last event.
        dragFrom = lastMouse;
    }
    AnnounceCell(lastMouse);
}

void MapView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && dragging) {
        dragging = false;
        unsetCursor();
        event->accept();
        if (!dragMoved) {
            const QPointF at = ToView(event->position());
            std::int32_t x = -1;
            std::int32_t y = -1;
            if (!zoom.CellAt(at.x(), at.y(), x, y)) {
                x = -1;
                y = -1;
            }
            emit CellClicked(x, y);
        }
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void MapView::leaveEvent(QEvent* event) {
    lastMouse = QPointF(-1.0, -1.0);
    emit CellUnderMouse(-1, -1);
    QWidget::leaveEvent(event);
}
