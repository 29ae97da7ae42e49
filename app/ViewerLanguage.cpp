// ViewerLanguage: see ViewerLanguage.h.
#include "app/ViewerLanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>
#include <memory>

namespace {
// The compiled English texts, embedded by the build.
const QString OwnTranslationFolder = QStringLiteral(":/i18n");

// Changed only by UseLanguage, together with the two translators below; no lock guards them.
ViewerLanguage current = ViewerLanguage::Turkish;
// A QPointer becomes null when its object is deleted, so it does not dangle after the application
// has deleted its children.
QPointer<QTranslator> ownTranslator;
QPointer<QTranslator> qtTranslator;

void Remove(QPointer<QTranslator>& translator) {
    if (translator) {
        QCoreApplication::removeTranslator(translator);
        // This also nulls the QPointer, so a second Remove does nothing.
        delete translator;
    }
}

// A translator owned by the application, or none when the file is missing.
QTranslator* Loaded(const QString& name, const QString& folder) {
    // The unique_ptr deletes the translator if loading or installing fails; after release its
    // parent, the application, owns it.
    auto translator = std::make_unique<QTranslator>(QCoreApplication::instance());
    if (!translator->load(name, folder) || !QCoreApplication::installTranslator(translator.get())) {
        return nullptr;
    }
    return translator.release();
}
}  // namespace

// Any value but English gives "tr", so a further language needs a branch here and in LanguageName,
// and an entry in LanguageOfCode and LanguageCodes.
QString LanguageCode(ViewerLanguage language) {
    return language == ViewerLanguage::English ? QStringLiteral("en") : QStringLiteral("tr");
}

std::optional<ViewerLanguage> LanguageOfCode(const QString& code) {
    for (const ViewerLanguage language : {ViewerLanguage::Turkish, ViewerLanguage::English}) {
        if (code.compare(LanguageCode(language), Qt::CaseInsensitive) == 0) {
            return language;
        }
    }
    return std::nullopt;
}

QStringList LanguageCodes() {
    return {LanguageCode(ViewerLanguage::Turkish), LanguageCode(ViewerLanguage::English)};
}

QString LanguageName(ViewerLanguage language) {
    return language == ViewerLanguage::English ? QStringLiteral("English")
                                               : QStringLiteral("Türkçe");
}

bool UseLanguage(ViewerLanguage language) {
    // Both old translators go first, or English texts would stay installed after a change to
    // Turkish, which loads none of the viewer's own.
    Remove(ownTranslator);
    Remove(qtTranslator);
    if (language != ViewerLanguage::Turkish) {
        ownTranslator =
            Loaded(QStringLiteral("halvora_") + LanguageCode(language), OwnTranslationFolder);
    }
    // Without its own texts the viewer stays Turkish, Qt's dialogs with it.
    const bool usable = language == ViewerLanguage::Turkish || ownTranslator != nullptr;
    // Set before Qt's file is chosen, as its name is made from current: if halvora_en cannot be
    // loaded, qtbase_tr is asked for, not qtbase_en, and the answer is false.
    current = usable ? language : ViewerLanguage::Turkish;
    qtTranslator = Loaded(QStringLiteral("qtbase_") + LanguageCode(current),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    return usable;
}

ViewerLanguage CurrentLanguage() {
    return current;
}
