// ViewerTexts: every text the viewer shows, in one place, in its source
// language (Turkish), each group under the translation context its English
// is kept in (translations/halvora_en.ts).
//
//   Translator         a group's texts in the viewer's language
//   Window             the window: menus, dialogs, status texts, boxes
//   Language           the language menu and its answer (never translated)
//   CountPanels        the status panels of the border rule and the verdict
//   HoverText          the status panel's read-out of the cell under the mouse
//   Inspection         the zone list's menu entries, the original picture
//   ZoneList           the zone list's dock
//   ZoneListRows       the zone list's columns, rows and its save
//   ProcessedMapSave   the save of the processed map
//   ZoneVectorSave     the save of the zones as vectors
//
// Each group is a class that declares its context (Q_DECLARE_TR_FUNCTIONS)
// and marks its texts with QT_TR_NOOP, so lupdate finds them here under that
// context; a text is translated where it is shown (a Translator, Tr), after
// the language was chosen.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <string>
#include <string_view>

#include "map/MapTexts.h"

namespace ViewerTexts {

// Tr(text) and Tr.U(text), for a Translator<Group> Tr: a text of the group in
// the viewer's language (ViewerLanguage.h), as Qt's text and as the core's.
template <typename Texts>
struct Translator {
    QString operator()(const char* text) const { return Texts::tr(text); }
    std::u16string U(const char* text) const { return Texts::tr(text).toStdU16String(); }
};

class Window {
    Q_DECLARE_TR_FUNCTIONS(THalvora)

public:
    // Captions of the failure boxes of the open command and its steps.
    static constexpr const char* OpenCaption = QT_TR_NOOP("Harita Hatası");
    static constexpr std::u16string_view LoadMapCaption = Orvo::Tessel::Texts::CaptionLoad;
    static constexpr std::u16string_view ProcessMapCaption = Orvo::Tessel::Texts::CaptionProcess;
    static constexpr std::u16string_view DisplayMapCaption = Orvo::Tessel::Texts::CaptionDisplay;

    // The window and its menus.
    static inline const QString WindowCaption = QStringLiteral("Halvora");
    static constexpr const char* MenuFile = QT_TR_NOOP("Dosya");
    static constexpr const char* MenuOpen = QT_TR_NOOP("Aç");
    static constexpr const char* MenuExit = QT_TR_NOOP("Kapat");
    static constexpr const char* MenuAbout = QT_TR_NOOP("Hakkında");
    static constexpr const char* MenuSaveMap = QT_TR_NOOP("İşlenmiş haritayı kaydet...");
    static constexpr const char* MenuRecentFiles = QT_TR_NOOP("Son açılanlar");
    static constexpr const char* MenuSaveZoneVectors =
        QT_TR_NOOP("Bölgeleri vektör olarak kaydet...");
    static constexpr const char* MenuView = QT_TR_NOOP("Görünüm");
    static constexpr const char* MenuFitView = QT_TR_NOOP("Tüm haritayı göster");
    static constexpr const char* MenuZoomIn = QT_TR_NOOP("Yakınlaştır");
    static constexpr const char* MenuZoomOut = QT_TR_NOOP("Uzaklaştır");
    static constexpr const char* MenuDistinctColours =
        QT_TR_NOOP("Komşu bölgeleri farklı renklendir");
    static constexpr const char* MenuBorderThreshold = QT_TR_NOOP("Sınır eşiği...");
    static constexpr const char* MenuCloseGaps = QT_TR_NOOP("Sınır boşluklarını kapat");
    static constexpr const char* CloseGapsTip = QT_TR_NOOP("En geniş kapatılan boşluk: %1 piksel");

    // The open's progress and cancel (OpenWork).
    static constexpr const char* CancelButton = QT_TR_NOOP("İptal");
    static constexpr const char* CancelTip = QT_TR_NOOP("Harita açma işlemini durdur (Esc)");

    // The dialogs.
    static constexpr const char* DialogTitle = QT_TR_NOOP("Lütfen bir resim dosyası seçiniz");
    static inline const QString DialogFilter =
        QStringLiteral("All (*.gif;*.png;*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf;*.tif;*.tiff)");
    static constexpr const char* SaveDialogTitle = QT_TR_NOOP("İşlenmiş haritayı kaydet");
    static inline const QString SaveDialogFilter = QStringLiteral("PNG (*.png)");
    static inline const QString SavedSuffix = QStringLiteral("_islenmis.png");
    static constexpr const char* GapWidthTitle = QT_TR_NOOP("Sınır Boşlukları");
    static constexpr const char* GapWidthLabel =
        QT_TR_NOOP("Çizgilerde en fazla kaç piksellik boşluk köprüyle kapatılsın:");
    static constexpr const char* ThresholdTitle = QT_TR_NOOP("Sınır Eşiği");
    static constexpr const char* ThresholdLabel = QT_TR_NOOP(
        "Kırmızı, yeşil ve mavisi bu değeri aşmayan pikseller sınır sayılsın\n"
        "(0: yalnız tam siyah pikseller):");
    static constexpr const char* ThresholdAutomatic = QT_TR_NOOP("otomatik");
    static constexpr const char* ThresholdAutomaticLabel =
        QT_TR_NOOP("\n(otomatik: çevresinden koyu olan çizgiler sınır sayılsın):");

