// The viewer's border rule: the setting's values, the automatic rule's
// borders set cell by cell, and the verdict from the map's own labels.
#include "app/ViewerBorderRule.h"

#include <cstddef>
#include <cstdint>

#include "graphics/Image.h"
#include "map/Map.h"
#include "memory/LargeBuffer.h"
#include "zones/DarkLines.h"

namespace ViewerBorderRule {

// Turns a setting value into a border rule, adds the automatic rule's borders to a map and judges
// the finished count. The functions share no state: the caller gives the same BorderSetting to
// MarkBorders before the count and to Judge after it, as Judge needs the labels kept from that
// count.
Orvo::Tessel::BorderSetting SettingOf(int value) {
    if (value == AutomaticThreshold) {
        return {0, true};
    }
    // Other values are clamped to a byte: -5 becomes 0 and 300 becomes 255.
    return {static_cast<std::uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value), false};
}

void MarkBorders(Orvo::Tessel::Map& map, const Orvo::Graphics::Image& image,
                 Orvo::Tessel::BorderSetting setting) {
    const std::int32_t width = image.GetWidth();
    const std::int32_t height = image.GetHeight();
    if (!setting.automatic || width <= 0 || height <= 0) {
        return;
    }
    const std::size_t cells = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    Orvo::Memory::LargeBuffer maskBuffer(cells);
    auto* mask = static_cast<std::uint8_t*>(maskBuffer.GetData());
    // The stride of width * 4 requires image rows packed at four bytes a pixel; the mask has one
    // byte a cell, without padding.
    Orvo::Tessel::DarkLines::FindBorders(image.GetBits(), static_cast<std::size_t>(width) * 4,
                                         width, height, mask);
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = mask + static_cast<std::size_t>(y) * width;
        for (std::int32_t x = 0; x < width; ++x) {
            // Borders are only added here; a cell that is one already is not set again.
            if (row[x] != 0 && !map.IsBorder(x, y)) {
                map.SetBorder(x, y);
            }
        }
    }
}

Orvo::Tessel::CountVerdict Judge(const Orvo::Tessel::Map& map, const Orvo::Graphics::Image& image,
                                 Orvo::Tessel::BorderSetting setting) {
    const Orvo::Tessel::ZoneLabeller* labels = map.GetZoneLabeller();
    if (labels == nullptr) {
        return {};
    }
    return Orvo::Tessel::CountVerdict::Judge(
        image.GetBits(), static_cast<std::size_t>(image.GetWidth()) * 4, *labels, setting);
}

}  // namespace ViewerBorderRule
