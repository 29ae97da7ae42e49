// The processed map to PNG. The rows are filled from the cells into one
// buffer of our own (huge pages: its first touch is the costly part), bottom
// row first as the image library keeps them, wrapped in a bitmap header
// without a copy, then saved in one call.
//
// A map of at most 256 colours (few zones, or zones sharing colours) is
// written as an 8-bit palette picture: one byte per pixel to touch, and PNG
// rows of palette indices are compressed without the per-row filter search
// that RGB rows get. The palette is built while the indices are written; at
// the 257th colour the writer starts again with 24-bit rows. Either way the
// file holds exactly the cells' colours.
#include "cli/ProcessedMapWriter.h"

#include <FreeImage.h>

#include <array>
#include <memory>
#include <new>
#include <vector>

#include "cli/CountTexts.h"
#include "error/Exception.h"
#include "error/Handlers.h"
#include "error/TextConversion.h"
#include "map/LargeBuffer.h"

namespace Orvo::Count {

namespace {

using Rows = std::unique_ptr<Tessel::LargeBuffer>;

Rows AllocateRows(std::size_t bytes) {
    try {
        return std::make_unique<Tessel::LargeBuffer>(bytes);
    } catch (const std::bad_alloc&) {
        throw Error::Exception(CountTexts::NoMemoryForPicture, CountTexts::CaptionTool);
    }
}

std::size_t PitchOf(std::int32_t width, std::size_t bytesPerPixel) {
    return (std::size_t(width) * bytesPerPixel + 3) & ~std::size_t(3);
}

// Writes each cell's palette index into 8-bit rows, adding colours (as
// 0xRRGGBB) to the palette as they appear. Answers false at the 257th colour.
bool FillIndexedRows(const Tessel::MapCell* cells, std::int32_t width, std::int32_t height,
                     std::size_t pitch, BYTE* bottomRow, std::vector<std::uint32_t>& palette) {
    // Open addressing over colour + 1, so that 0 marks a free slot.
    constexpr std::size_t Slots = 1024;
    std::array<std::uint32_t, Slots> keys{};
    std::array<BYTE, Slots> indices{};
    std::uint32_t lastKey = 0;
    BYTE lastIndex = 0;
    for (std::int32_t y = 0; y < height; ++y) {
        const Tessel::MapCell* row = cells + std::size_t(y) * std::size_t(width);
        BYTE* line = bottomRow + std::size_t(height - 1 - y) * pitch;
        for (std::int32_t x = 0; x < width; ++x) {
            const Graphics::Color& c = row[x].color;
            std::uint32_t key = ((std::uint32_t(c.red) << 16) | (std::uint32_t(c.green) << 8) |
                                 std::uint32_t(c.blue)) +
                                1;
            if (key != lastKey) {
                std::size_t slot = (key * 2654435761u) >> 22;
                while (keys[slot] != 0 && keys[slot] != key) {
                    slot = (slot + 1) % Slots;
                }
                if (keys[slot] == 0) {
                    if (palette.size() == 256) {
                        return false;
                    }
                    keys[slot] = key;
                    indices[slot] = static_cast<BYTE>(palette.size());
                    palette.push_back(key - 1);
                }
                lastKey = key;
                lastIndex = indices[slot];
            }
            line[x] = lastIndex;
        }
    }
    return true;
}

void FillColourRows(const Tessel::MapCell* cells, std::int32_t width, std::int32_t height,
                    std::size_t pitch, BYTE* bottomRow) {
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
}

}  // namespace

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
        std::vector<std::uint32_t> palette;
        std::size_t pitch = PitchOf(width, 1);
        Rows rows = AllocateRows(pitch * std::size_t(height));
        bool indexed = FillIndexedRows(cells, width, height, pitch,
                                       static_cast<BYTE*>(rows->GetData()), palette);
        if (!indexed) {
            rows.reset();
            pitch = PitchOf(width, 3);
            rows = AllocateRows(pitch * std::size_t(height));
            FillColourRows(cells, width, height, pitch, static_cast<BYTE*>(rows->GetData()));
        }
        // A header over our rows, without a copy of them.
        std::unique_ptr<FIBITMAP, void (*)(FIBITMAP*)> bitmap(
            FreeImage_ConvertFromRawBitsEx(FALSE, static_cast<BYTE*>(rows->GetData()), FIT_BITMAP,
                                           width, height, static_cast<int>(pitch), indexed ? 8 : 24,
                                           FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK,
                                           FALSE),
            &FreeImage_Unload);
        if (!bitmap) {
            throw Error::Exception(CountTexts::NoMemoryForPicture, CountTexts::CaptionTool);
        }
        if (indexed) {
            RGBQUAD* entries = FreeImage_GetPalette(bitmap.get());
            for (std::size_t i = 0; i < palette.size(); ++i) {
                entries[i].rgbRed = BYTE(palette[i] >> 16);
                entries[i].rgbGreen = BYTE(palette[i] >> 8);
                entries[i].rgbBlue = BYTE(palette[i]);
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
