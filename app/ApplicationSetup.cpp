// PrepareApplication: style, font and translation of the viewer.
#include "app/ApplicationSetup.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QStringList>
#include <QTranslator>

#include "app/HalvoraStyle.h"

void PrepareApplication(QApplication& application) {
    QApplication::setStyle(new HalvoraStyle);

    // Tahoma is rarely installed on Linux: the DejaVu faces render every
    // Turkish letter and are named so the choice never falls to chance.
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed"),
                      QStringLiteral("DejaVu Sans")});
    font.setPointSize(8);
    QApplication::setFont(font);

    auto* translator = new QTranslator(&application);
    if (translator->load(QStringLiteral("qtbase_tr"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(translator);
    } else {
        delete translator;
    }
}
