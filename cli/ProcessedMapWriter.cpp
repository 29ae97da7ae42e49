// The processed map to PNG: 24-bit rows filled from the cells into one
// buffer of our own (huge pages: its first touch is the costly part), bottom
// row first as the image library keeps them, wrapped in a bitmap header
// without a copy, then one save call.
#include "cli/ProcessedMapWriter.h"

#include <FreeImage.h>

#include <memory>
#include <new>

#include "cli/CountTexts.h"
#include "error/Exception.h"
#include "error/Handlers.h"
#include "error/TextConversion.h"
#include "map/LargeBuffer.h"

namespace Orvo::Count {

ProcessedMapWriter::ProcessedMapWriter() {
    FreeImage_Initialise(FALSE);
}

ProcessedMapWriter::~ProcessedMapWriter() {
    FreeImage_DeInitialise();
}

bool ProcessedMapWriter::Write(const Tessel::MapCell* cells, std::int32_t width,
                               std::int32_t height, const std::string& path) const {
    return Error::RunHandled(CountTexts::CaptionTool, false, [&] {
        if (cells == nullptr || width <= 0 || height <= 0) {
            throw Error::Exception(CountTexts::NothingToWrite, CountTexts::CaptionTool);
        }
        const std::size_t pitch = (std::size_t(width) * 3 + 3) & ~std::size_t(3);
        std::unique_ptr<Tessel::LargeBuffer> pixels;
        try {
            pixels = std::make_unique<Tessel::LargeBuffer>(pitch * std::size_t(height));
        } catch (const std::bad_alloc&) {
            throw Error::Exception(CountTexts::NoMemoryForPicture, CountTexts::CaptionTool);
        }
        auto* bottomRow = static_cast<BYTE*>(pixels->GetData());
        for (std::int32_t y = 0; y < height; ++y) {
            const Tessel::MapCell* row = cells + std::size_t(y) * std::size_t(width);
            BYTE* line = bottomRow + std::size_t(height - 1 - y) * pitch;
            for (std::int32_t x = 0; x < width; ++x) {
                line[FI_RGBA_RED] = row[x].color.red;
                line[FI_RGBA_GREEN] = row[x].color.green;
                line[FI_RGBA_BLUE] = row[x].color.blue;
                line += 3;
            }
        }
        // A header over our rows, without a copy of them.
        std::unique_ptr<FIBITMAP, void (*)(FIBITMAP*)> bitmap(
            FreeImage_ConvertFromRawBitsEx(FALSE, bottomRow, FIT_BITMAP, width, height,
                                           static_cast<int>(pitch), 24, FI_RGBA_RED_MASK,
                                           FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK, FALSE),
            &FreeImage_Unload);
        if (!bitmap) {
            throw Error::Exception(CountTexts::NoMemoryForPicture, CountTexts::CaptionTool);
        }
        if (!FreeImage_Save(FIF_PNG, bitmap.get(), path.c_str(), PNG_Z_BEST_SPEED)) {
            throw Error::Exception(CountTexts::CannotWrite + Error::FromUtf8(path),
                                   CountTexts::CaptionTool);
        }
        return true;
    });
}

}  // namespace Orvo::Count