    // The status texts of the open, in their order.
    static constexpr const char* Ready =
        QT_TR_NOOP("Sistem hazır. Dosya menüsünden harita dosyası açınız.");
    static constexpr const char* Loading = QT_TR_NOOP("Harita resmi yükleniyor...");
    static constexpr const char* Loaded = QT_TR_NOOP("Harita resmi yüklendi.");
    static constexpr const char* Processing = QT_TR_NOOP("Harita işleniyor...");
    static constexpr const char* Displaying = QT_TR_NOOP("Harita görüntüleniyor...");
    // %1: the zone count.
    static constexpr const char* Displayed =
        QT_TR_NOOP("Harita görüntülendi. Haritada %1 alan var.");
    static constexpr const char* Cancelled = QT_TR_NOOP("Harita açma işlemi iptal edildi.");
    // Said in the second panel while the mouse is away from the map.
    static constexpr const char* FirstFrameOnly =
        QT_TR_NOOP("Dosyadaki %1 kareden (sayfa, simge) yalnız ilki sayıldı.");

    // The image's element name, and the boxes.
    static inline const std::u16string ImageName{Orvo::Tessel::Texts::MapImageName};
    static constexpr const char* CountCaption = QT_TR_NOOP("Harita İşleme");
    static constexpr const char* Count = QT_TR_NOOP("Haritada %1 bölge var.");
    static constexpr const char* NoZone = QT_TR_NOOP("Haritada hiçbir bölge saptanamadı!");
    static constexpr const char* ExitQuestion =
        QT_TR_NOOP("Programı sonlandırmak istediğinizden emin misiniz?");
    static constexpr const char* ExitCaption = QT_TR_NOOP("Çıkış?");
    static constexpr const char* AboutText =
        QT_TR_NOOP("Tasarım ve Programlama : Halvora geliştiricileri");
    static constexpr const char* AboutCaption = QT_TR_NOOP("Hakkında");
};

// The language menu reads the same in every language, and its answer is in
// the language chosen, so a user who reads only one of them finds both.
namespace Language {
inline const QString Menu = QStringLiteral("Dil / Language");
inline const std::u16string Caption = u"Dil / Language";
inline const std::u16string NextStartTurkish = u"Halvora bir sonraki açılışında Türkçe olacak.";
inline const std::u16string NextStartEnglish = u"Halvora will be in English from its next start.";
}  // namespace Language

class CountPanels {
    Q_DECLARE_TR_FUNCTIONS(CountStatusPanels)

public:
    static constexpr const char* Rule = QT_TR_NOOP("Sınır eşiği: %1");
    static constexpr const char* Automatic = QT_TR_NOOP("otomatik");
    static constexpr const char* Doubtful = QT_TR_NOOP("Sayım yanlış olabilir: %1");
    static inline const QString Separator = QStringLiteral(", ");
    static constexpr const char* NearBlack = QT_TR_NOOP("%1 koyu piksel sınır sayılmadı");
    static constexpr const char* LineEnds = QT_TR_NOOP("%1 sınır çizgisi açıkta bitiyor");
    static constexpr const char* Specks = QT_TR_NOOP("%1 benek bölge sayıldı");
    static constexpr const char* LargestZone = QT_TR_NOOP("bir bölge resmin %%1'i");
    static constexpr const char* VerdictTip = QT_TR_NOOP(
        "Sınırları tam siyah olmayan ya da kesik çizgili haritalarda bölge sayısı yanlış "
        "olabilir; Görünüm > Sınır eşiği... ile otomatik seçimi deneyin.");
};

class HoverText {
    Q_DECLARE_TR_FUNCTIONS(ZoneHoverText)

public:
    static constexpr const char* Position = QT_TR_NOOP("Sütun %1, satır %2");
    static constexpr const char* Border = QT_TR_NOOP(": sınır");
    static constexpr const char* Bridge = QT_TR_NOOP(": köprü");
    static constexpr const char* Zone = QT_TR_NOOP(": bölge %1, %2 hücre, renk %3, %4, %5");
};

class Inspection {
    Q_DECLARE_TR_FUNCTIONS(ZoneInspection)

public:
    static constexpr const char* ZoneList = QT_TR_NOOP("Bölge listesi");
    static constexpr const char* ShowOriginal = QT_TR_NOOP("Özgün resmi göster");
    static constexpr const char* Blend = QT_TR_NOOP("Özgün resim karışımı");
    static constexpr const char* NextZone = QT_TR_NOOP("Sonraki bölge");
    static constexpr const char* PreviousZone = QT_TR_NOOP("Önceki bölge");
    static constexpr const char* ClearSelection = QT_TR_NOOP("Bölge seçimini kaldır");
};

class ZoneList {
    Q_DECLARE_TR_FUNCTIONS(ZoneListDock)

public:
    static constexpr const char* Title = QT_TR_NOOP("Bölge listesi");
    static constexpr const char* AtLeast = QT_TR_NOOP("en az");
    static constexpr const char* CellsSuffix = QT_TR_NOOP(" hücre");
    static constexpr const char* HideEdge = QT_TR_NOOP("kenara değenleri gizle");
    static constexpr const char* Shown = QT_TR_NOOP("Gösterilen: %1 / %2 bölge");
    static constexpr const char* Save = QT_TR_NOOP("Listeyi kaydet...");
    static constexpr const char* Copy = QT_TR_NOOP("Seçili satırları kopyala");
    static constexpr const char* SaveTitle = QT_TR_NOOP("Bölge listesini kaydet");
    static inline const QString SaveFilter = QStringLiteral("CSV (*.csv)");
    static inline const QString SavedSuffix = QStringLiteral("_bolgeler.csv");
};

class ZoneListRows {
    Q_DECLARE_TR_FUNCTIONS(ZoneListModel)

public:
    static constexpr const char* Zone = QT_TR_NOOP("Bölge");
    static constexpr const char* Cells = QT_TR_NOOP("Hücre");
    static constexpr const char* Colour = QT_TR_NOOP("Renk");
    static constexpr const char* Box = QT_TR_NOOP("Sınır kutusu");
    static constexpr const char* Edge = QT_TR_NOOP("Kenarda");
    static inline const QString ColourText = QStringLiteral("%1, %2, %3");
    static inline const QString BoxText = QStringLiteral("%1, %2 – %3, %4");
    static constexpr const char* Yes = QT_TR_NOOP("evet");
    static constexpr const char* PrepareCaption = QT_TR_NOOP("Bölge Listesi Hatası");
    static constexpr const char* SaveCaption = QT_TR_NOOP("Liste Kaydetme Hatası");
    static constexpr const char* CannotWrite = QT_TR_NOOP("Bölge listesi kaydedilemedi: ");
    static constexpr const char* IsInput =
        QT_TR_NOOP("Açılan harita dosyasının üzerine yazılamaz: ");
};

class ProcessedMapSave {
    Q_DECLARE_TR_FUNCTIONS(ProcessedMapSave)

public:
    static constexpr const char* Caption = QT_TR_NOOP("Harita Kaydetme Hatası");
    static constexpr const char* CannotWrite = QT_TR_NOOP("İşlenmiş harita kaydedilemedi: ");
    static constexpr const char* IsInput =
        QT_TR_NOOP("Açılan harita dosyasının üzerine yazılamaz: ");
    static constexpr const char* NoMemory = QT_TR_NOOP("bellek yetersiz");
    static constexpr const char* NoCells = QT_TR_NOOP("haritada hücre yok");
};

class ZoneVectorSave {
    Q_DECLARE_TR_FUNCTIONS(ZoneVectorSave)

public:
    static constexpr const char* Caption = QT_TR_NOOP("Harita Kaydetme Hatası");
    static constexpr const char* CannotWrite = QT_TR_NOOP("Bölgeler vektör olarak kaydedilemedi: ");
    static constexpr const char* IsInput =
        QT_TR_NOOP("Açılan harita dosyasının üzerine yazılamaz: ");
    static constexpr const char* UnknownFormat =
        QT_TR_NOOP("dosya adı .geojson ya da .svg ile bitmeli");
    static constexpr const char* NoZones = QT_TR_NOOP("haritanın bölgeleri sayılmamış");
    static constexpr const char* DialogTitle = QT_TR_NOOP("Bölgeleri vektör olarak kaydet");
    static inline const QString GeoJsonFilter = QStringLiteral("GeoJSON (*.geojson)");
    static inline const QString SvgFilter = QStringLiteral("SVG (*.svg)");
    static inline const QString SavedSuffix = QStringLiteral("_bolgeler.geojson");
};

}  // namespace ViewerTexts
