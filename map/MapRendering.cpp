// The rendering of a processed map (see MapRendering.h).
#include "map/MapRendering.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "error/Exception.h"
#include "error/WorkProgress.h"
#include "map/MapTexts.h"
#include "memory/LargeBuffer.h"

namespace Orvo::Tessel {

namespace {

[[noreturn]] void ThrowScaleFailed() {
    throw Error::Exception(std::u16string(Texts::ScaleFailed),
                           std::u16string(Texts::CaptionDisplay));
}

// The render's progress in quarters: the memory of the pixels made ready,
// the pixels made from the cells (row by row), the image's copy of them, the
// scale.
constexpr std::uint64_t RenderQuarters = 4;
constexpr std::int32_t RowsPerReport = 64;

void ReportRendered(std::uint64_t quarters, std::uint64_t ofRows, std::uint64_t rows) {
    const std::uint64_t total = RenderQuarters * std::max<std::uint64_t>(rows, 1);
    Error::ReportWork(Error::WorkStage::Rendering, quarters * rows + ofRows, total);
}

// The processed image of the cells' colours, in the raster's storage order.
Graphics::Image* MakeProcessedImage(const MapCell* cells, std::int32_t width, std::int32_t height) {
    const auto w = static_cast<std::size_t>(width);
    const auto rows = static_cast<std::uint64_t>(height);
    const std::size_t bytes = w * static_cast<std::size_t>(height) * Graphics::StoredPixelBytes;
    // A large buffer is made ready in steps: the first quarter.
    std::uint8_t* memory = static_cast<std::uint8_t*>(
        Memory::LargeBuffer::Allocate(bytes, [rows](std::size_t ready, std::size_t total) {
            ReportRendered(0,
                           static_cast<std::uint64_t>(static_cast<double>(ready) /
                                                      static_cast<double>(total) * rows),
                           rows);
        }));
    const std::unique_ptr<std::uint8_t, std::function<void(std::uint8_t*)>> buffer(
        memory, [bytes](std::uint8_t* held) { Memory::LargeBuffer::Free(held, bytes); });
    auto* pixel = memory;
    for (std::int32_t y = 0; y < height; ++y) {
        if (y % RowsPerReport == 0) {
            ReportRendered(1, static_cast<std::uint64_t>(y), rows);
        }
        const MapCell* cell = cells + static_cast<std::size_t>(y) * w;
        for (std::size_t x = 0; x < w; ++x, pixel += Graphics::StoredPixelBytes) {
            Graphics::WriteStoredPixel(pixel, cell[x].color);
        }
    }
    // The image's copy reports its rows: they are the third quarter.
    const Error::ScopedWorkPart copying(Error::WorkStage::Rendering, 2, RenderQuarters);
    return new Graphics::Image(std::u16string(Texts::ProcessedImageName), memory, width, height);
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
    {
        const Error::ScopedWorkPart scaling(Error::WorkStage::Rendering, 3, RenderQuarters);
        if (!processedImage->Scale(drawnWidth, drawnHeight) ||
            processedImage->GetBits() == nullptr) {
            ThrowScaleFailed();
        }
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
