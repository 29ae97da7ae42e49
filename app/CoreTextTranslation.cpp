// CoreTextTranslation: see CoreTextTranslation.h.
#include "app/CoreTextTranslation.h"

#include <QCoreApplication>
#include <algorithm>
#include <cerrno>

#include "app/ViewerLanguage.h"
#include "error/SystemReason.h"
#include "graphics/ImageTexts.h"
#include "graphics/RasterBits.h"
#include "loader/LoadTexts.h"
#include "map/MapTexts.h"

namespace {
// Must equal the context written out in each QT_TRANSLATE_NOOP below. The macro needs a literal
// there, because lupdate reads the source text and does not resolve constants. If the two
// differed, the lookup in TranslateCoreText would find no entry and give back the Turkish text,
// with no error.
constexpr const char* Context = "CoreTexts";

// The pieces as the translation file knows them. A test checks that each
// marked text equals the layer's own; the pieces that read the same in every
// language (" x ", " MB.", the blank lines) are left out.
std::vector<CoreText> Listed() {
    namespace Load = Orvo::Loader::LoadTexts;
    namespace Map = Orvo::Tessel::Texts;
    namespace Raster = Orvo::Graphics::RasterBits;
    // The system reasons are fetched by their errno number, so the source searched for is the very
    // text SystemReasonText gives for that number. A reason for a number without a row below, EIO
    // for instance, has no entry of its own and stays as the message brought it.
    const auto reason = [](int errorNumber) { return Orvo::Error::SystemReasonText(errorNumber); };
    // Makes the owned copy that CoreText::source holds. The conversion is spelled out because
    // std::u16string has only an explicit constructor from a view, which the braces of a row would
    // not apply by themselves.
    const auto piece = [](std::u16string_view view) { return std::u16string(view); };
    // Each row pairs the text to search for with the key of its translation; the macro expands to
    // its second argument, a literal, so the pointer stays valid for the whole run. Blanks, colons
    // and line breaks at a piece's ends belong to the match, and a translation has to bring its
    // own, since a number often follows directly. A new piece in one of the layers needs a row
    // here, or its words stay Turkish inside an otherwise translated message. Row order matters
    // only between pieces of equal length.
    return {
        {piece(Load::NoFileName), QT_TRANSLATE_NOOP("CoreTexts", "Resim dosyası ismi seçilmemiş")},
        {piece(Load::NotFound), QT_TRANSLATE_NOOP("CoreTexts", "Resim dosyası bulunamadı!")},
        {piece(Load::NotLoaded), QT_TRANSLATE_NOOP("CoreTexts", "Resim dosyası yüklenemedi!")},
        {piece(Load::NotConverted),
         QT_TRANSLATE_NOOP("CoreTexts", "Resim dosyası dönüştürülemedi!")},
        {piece(Load::NoWidth), QT_TRANSLATE_NOOP("CoreTexts", "Resim dosyası genişliği alınamadı")},
        {piece(Load::NoHeight),
         QT_TRANSLATE_NOOP("CoreTexts", "Resim dosyası yüksekliği alınamadı")},
        {piece(Load::NoDepth),
         QT_TRANSLATE_NOOP("CoreTexts", "Resim dosyası pixel bilgisi okunamadı")},
        {piece(Load::NoPixels),
         QT_TRANSLATE_NOOP("CoreTexts", "Resim dosyası pikselleri alınamadı :\n\n")},
        {piece(Load::TooLarge1), QT_TRANSLATE_NOOP("CoreTexts", "Resim çok büyük: ")},
        {piece(Load::TooLarge3), QT_TRANSLATE_NOOP("CoreTexts", " piksel, yaklaşık ")},
        {piece(Load::TooLarge4),
         QT_TRANSLATE_NOOP("CoreTexts", " MB bellek gerekiyor; kullanılabilecek bellek ")},
        {piece(Load::PixelLimit1),
         QT_TRANSLATE_NOOP("CoreTexts", " MB bellek gerekiyor; görüntüleyici en çok ")},
        {piece(Load::PixelLimit2), QT_TRANSLATE_NOOP("CoreTexts", " piksellik resim açabilir.")},
        {piece(Load::CountToolHint),
         QT_TRANSLATE_NOOP("CoreTexts",
                           "\n\nBu haritanın bölgelerini halvora-count, resmi satır satır okuyarak "
                           "az bellekle sayabilir.")},
        {piece(Load::FileTooLarge1), QT_TRANSLATE_NOOP("CoreTexts", "Dosya çok büyük: ")},
        {piece(Load::FileTooLarge2), QT_TRANSLATE_NOOP("CoreTexts", " MB; en çok ")},
        {piece(Load::FileTooLarge3), QT_TRANSLATE_NOOP("CoreTexts", " MB okunabilir.")},
        {piece(Load::EmptyFile), QT_TRANSLATE_NOOP("CoreTexts", "Dosya boş.")},
        {piece(Load::Unreadable), QT_TRANSLATE_NOOP("CoreTexts", "Dosya okunamadı: ")},
        {piece(Load::ChangedWhileRead),
         QT_TRANSLATE_NOOP(
             "CoreTexts", "Dosya okunurken değişti (örneğin hâlâ kopyalanıyor); yeniden deneyin.")},
        {piece(Load::NotAPicture),
         QT_TRANSLATE_NOOP("CoreTexts", "Dosyanın içeriği bir resim değil.")},
        {piece(Load::OtherFormat1), QT_TRANSLATE_NOOP("CoreTexts", "Dosyanın içeriği ")},
        {piece(Load::OtherFormat2), QT_TRANSLATE_NOOP("CoreTexts", " biçiminde, ama adı ")},
        {piece(Load::OtherFormat3), QT_TRANSLATE_NOOP("CoreTexts", " biçimini gösteriyor.")},
        {piece(Load::Incomplete),
         QT_TRANSLATE_NOOP(
             "CoreTexts",
             "Dosya eksik: başlığında bildirilen piksel verisinin tamamı dosyada yok.")},
        {piece(Load::Damaged),
         QT_TRANSLATE_NOOP("CoreTexts", "Dosya bozuk ya da eksik; resim verisi okunamadı.")},
        {piece(Load::Unsupported), QT_TRANSLATE_NOOP("CoreTexts", "Bu biçim desteklenmiyor")},
        {piece(Load::OutOfMemory),
         QT_TRANSLATE_NOOP("CoreTexts", "Resmi yüklemek için bellek yetmedi.")},
        {piece(Load::DecoderMissing),
         QT_TRANSLATE_NOOP("CoreTexts", "Resim çözücü (halvora-decode) bulunamadı.")},
        {piece(Load::DecoderNotStarted),
         QT_TRANSLATE_NOOP("CoreTexts", "Resim çözücü başlatılamadı: ")},
        {piece(Load::DecoderCrashed1),
         QT_TRANSLATE_NOOP("CoreTexts", "Resim çözücü çöktü (sinyal ")},
        {piece(Load::DecoderCrashed2),
         QT_TRANSLATE_NOOP("CoreTexts", "); dosya bozuk ya da zararlı olabilir.")},
        {piece(Load::DecoderBlockedCall),
         QT_TRANSLATE_NOOP("CoreTexts",
                           "Resim çözücünün ihtiyaç duyduğu bir sistem çağrısı engellendi. Bu, "
                           "dosyanın değil programın bir hatasıdır.")},
        {piece(Load::DecoderOutOfCpu),
         QT_TRANSLATE_NOOP("CoreTexts",
                           "Resim çözücü işlemci süresi sınırını aştı ve durduruldu.")},
        {piece(Load::DecoderTimedOut1), QT_TRANSLATE_NOOP("CoreTexts", "Resim çözümü ")},
        {piece(Load::DecoderTimedOut2),
         QT_TRANSLATE_NOOP("CoreTexts", " saniyede bitmedi; çözücü durduruldu.")},
        {piece(Load::DecoderGarbage),
         QT_TRANSLATE_NOOP("CoreTexts", "Resim çözücüden geçersiz yanıt alındı.")},
        {piece(Load::NotConfined1),
         QT_TRANSLATE_NOOP("CoreTexts", "Resim çözücü güvenli çalışma ortamını kuramadı (")},
        {piece(Load::NotConfined2), QT_TRANSLATE_NOOP("CoreTexts", "); dosya çözülmedi.")},
        {piece(Load::StepDescriptors), QT_TRANSLATE_NOOP("CoreTexts", "dosya tanıtıcıları")},
        {piece(Load::StepLimits), QT_TRANSLATE_NOOP("CoreTexts", "kaynak sınırları")},
        {piece(Load::StepPrivileges), QT_TRANSLATE_NOOP("CoreTexts", "yetki kısıtlaması")},
        {piece(Load::StepFilter), QT_TRANSLATE_NOOP("CoreTexts", "sistem çağrısı süzgeci")},
        {piece(Map::CaptionEdit), QT_TRANSLATE_NOOP("CoreTexts", "Harita Düzenleme Hatası")},
        {piece(Map::CaptionAccess), QT_TRANSLATE_NOOP("CoreTexts", "Harita Erişim Hatası")},
        {piece(Map::CaptionProcess), QT_TRANSLATE_NOOP("CoreTexts", "Harita İşleme Hatası")},
        {piece(Map::CaptionDisplay), QT_TRANSLATE_NOOP("CoreTexts", "Harita Görüntüleme Hatası")},
        {piece(Map::BadCoordinates),
         QT_TRANSLATE_NOOP("CoreTexts", "Harita koordinatlari doğru değil!")},
        {piece(Map::BadSize),
         QT_TRANSLATE_NOOP("CoreTexts", "Harita boyutlandırma değerleri geçerli değil!")},
        {piece(Map::BadZoneCount),
         QT_TRANSLATE_NOOP("CoreTexts", "Harita alan sayısı geçerli değil!")},
        {piece(Map::ZoneCountUnreadable),
         QT_TRANSLATE_NOOP("CoreTexts", "Harita bölge sayısı alınamadı!")},
        {piece(Map::CountingStopped),
         QT_TRANSLATE_NOOP("CoreTexts",
                           "Bir bölge doldurulamadığı için bölge sayımı durduruldu. Sayılan bölge "
                           "sayısı: ")},
        {piece(Map::ScaleFailed),
         QT_TRANSLATE_NOOP("CoreTexts", "İşlenmiş harita resmi ölçeklendirilemedi!")},
        {piece(Map::CaptionLoad), QT_TRANSLATE_NOOP("CoreTexts", "Harita Dosyası Açma Hatası")},
        {piece(Orvo::Graphics::ImageTexts::CaptionLoad),
         QT_TRANSLATE_NOOP("CoreTexts", "Resim Yükleme Hatası")},
        {piece(Raster::CaptionCreateBits), QT_TRANSLATE_NOOP("CoreTexts", "Bit Oluşturma Hatası")},
        {piece(Raster::CaptionGetPixel),
         QT_TRANSLATE_NOOP("CoreTexts", "Grafik Elemanı Erişim Hatası")},
        {piece(Raster::CaptionSetPixel),
         QT_TRANSLATE_NOOP("CoreTexts", "Grafik Elemanı Düzenleme Hatası")},
        {piece(Raster::CaptionEditBits), QT_TRANSLATE_NOOP("CoreTexts", "Bit Düzenleme Hatası")},
        {piece(Raster::CaptionEditRaster),
         QT_TRANSLATE_NOOP("CoreTexts", "Raster Düzenleme Hatası")},
        {piece(Raster::MessageNoBits), QT_TRANSLATE_NOOP("CoreTexts", "Bitler oluşturulmamış")},
        {piece(Raster::MessageNoSize),
         QT_TRANSLATE_NOOP("CoreTexts", "Bitlerin boyutu seçilmemiş")},
        {piece(Raster::MessageGetPixel),
         QT_TRANSLATE_NOOP("CoreTexts", "Grafik elenmanı koordinat bilgisi hatalı!")},
        {piece(Raster::MessageSetPixel),
         QT_TRANSLATE_NOOP("CoreTexts", "Grafik elemanı koordinat bilgisi hatalı!")},
        {piece(Raster::MessageAngleNotFinite),
         QT_TRANSLATE_NOOP("CoreTexts", "Döndürme açısı geçerli bir sayı değil!")},
        {piece(Raster::MessageAngleTooLarge),
         QT_TRANSLATE_NOOP("CoreTexts", "Döndürme açısı çok büyük!")},
        {reason(ENOENT), QT_TRANSLATE_NOOP("CoreTexts", "Böyle bir dosya ya da klasör yok")},
        {reason(EACCES), QT_TRANSLATE_NOOP("CoreTexts", "Erişim izni yok")},
        {reason(ENOSPC), QT_TRANSLATE_NOOP("CoreTexts", "Diskte yer kalmadı")},
        {reason(ENOMEM), QT_TRANSLATE_NOOP("CoreTexts", "Yeterli bellek yok")},
        {reason(EFBIG), QT_TRANSLATE_NOOP("CoreTexts", "Dosya çok büyük")},
        {reason(ENAMETOOLONG), QT_TRANSLATE_NOOP("CoreTexts", "Dosya adı çok uzun")},
    };
}
}  // namespace

