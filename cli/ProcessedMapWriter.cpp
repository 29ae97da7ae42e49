// The processed map to PNG: each row's runs become a row of RGB bytes for
// the checked writer, which asks for it once or twice (palette search, then
// the data).
#include "cli/ProcessedMapWriter.h"

#include <cstring>

#include "cli/CountTexts.h"
#include "cli/NameText.h"
#include "error/Exception.h"
#include "error/Handlers.h"
#include "error/TextConversion.h"
#include "output/PngWriter.h"

namespace Orvo::Count {

bool ProcessedMapWriter::Write(const Tessel::ZoneLabeller& labels,
                               const std::vector<Graphics::Color>& colours,
                               const std::string& path) {
    using Output::PngWriter;
    const std::int32_t width = labels.GetWidth();
    const std::int32_t height = labels.GetHeight();
    return Error::RunHandled(CountTexts::CaptionTool, false, [&] {
        if (width <= 0 || height <= 0 || colours.size() <= labels.GetZoneCount()) {
            throw Error::Exception(CountTexts::NothingToWrite, CountTexts::CaptionTool);
        }
        const auto rows = [&](std::int32_t y, std::uint8_t* rgb) {
            std::memset(rgb, 0, static_cast<std::size_t>(width) * 3);
            for (const auto* run = labels.RowBegin(y); run != labels.RowEnd(y); ++run) {
                const Graphics::Color colour = colours[run->zone];
                std::uint8_t* pixel = rgb + std::size_t{run->start} * 3;
                for (std::uint32_t x = run->start; x < run->end; ++x, pixel += 3) {
                    pixel[0] = colour.red;
                    pixel[1] = colour.green;
                    pixel[2] = colour.blue;
                }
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
