// MapView: the widget over the view's picture (see MapView.h).
#include "app/MapView.h"

#include <QPaintEvent>
#include <QPainter>

MapView::MapView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(Orvo::Kelsa::ViewWidth, Orvo::Kelsa::ViewHeight);
}

void MapView::FillRect(std::int32_t left, std::int32_t top, std::int32_t right,
                       std::int32_t bottom) {
    picture.FillRect(left, top, right, bottom);
    update();
}

void MapView::SetPixel(std::int32_t x, std::int32_t y, Orvo::Kelsa::ScreenColor color) {
    picture.SetPixel(x, y, color);
}

void MapView::Update() {
    update();
}

void MapView::ShowPicture(const QImage& finished) {
    picture.Assign(finished);
    update();
}

QImage MapView::GetImage() const {
    return picture.GetImage();
}

void MapView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.drawImage(event->rect(), picture.Peek(), event->rect());
}
