// The viewer's border rule: the value of the "Sınır eşiği..." setting (a
// threshold 0 to 255, or AutomaticThreshold for the automatic rule), the
// automatic rule's lines marked in a map, and the verdict of a map's count
// under the rule it was made with.
//
// Contents:
//   AutomaticThreshold, SettingOf   the setting's values
//   MarkBorders                     the automatic rule's lines into a map
//   Judge                           the verdict of a map's count
#pragma once

#include "zones/BorderSetting.h"
#include "zones/CountVerdict.h"

namespace Orvo::Graphics {
class Image;
}
namespace Orvo::Tessel {
class Map;
}

namespace ViewerBorderRule {

// The setting's value for the automatic rule (Tessel::DarkLines).
inline constexpr int AutomaticThreshold = 256;

// The rule a setting value stands for: 0 to 255 a threshold (0 exact
// black), AutomaticThreshold the automatic rule.
Orvo::Tessel::BorderSetting SettingOf(int value);

// Under the automatic rule, makes every cell of map (built from image under
// the setting's pixel rule) a border cell that the rule takes as one; under
// any other rule does nothing. Before the count. Throws std::bad_alloc,
// WorkCancelled.
void MarkBorders(Orvo::Tessel::Map& map, const Orvo::Graphics::Image& image,
                 Orvo::Tessel::BorderSetting setting);

// The verdict of map's count (after it, while its labels are kept); a
// verdict without doubts when the map has no labels. Throws std::bad_alloc,
// WorkCancelled.
Orvo::Tessel::CountVerdict Judge(const Orvo::Tessel::Map& map, const Orvo::Graphics::Image& image,
                                 Orvo::Tessel::BorderSetting setting);

}  // namespace ViewerBorderRule
