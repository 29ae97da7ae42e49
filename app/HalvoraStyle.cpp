// HalvoraStyle: Fusion with plain dialog buttons (see HalvoraStyle.h).
#include "app/HalvoraStyle.h"

#include <QStyleFactory>

// Wraps Qt's Fusion style, which the proxy base takes ownership of, and answers a single style
// hint itself, passing the others on to Fusion.
HalvoraStyle::HalvoraStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

int HalvoraStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                            QStyleHintReturn* returnData) const {
    if (hint == SH_DialogButtonBox_ButtonsHaveIcons) {
        return 0;
    }
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}
