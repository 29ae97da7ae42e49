// ViewPicture: the view's pixels off any widget (see ViewPicture.h).
#include "app/ViewPicture.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr QRgb Brush = 0xFFFFFFFF;  // opaque white

// The screen colour (red in the low byte) as a Qt pixel (blue in the low byte).
QRgb ToQtPixel(Orvo::Kelsa::ScreenColor color) {
    const Orvo::Graphics::Color rgb = Orvo::Kelsa::FromScreenColor(color);
    return qRgb(rgb.red, rgb.green, rgb.blue);
}
}  // namespace

ViewPicture::ViewPicture()
    : surface(Orvo::Kelsa::ViewWidth, Orvo::Kelsa::ViewHeight, QImage::Format_RGB32) {
    surface.fill(Brush);
    // bits() detaches once here; the image is never shared afterwards.
    pixels = reinterpret_cast<QRgb*>(surface.bits());
    stride = surface.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
}

void ViewPicture::FillRect(std::int32_t left, std::int32_t top, std::int32_t right,
                           std::int32_t bottom) {
    // Clipped to the surface as the in-memory surface clips: a rectangle
    // turned inside out, or wholly off the surface, fills nothing.
    left = std::clamp(left, 0, Orvo::Kelsa::ViewWidth);
    right = std::clamp(right, 0, Orvo::Kelsa::ViewWidth);
    top = std::clamp(top, 0, Orvo::Kelsa::ViewHeight);
    bottom = std::clamp(bottom, 0, Orvo::Kelsa::ViewHeight);
    if (left >= right) {
        return;
    }
    for (std::int32_t y = top; y < bottom; ++y) {
        std::fill(pixels + y * stride + left, pixels + y * stride + right, Brush);
    }
}

void ViewPicture::SetPixel(std::int32_t x, std::int32_t y, Orvo::Kelsa::ScreenColor color) {
    if (x < 0 || y < 0 || x >= Orvo::Kelsa::ViewWidth || y >= Orvo::Kelsa::ViewHeight) {
        return;
    }
    pixels[y * stride + x] = ToQtPixel(color);
}

void ViewPicture::Assign(const QImage& finished) {
    if (finished.size() != surface.size()) {
        return;
    }
    const QImage same = finished.convertToFormat(QImage::Format_RGB32);
    const auto rowBytes = static_cast<std::size_t>(Orvo::Kelsa::ViewWidth) * sizeof(QRgb);
    for (int y = 0; y < Orvo::Kelsa::ViewHeight; ++y) {
        std::memcpy(pixels + y * stride, same.constScanLine(y), rowBytes);
    }
}

QImage ViewPicture::GetImage() const {
    return surface.copy();
}
