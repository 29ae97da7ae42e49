// The texts of the image itself: the caption its load shows every failure
// under. The messages and reasons of loading are in loader/LoadTexts.h.
#pragma once

#include <string_view>

namespace Orvo::Graphics::ImageTexts {

constexpr std::u16string_view CaptionLoad = u"Resim Yükleme Hatası";

}  // namespace Orvo::Graphics::ImageTexts
