// The texts of loading a picture: the messages of the load's steps and the
// reasons that follow "Resim dosyası yüklenemedi!" when a picture is refused
// or its decoding fails, all in one place. Only LoadOutcome puts them
// together.
#pragma once

#include <string_view>

namespace Orvo::Loader::LoadTexts {

// The caption every failure of a load is shown under.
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
// Beyond the caller's pixel limit: TooLarge1 width TooLarge2 height TooLarge3
// megabytes PixelLimit1 pixels PixelLimit2.
constexpr std::u16string_view PixelLimit1 = u" MB bellek gerekiyor; görüntüleyici en çok ";
constexpr std::u16string_view PixelLimit2 = u" piksellik resim açabilir.";
// After either, where the caller asks for it (the viewer).
constexpr std::u16string_view CountToolHint =
    u"\n\nBu haritanın bölgelerini halvora-count, resmi satır satır okuyarak az bellekle "
    u"sayabilir.";
// FileTooLarge1 size FileTooLarge2 limit FileTooLarge3.
constexpr std::u16string_view FileTooLarge1 = u"Dosya çok büyük: ";
constexpr std::u16string_view FileTooLarge2 = u" MB; en çok ";
constexpr std::u16string_view FileTooLarge3 = u" MB okunabilir.";
constexpr std::u16string_view EmptyFile = u"Dosya boş.";
// Followed by the system's text.
constexpr std::u16string_view Unreadable = u"Dosya okunamadı: ";
constexpr std::u16string_view ChangedWhileRead =
    u"Dosya okunurken değişti (örneğin hâlâ kopyalanıyor); yeniden deneyin.";
constexpr std::u16string_view NotAPicture = u"Dosyanın içeriği bir resim değil.";
// OtherFormat1 content OtherFormat2 name OtherFormat3.
constexpr std::u16string_view OtherFormat1 = u"Dosyanın içeriği ";
constexpr std::u16string_view OtherFormat2 = u" biçiminde, ama adı ";
constexpr std::u16string_view OtherFormat3 = u" biçimini gösteriyor.";
constexpr std::u16string_view Incomplete =
    u"Dosya eksik: başlığında bildirilen piksel verisinin tamamı dosyada yok.";
constexpr std::u16string_view Damaged = u"Dosya bozuk ya da eksik; resim verisi okunamadı.";
constexpr std::u16string_view Unsupported = u"Bu biçim desteklenmiyor";
constexpr std::u16string_view OutOfMemory = u"Resmi yüklemek için bellek yetmedi.";
constexpr std::u16string_view DecoderMissing = u"Resim çözücü (halvora-decode) bulunamadı.";
// Followed by the system's text.
constexpr std::u16string_view DecoderNotStarted = u"Resim çözücü başlatılamadı: ";
// DecoderCrashed1 signal number DecoderCrashed2.
constexpr std::u16string_view DecoderCrashed1 = u"Resim çözücü çöktü (sinyal ";
constexpr std::u16string_view DecoderCrashed2 = u"); dosya bozuk ya da zararlı olabilir.";
constexpr std::u16string_view DecoderBlockedCall =
    u"Resim çözücünün ihtiyaç duyduğu bir sistem çağrısı engellendi. Bu, dosyanın değil "
    u"programın bir hatasıdır.";
constexpr std::u16string_view DecoderOutOfCpu =
    u"Resim çözücü işlemci süresi sınırını aştı ve durduruldu.";
// DecoderTimedOut1 seconds DecoderTimedOut2.
constexpr std::u16string_view DecoderTimedOut1 = u"Resim çözümü ";
constexpr std::u16string_view DecoderTimedOut2 = u" saniyede bitmedi; çözücü durduruldu.";
constexpr std::u16string_view DecoderGarbage = u"Resim çözücüden geçersiz yanıt alındı.";
// NotConfined1 step NotConfined2.
constexpr std::u16string_view NotConfined1 = u"Resim çözücü güvenli çalışma ortamını kuramadı (";
constexpr std::u16string_view NotConfined2 = u"); dosya çözülmedi.";
constexpr std::u16string_view StepDescriptors = u"dosya tanıtıcıları";
constexpr std::u16string_view StepLimits = u"kaynak sınırları";
constexpr std::u16string_view StepPrivileges = u"yetki kısıtlaması";
constexpr std::u16string_view StepFilter = u"sistem çağrısı süzgeci";

}  // namespace Orvo::Loader::LoadTexts
