// The vector save command's dialog and writing (see ZoneVectorSave.h): the
// map's labels written out once, traced, and handed to the writer the
// extension names.
#include "app/ZoneVectorSave.h"

#include <QFileDialog>
#include <QFileInfo>
#include <string>
#include <vector>

#include "app/PictureFiles.h"
#include "app/ViewerTexts.h"
#include "error/Exception.h"
#include "error/Handlers.h"
#include "map/Map.h"
#include "memory/LargeBuffer.h"
#include "output/GeoJsonWriter.h"
#include "output/SvgWriter.h"
#include "zones/ZoneOutlines.h"

namespace {

using Texts = ViewerTexts::ZoneVectorSave;
constexpr ViewerTexts::Translator<Texts> Tr;

// Throws, so a check in SaveZoneVectors that calls it needs no return of its own. The exception
// carries the caption with the text.
[[noreturn]] void Fail(const std::u16string& text) {
    throw Orvo::Error::Exception(text, std::u16string(Tr.U(Texts::Caption)));
}

}  // namespace

QString ChooseZoneVectorFile(QWidget* parent, const QString& inputPath) {
    const QFileInfo opened(inputPath);
    QString filter;
    // The proposed name drops only the last extension of the opened picture: "city.v2.png" gives
    // "city.v2" plus the suffix.
    QString path = QFileDialog::getSaveFileName(
        parent, Tr(Texts::DialogTitle),
        opened.dir().filePath(opened.completeBaseName() + Texts::SavedSuffix),
        Texts::GeoJsonFilter + QStringLiteral(";;") + Texts::SvgFilter, &filter,
        QFileDialog::DontUseNativeDialog);
    // Only a name with no extension is completed, and a filter other than the SVG one counts as
    // GeoJSON. A name such as "map.png" stays as typed and is refused in SaveZoneVectors.
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty()) {
        path += filter == Texts::SvgFilter ? QStringLiteral(".svg") : QStringLiteral(".geojson");
    }
    return path;
}

bool SaveZoneVectors(const Orvo::Tessel::Map& map, const QString& path, const QString& inputPath) {
    return Orvo::Error::RunHandled(Tr.U(Texts::Caption), false, [&] {
        const std::u16string shownPath = path.toStdU16String();
        // Tested before any other work, so the opened picture is refused whatever its extension.
        if (IsSameFile(path, inputPath)) {
            Fail(Tr.U(Texts::IsInput) + shownPath);
        }
        // Lower case, so that "MAP.SVG" is written as SVG too.
        const QString suffix = QFileInfo(path).suffix().toLower();
        const bool svg = suffix == QStringLiteral("svg");
        if (!svg && suffix != QStringLiteral("geojson")) {
            Fail(Tr.U(Texts::CannotWrite) + shownPath + u"\n" + Tr.U(Texts::UnknownFormat));
        }
        std::int32_t width = 0;
        std::int32_t height = 0;
        map.GetSize(width, height);
        // The colours shown, zone k's at k (the border's, black, at 0).
        std::vector<Orvo::Graphics::Color> shown;
        // The sizes must be above zero before they become std::size_t below, where a negative one
        // would turn into a huge cell count.
        if (!map.HasZoneLabels() || !map.GetZoneColours(shown) || width <= 0 || height <= 0) {
            Fail(Tr.U(Texts::CannotWrite) + shownPath + u"\n" + Tr.U(Texts::NoZones));
        }
        // Moves each colour up one place, so that a label indexes its colour directly. With three
        // zones the list holds four entries, and Trace is given 4 - 1 = 3.
        shown.insert(shown.begin(), Orvo::Graphics::Color{0, 0, 0, 255});
        Orvo::Tessel::ZoneOutlines outlines;
        {
            // Widened before multiplying: 50,000 x 50,000 cells do not fit in 32 bits. The labels
            // take four bytes a cell and are released at the end of this block, before the file is
            // written, so outlines must not need them afterwards.
            const std::size_t cells = std::size_t(width) * std::size_t(height);
            Orvo::Memory::LargeBuffer labels(cells * sizeof(std::uint32_t));
            auto* written = static_cast<std::uint32_t*>(labels.GetData());
            if (!map.WriteZoneLabels(written)) {
                Fail(Tr.U(Texts::CannotWrite) + shownPath + u"\n" + Tr.U(Texts::NoZones));
            }
            // The row stride is the width itself, since the labels are packed without padding.
            outlines.Trace(written, width, height, std::size_t(width),
                           static_cast<std::uint32_t>(shown.size() - 1));
        }
        Orvo::Output::WriteFailure failure;
        const bool saved =
            svg ? Orvo::Output::SvgWriter::WriteFile(path.toStdString(), outlines, shown, failure)
                : Orvo::Output::GeoJsonWriter::WriteFile(path.toStdString(), outlines, shown,
                                                         failure);
        if (!saved) {
            Fail(Tr.U(Texts::CannotWrite) + shownPath + u"\n" +
                 QString::fromStdString(failure.Reason()).toStdU16String());
        }
        return true;
    });
}
