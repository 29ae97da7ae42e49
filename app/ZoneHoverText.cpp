// The second status panel's text for the cell under the mouse (see
// ZoneHoverText.h).
#include "app/ZoneHoverText.h"

#include "app/ViewerTexts.h"
#include "map/Map.h"

namespace {
using Texts = ViewerTexts::HoverText;
constexpr ViewerTexts::Translator<Texts> Tr;

}  // namespace

QString ZoneHoverText(const Orvo::Tessel::Map& map, std::int32_t x, std::int32_t y,
                      const std::vector<Orvo::Tessel::GapBridge>& bridges) {
    // The check must come first: the index computed below holds only for a cell inside the map.
    if (!map.IsInside(x, y)) {
        return {};
    }
    std::int32_t width = 0;
    std::int32_t height = 0;
    map.GetSize(width, height);
    // Cells lie row by row, so in a map 10 wide cell (3, 2) is at 2 * 10 + 3 = 23.
    const Orvo::Tessel::MapCell& cell =
        map.GetCells()[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                       static_cast<std::size_t>(x)];
    QString text = Tr(Texts::Position).arg(x).arg(y);
    // A border cell is answered before the labels are asked for, so borders and bridges are named
    // even in a map without labels.
    if (cell.border) {
        return text + (Orvo::Tessel::GapBridges::IsBridgeCell(bridges, x, y) ? Tr(Texts::Bridge)
                                                                             : Tr(Texts::Border));
    }
    if (!map.HasZoneLabels()) {
        return text;
    }
    const std::uint32_t zone = map.GetZoneAt(x, y);
    // The numbers fill the zone part alone, before it is joined to the finished position text.
    return text + Tr(Texts::Zone)
                      .arg(zone)
                      .arg(map.GetZoneArea(zone))
                      .arg(cell.color.red)
                      .arg(cell.color.green)
                      .arg(cell.color.blue);
}
