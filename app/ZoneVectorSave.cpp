// The vector save command's dialog and writing (see ZoneVectorSave.h): the
// map's labels written out once, traced, and handed to the writer the
// extension names.
#include "app/ZoneVectorSave.h"

#include <QFileDialog>
#include <QFileInfo>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "error/Exception.h"
#include "error/Handlers.h"
#include "map/Map.h"
#include "memory/LargeBuffer.h"
#include "output/GeoJsonWriter.h"
#include "output/SvgWriter.h"
#include "zones/ZoneOutlines.h"

namespace {

namespace Texts {
constexpr std::u16string_view Caption = u"Harita Kaydetme Hatası";
const std::u16string CannotWrite = u"Bölgeler vektör olarak kaydedilemedi: ";
const std::u16string IsInput = u"Açılan harita dosyasının üzerine yazılamaz: ";
const std::u16string UnknownFormat = u"dosya adı .geojson ya da .svg ile bitmeli";
const std::u16string NoZones = u"haritanın bölgeleri sayılmamış";
const QString DialogTitle = QStringLiteral("Bölgeleri vektör olarak kaydet");
const QString GeoJsonFilter = QStringLiteral("GeoJSON (*.geojson)");
const QString SvgFilter = QStringLiteral("SVG (*.svg)");
const QString SavedSuffix = QStringLiteral("_bolgeler.geojson");
}  // namespace Texts

[[noreturn]] void Fail(const std::u16string& text) {
    throw Orvo::Error::Exception(text, std::u16string(Texts::Caption));
}

// True when both name the same existing file.
bool SameFile(const QString& first, const QString& second) {
    std::error_code error;
    return !second.isEmpty() &&
           std::filesystem::equivalent(first.toStdString(), second.toStdString(), error) && !error;
}

}  // namespace

QString ChooseZoneVectorFile(QWidget* parent, const QString& inputPath) {
    const QFileInfo opened(inputPath);
    QString filter;
    QString path = QFileDialog::getSaveFileName(
        parent, Texts::DialogTitle,
        opened.dir().filePath(opened.completeBaseName() + Texts::SavedSuffix),
        Texts::GeoJsonFilter + QStringLiteral(";;") + Texts::SvgFilter, &filter,
        QFileDialog::DontUseNativeDialog);
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty()) {
        path += filter == Texts::SvgFilter ? QStringLiteral(".svg") : QStringLiteral(".geojson");
    }
    return path;
}

bool SaveZoneVectors(const Orvo::Tessel::Map& map, const QString& path, const QString& inputPath) {
    return Orvo::Error::RunHandled(Texts::Caption, false, [&] {
        const std::u16string shownPath = path.toStdU16String();
        if (SameFile(path, inputPath)) {
            Fail(Texts::IsInput + shownPath);
        }
        const QString suffix = QFileInfo(path).suffix().toLower();
        const bool svg = suffix == QStringLiteral("svg");
        if (!svg && suffix != QStringLiteral("geojson")) {
            Fail(Texts::CannotWrite + shownPath + u"\n" + Texts::UnknownFormat);
        }
        std::int32_t width = 0;
        std::int32_t height = 0;
        map.GetSize(width, height);
        // The colours shown, zone k's at k (the border's, black, at 0).
        std::vector<Orvo::Graphics::Color> shown;
        if (!map.HasZoneLabels() || !map.GetZoneColours(shown) || width <= 0 || height <= 0) {
            Fail(Texts::CannotWrite + shownPath + u"\n" + Texts::NoZones);
        }
        shown.insert(shown.begin(), Orvo::Graphics::Color{0, 0, 0, 255});
        Orvo::Tessel::ZoneOutlines outlines;
        {
            const std::size_t cells = std::size_t(width) * std::size_t(height);
            Orvo::Memory::LargeBuffer labels(cells * sizeof(std::uint32_t));
            auto* written = static_cast<std::uint32_t*>(labels.GetData());
            if (!map.WriteZoneLabels(written)) {
                Fail(Texts::CannotWrite + shownPath + u"\n" + Texts::NoZones);
            }
            outlines.Trace(written, width, height, std::size_t(width),
                           static_cast<std::uint32_t>(shown.size() - 1));
        }
        Orvo::Output::WriteFailure failure;
        const bool saved =
            svg ? Orvo::Output::SvgWriter::WriteFile(path.toStdString(), outlines, shown, failure)
                : Orvo::Output::GeoJsonWriter::WriteFile(path.toStdString(), outlines, shown,
                                                         failure);
        if (!saved) {
            Fail(Texts::CannotWrite + shownPath + u"\n" +
                 QString::fromStdString(failure.Reason()).toStdU16String());
        }
        return true;
    });
}
