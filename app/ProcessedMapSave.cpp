// The save command's writing (see ProcessedMapSave.h).
#include "app/ProcessedMapSave.h"

#include <QCoreApplication>
#include <filesystem>
#include <string>
#include <system_error>

#include "error/Exception.h"
#include "error/Handlers.h"
#include "error/SystemReason.h"
#include "map/Map.h"
#include "output/PngWriter.h"

namespace {

namespace Texts {
constexpr const char* Caption = QT_TRANSLATE_NOOP("ProcessedMapSave", "Harita Kaydetme Hatası");
constexpr const char* CannotWrite =
    QT_TRANSLATE_NOOP("ProcessedMapSave", "İşlenmiş harita kaydedilemedi: ");
constexpr const char* IsInput =
    QT_TRANSLATE_NOOP("ProcessedMapSave", "Açılan harita dosyasının üzerine yazılamaz: ");
constexpr const char* NoMemory = QT_TRANSLATE_NOOP("ProcessedMapSave", "bellek yetersiz");
constexpr const char* NoCells = QT_TRANSLATE_NOOP("ProcessedMapSave", "haritada hücre yok");
}  // namespace Texts

// The text in the viewer's language (ViewerLanguage.h).
QString Tr(const char* text) {
    return QCoreApplication::translate("ProcessedMapSave", text);
}

std::u16string TrU(const char* text) {
    return Tr(text).toStdU16String();
}

[[noreturn]] void Fail(const std::u16string& text) {
    throw Orvo::Error::Exception(text, std::u16string(TrU(Texts::Caption)));
}

// True when both name the same existing file.
bool SameFile(const QString& first, const QString& second) {
    std::error_code error;
    return !second.isEmpty() &&
           std::filesystem::equivalent(first.toStdString(), second.toStdString(), error) && !error;
}

}  // namespace

bool SaveProcessedMap(const Orvo::Tessel::Map& map, const QString& path, const QString& inputPath) {
    return Orvo::Error::RunHandled(TrU(Texts::Caption), false, [&] {
        const std::u16string shownPath = path.toStdU16String();
        if (SameFile(path, inputPath)) {
            Fail(TrU(Texts::IsInput) + shownPath);
        }
        std::int32_t width = 0;
        std::int32_t height = 0;
        map.GetSize(width, height);
        const Orvo::Tessel::MapCell* cells = map.GetCells();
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
            case Outcome::FileFailed:
                Fail(TrU(Texts::CannotWrite) + shownPath + u"\n" +
                     Orvo::Error::SystemReasonText(failure.errorNumber));
            case Outcome::BadSize:
                Fail(TrU(Texts::CannotWrite) + shownPath + u"\n" + TrU(Texts::NoCells));
            case Outcome::EncoderFailed:
                break;
        }
        Fail(TrU(Texts::CannotWrite) + shownPath + u"\n" + TrU(Texts::NoMemory));
    });
}