// The list is built on the first call and kept until the program ends, so the reference stays
// valid and later calls cost nothing. C++ guards the initialisation of a local static, so two
// threads making the first call together still build it once.
const std::vector<CoreText>& CoreTexts() {
    // The lambda is called on the spot so that the list can be sorted while it is still
    // changeable; afterwards it is const for all callers.
    static const std::vector<CoreText> texts = [] {
        std::vector<CoreText> listed = Listed();
        // A piece inside a longer one ("Dosya çok büyük" in "Dosya çok
        // büyük: ") is replaced after it, so the longer one is found whole.
        std::stable_sort(listed.begin(), listed.end(), [](const CoreText& a, const CoreText& b) {
            // Lengths count UTF-16 units: "Dosya çok büyük: " has 17 and "Dosya çok büyük" 15, so
            // the first is tried before the second. Were the shorter one replaced first, the
            // longer would no longer be found. The comparison has to stay strict, as
            // std::stable_sort requires; pieces of equal length, such as " MB okunabilir." with 15
            // as well, keep the order of their rows.
            return a.source.size() > b.source.size();
        });
        return listed;
    }();
    return texts;
}

// Works by search and replace, as the message arrives already composed, with nothing to tell its
// pieces from its numbers. Each replacement is made in the result of the earlier ones, so a
// translation must not itself contain a shorter Turkish piece, which a later turn of the loop
// would replace again.
QString TranslateCoreText(const QString& text) {
    // The pieces are written in Turkish, so in that language the message is already right and the
    // list is not even built.
    if (CurrentLanguage() == ViewerLanguage::Turkish || text.isEmpty()) {
        return text;
    }
    QString shown = text;
    // Relies on the order of CoreTexts, longest first. In "Dosya çok büyük: 900 MB; en çok 512 MB
    // okunabilir." the piece of 17 units goes first, then " MB okunabilir." with 15, then " MB; en
    // çok " with 12; 900 and 512 match nothing and remain.
    for (const CoreText& piece : CoreTexts()) {
        const QString source = QString::fromStdU16String(piece.source);
        // Saves the translation lookup for the many pieces a message does not hold. The match is
        // exact, including case. A source must not be empty, since an empty string is contained in
        // every text.
        if (shown.contains(source)) {
            // Replaces all occurrences of the piece. Without an entry in the loaded translations,
            // translate returns the Turkish key, so a gap in the translation file shows as Turkish
            // words rather than as a lost text.
            shown.replace(source, QCoreApplication::translate(Context, piece.text));
        }
    }
    return shown;
}
