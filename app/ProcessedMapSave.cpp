// The save command's writing (see ProcessedMapSave.h).
#include "app/ProcessedMapSave.h"

#include <string>

#include "app/PictureFiles.h"
#include "app/ViewerTexts.h"
#include "error/Exception.h"
#include "error/Handlers.h"
#include "error/SystemReason.h"
#include "map/Map.h"
#include "output/PngWriter.h"

namespace {

using Texts = ViewerTexts::ProcessedMapSave;
constexpr ViewerTexts::Translator<Texts> Tr;

// Being noreturn, it lets the switch cases below end in a call to it without a break.
[[noreturn]] void Fail(const std::u16string& text) {
    throw Orvo::Error::Exception(text, std::u16string(Tr.U(Texts::Caption)));
}

}  // namespace

// The work runs in a lambda under RunHandled: it either returns true or leaves through the
// exception Fail throws, for which false is the answer handed over.
bool SaveProcessedMap(const Orvo::Tessel::Map& map, const QString& path, const QString& inputPath) {
    return Orvo::Error::RunHandled(Tr.U(Texts::Caption), false, [&] {
        const std::u16string shownPath = path.toStdU16String();
        // Has to come before the writer is called, since the target would otherwise replace the
        // opened picture.
        if (IsSameFile(path, inputPath)) {
            Fail(Tr.U(Texts::IsInput) + shownPath);
        }
        std::int32_t width = 0;
        std::int32_t height = 0;
        map.GetSize(width, height);
        const Orvo::Tessel::MapCell* cells = map.GetCells();
        // Fills one row of three bytes per pixel. The cells lie row after row, so with a width of
        // 100 row 2 starts at cell 200; the product is taken in size_t because it may not fit 32
        // bits.
        const auto rows = [&](std::int32_t y, std::uint8_t* rgb) {
            const Orvo::Tessel::MapCell* cell =
                cells + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
            for (std::int32_t x = 0; x < width; ++x, ++cell, rgb += 3) {
                rgb[0] = cell->color.red;
                rgb[1] = cell->color.green;
                rgb[2] = cell->color.blue;
            }
        };
        Orvo::Output::WriteFailure failure;
        using Outcome = Orvo::Output::PngWriter::Outcome;
        switch (
            Orvo::Output::PngWriter::WriteFile(path.toStdString(), width, height, rows, failure)) {
            case Outcome::Written:
                return true;
            // The one outcome whose message takes its reason from failure.errorNumber.
            case Outcome::FileFailed:
                Fail(Tr.U(Texts::CannotWrite) + shownPath + u"\n" +
                     Orvo::Error::SystemReasonText(failure.errorNumber));
            case Outcome::BadSize:
                Fail(Tr.U(Texts::CannotWrite) + shownPath + u"\n" + Tr.U(Texts::NoCells));
            case Outcome::EncoderFailed:
                // Leaves the switch for the Fail below it, which ends the lambda for this outcome.
                break;
        }
        Fail(Tr.U(Texts::CannotWrite) + shownPath + u"\n" + Tr.U(Texts::NoMemory));
    });
}
