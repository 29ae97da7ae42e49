// The texts of image loading: the caption of the load, the messages of its
// steps, and the reasons that follow "Resim dosyası yüklenemedi!" when the
// decoding process refuses a picture or fails, all in one place.
#pragma once

#include <string_view>

namespace Orvo::Graphics::ImageTexts {

constexpr std::u16string_view CaptionLoad = u"Resim Yükleme Hatası";

// The steps of the load.
constexpr std::u16string_view NoFileName = u"Resim dosyası ismi seçilmemiş";
constexpr std::u16string_view NotFound = u"Resim dosyası bulunamadı!";
constexpr std::u16string_view NotLoaded = u"Resim dosyası yüklenemedi!";
constexpr std::u16string_view NotConverted = u"Resim dosyası dönüştürülemedi!";
constexpr std::u16string_view NoWidth = u"Resim dosyası genişliği alınamadı";
constexpr std::u16string_view NoHeight = u"Resim dosyası yüksekliği alınamadı";
constexpr std::u16string_view NoDepth = u"Resim dosyası pixel bilgisi okunamadı";
// Followed by the system's text for the last error.
constexpr std::u16string_view NoPixels = u"Resim dosyası pikselleri alınamadı :\n\n";

// Between NotLoaded and a reason.
constexpr std::u16string_view ReasonSeparator = u"\n\n";

// Reasons. Pieces around numbers are written in order: TooLarge1 width
// TooLarge2 height TooLarge3 megabytes TooLarge4 limit TooLarge5.
constexpr std::u16string_view TooLarge1 = u"Resim çok büyük: ";
constexpr std::u16string_view TooLarge2 = u" x ";
constexpr std::u16string_view TooLarge3 = u" piksel, yaklaşık ";
constexpr std::u16string_view TooLarge4 = u" MB bellek gerekiyor; kullanılabilecek bellek ";
constexpr std::u16string_view TooLarge5 = u" MB.";
// FileTooLarge1 size FileTooLarge2 limit FileTooLarge3.
constexpr std::u16string_view FileTooLarge1 = u"Dosya çok büyük: ";
constexpr std::u16string_view FileTooLarge2 = u" MB; en çok ";
constexpr std::u16string_view FileTooLarge3 = u" MB okunabilir.";
// Followed by the system's text.
constexpr std::u16string_view Unreadable = u"Dosya okunamadı: ";
constexpr std::u16string_view DecoderMissing = u"Resim çözücü (halvora-decode) bulunamadı.";
// Followed by the system's text.
constexpr std::u16string_view DecoderNotStarted = u"Resim çözücü başlatılamadı: ";
// DecoderCrashed1 signal number DecoderCrashed2.
constexpr std::u16string_view DecoderCrashed1 = u"Resim çözücü çöktü (sinyal ";
constexpr std::u16string_view DecoderCrashed2 = u"); dosya bozuk ya da zararlı olabilir.";
constexpr std::u16string_view DecoderOutOfCpu =
    u"Resim çözücü işlemci süresi sınırını aştı ve durduruldu.";
// DecoderTimedOut1 seconds DecoderTimedOut2.
constexpr std::u16string_view DecoderTimedOut1 = u"Resim çözümü ";
constexpr std::u16string_view DecoderTimedOut2 = u" saniyede bitmedi; çözücü durduruldu.";
constexpr std::u16string_view DecoderGarbage = u"Resim çözücüden geçersiz yanıt alındı.";

}  // namespace Orvo::Graphics::ImageTexts
