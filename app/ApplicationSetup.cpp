// PrepareApplication: style, font and language of the viewer.
#include "app/ApplicationSetup.h"

#include <QApplication>
#include <QFont>
#include <QStringList>

#include "app/HalvoraStyle.h"

void PrepareApplication(QApplication& /*application*/, ViewerLanguage language) {
    QApplication::setStyle(new HalvoraStyle);

    // Tahoma is rarely installed on Linux: the DejaVu faces render every
    // Turkish letter and are named so the choice never falls to chance.
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed"),
                      QStringLiteral("DejaVu Sans")});
    font.setPointSize(8);
    QApplication::setFont(font);

    UseLanguage(language);
}
