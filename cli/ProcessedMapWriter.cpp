// The processed map to PNG: each row of cells becomes a row of RGB bytes for
// the checked writer, which asks for it once or twice (palette search, then
// the data). No picture-sized buffer is made.
#include "cli/ProcessedMapWriter.h"

#include "cli/CountTexts.h"
#include "cli/NameText.h"
#include "error/Exception.h"
#include "error/Handlers.h"
#include "error/TextConversion.h"
#include "output/PngWriter.h"

namespace Orvo::Count {

bool ProcessedMapWriter::Write(const Tessel::MapCell* cells, std::int32_t width,
                               std::int32_t height, const std::string& path) {
    using Output::PngWriter;
    return Error::RunHandled(CountTexts::CaptionTool, false, [&] {
        if (cells == nullptr || width <= 0 || height <= 0) {
            throw Error::Exception(CountTexts::NothingToWrite, CountTexts::CaptionTool);
        }
        const auto rows = [&](std::int32_t y, std::uint8_t* rgb) {
            const Tessel::MapCell* cell = cells + std::size_t(y) * std::size_t(width);
            for (std::int32_t x = 0; x < width; ++x, ++cell, rgb += 3) {
                rgb[0] = cell->color.red;
                rgb[1] = cell->color.green;
                rgb[2] = cell->color.blue;
            }
        };
        Output::WriteFailure failure;
        switch (PngWriter::WriteFile(path, width, height, rows, failure)) {
            case PngWriter::Outcome::Written:
                return true;
            case PngWriter::Outcome::FileFailed:
                throw Error::Exception(
                    CountTexts::CannotWrite +
                        Error::FromUtf8(NameText::Readable(path) + ": " + failure.Reason()),
                    CountTexts::CaptionTool);
            case PngWriter::Outcome::BadSize:
                throw Error::Exception(CountTexts::NothingToWrite, CountTexts::CaptionTool);
            case PngWriter::Outcome::EncoderFailed:
                break;
        }
        throw Error::Exception(CountTexts::NoMemoryForPicture, CountTexts::CaptionTool);
    });
}

}  // namespace Orvo::Count
