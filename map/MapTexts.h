// The texts of the map subsystem: the captions of the map's and the zone
// counter's operations and the messages they raise, all in one place.
#pragma once

#include <string_view>

namespace Orvo::Tessel::Texts {

// Captions.
constexpr std::u16string_view CaptionEdit = u"Harita Düzenleme Hatası";
constexpr std::u16string_view CaptionAccess = u"Harita Erişim Hatası";
constexpr std::u16string_view CaptionProcess = u"Harita İşleme Hatası";
constexpr std::u16string_view CaptionDisplay = u"Harita Görüntüleme Hatası";

// Messages.
constexpr std::u16string_view BadCoordinates = u"Harita koordinatlari doğru değil!";
constexpr std::u16string_view BadSize = u"Harita boyutlandırma değerleri geçerli değil!";
constexpr std::u16string_view BadZoneCount = u"Harita alan sayısı geçerli değil!";
constexpr std::u16string_view ZoneCountUnreadable = u"Harita bölge sayısı alınamadı!";
// A zone fill answered false and left its seed unfilled: counting stops there
// with the count reached, which follows the text.
constexpr std::u16string_view CountingStopped =
    u"Bir bölge doldurulamadığı için bölge sayımı durduruldu. Sayılan bölge sayısı: ";
constexpr std::u16string_view ScaleFailed = u"İşlenmiş harita resmi ölçeklendirilemedi!";

// The open command's texts that the viewer and the count tool share: the
// caption of the load step and the name of the image loaded from the file.
constexpr std::u16string_view CaptionLoad = u"Harita Dosyası Açma Hatası";
constexpr std::u16string_view MapImageName = u"Harita Dosyası";

// The name of the image Render makes from the cells.
constexpr std::u16string_view ProcessedImageName = u"İşlenmiş Harita Resmi";

}  // namespace Orvo::Tessel::Texts
