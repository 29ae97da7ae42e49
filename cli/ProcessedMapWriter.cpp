// The processed map to PNG: one 24-bit bitmap filled row by row from the cells
// (the library keeps the bottom row first, so row y goes to scanline
// height - 1 - y), then one save call.
#include "cli/ProcessedMapWriter.h"

#include <FreeImage.h>

#include <memory>

#include "cli/CountTexts.h"
#include "error/Exception.h"
#include "error/Handlers.h"
#include "error/TextConversion.h"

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
        std::unique_ptr<FIBITMAP, void (*)(FIBITMAP*)> bitmap(FreeImage_Allocate(width, height, 24),
                                                              &FreeImage_Unload);
        if (!bitmap) {
            throw Error::Exception(CountTexts::NoMemoryForPicture, CountTexts::CaptionTool);
        }
        for (std::int32_t y = 0; y < height; ++y) {
            const Tessel::MapCell* row = cells + std::size_t(y) * std::size_t(width);
            BYTE* line = FreeImage_GetScanLine(bitmap.get(), height - 1 - y);
            for (std::int32_t x = 0; x < width; ++x) {
                line[FI_RGBA_RED] = row[x].color.red;
                line[FI_RGBA_GREEN] = row[x].color.green;
                line[FI_RGBA_BLUE] = row[x].color.blue;
                line += 3;
            }
        }
        if (!FreeImage_Save(FIF_PNG, bitmap.get(), path.c_str(), PNG_Z_BEST_SPEED)) {
            throw Error::Exception(CountTexts::CannotWrite + Error::FromUtf8(path),
                                   CountTexts::CaptionTool);
        }
        return true;
    });
}

}  // namespace Orvo::Count
