// The rendering of a processed map (see MapRendering.h).
#include "map/MapRendering.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "error/Exception.h"
#include "map/MapTexts.h"
#include "memory/LargeBuffer.h"

namespace Orvo::Tessel {

namespace {

[[noreturn]] void ThrowScaleFailed() {
    throw Error::Exception(std::u16string(Texts::ScaleFailed),
                           std::u16string(Texts::CaptionDisplay));
}

// The processed image of the cells' colours, in the raster's storage order.
Graphics::Image* MakeProcessedImage(const MapCell* cells, std::int32_t width, std::int32_t height) {
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    Memory::LargeBuffer buffer(count * Graphics::StoredPixelBytes);
    auto* pixel = static_cast<std::uint8_t*>(buffer.GetData());
    for (std::size_t i = 0; i < count; ++i, pixel += Graphics::StoredPixelBytes) {
        Graphics::WriteStoredPixel(pixel, cells[i].color);
    }
    return new Graphics::Image(std::u16string(Texts::ProcessedImageName),
                               static_cast<const std::uint8_t*>(buffer.GetData()), width, height);
}

}  // namespace

ViewFit FitToView(std::int32_t width, std::int32_t height) {
    const long double viewWidth = static_cast<float>(Kelsa::ViewWidth);
    const long double viewHeight = static_cast<float>(Kelsa::ViewHeight);
    const long double half = 0.5f;
    const long double fitWidth = viewWidth / width;
    const long double fitHeight = viewHeight / height;
    const long double factor = fitHeight < fitWidth ? fitHeight : fitWidth;
    ViewFit fit;
    fit.width = std::max(static_cast<std::int32_t>(width * factor), 1);
    fit.height = std::max(static_cast<std::int32_t>(height * factor), 1);
    fit.left = static_cast<std::int32_t>(half * (viewWidth - fit.width));
    fit.top = static_cast<std::int32_t>(half * (viewHeight - fit.height));
    return fit;
}

void RenderCells(const MapCell* cells, std::int32_t width, std::int32_t height,
                 Kelsa::DrawingSurface* view, Graphics::Image*& processedImage) {
    Graphics::Image* made = MakeProcessedImage(cells, width, height);
    delete processedImage;
    processedImage = made;

    const std::int32_t sourceWidth = processedImage->GetWidth();
    const std::int32_t sourceHeight = processedImage->GetHeight();
    if (sourceWidth <= 0 || sourceHeight <= 0) {
        ThrowScaleFailed();  // the image could not take the pixels
    }
    const ViewFit fit = FitToView(sourceWidth, sourceHeight);
    const std::int32_t drawnWidth = fit.width;
    const std::int32_t drawnHeight = fit.height;

    // A scale that answers true has made exactly drawnWidth x drawnHeight
    // pixels, so the drawing below reads the bits directly.
    if (!processedImage->Scale(drawnWidth, drawnHeight) || processedImage->GetBits() == nullptr) {
        ThrowScaleFailed();
    }
    if (view == nullptr) {
        return;
    }
    const std::int32_t left = fit.left;
    const std::int32_t top = fit.top;
    const std::uint8_t* pixel = processedImage->GetBits();
    for (std::int32_t row = 0; row < drawnHeight; ++row) {
        for (std::int32_t column = 0; column < drawnWidth;
             ++column, pixel += Graphics::StoredPixelBytes) {
            view->SetPixel(left + column, top + row,
                           Kelsa::ToScreenColor(Graphics::ReadStoredPixel(pixel)));
        }
    }
}

}  // namespace Orvo::Tessel
