// The texts of the image itself: the caption its load shows every failure
// under, the loader's own. The messages and reasons of loading are in
// loader/LoadTexts.h.
#pragma once

#include <string_view>

#include "loader/LoadTexts.h"

namespace Orvo::Graphics::ImageTexts {

constexpr std::u16string_view CaptionLoad = Loader::LoadTexts::CaptionLoad;

}  // namespace Orvo::Graphics::ImageTexts
