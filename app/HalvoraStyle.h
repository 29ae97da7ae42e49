// HalvoraStyle: the viewer's widget style, Fusion without icons on dialog
// buttons, so the program looks the same under any desktop and headless.
#pragma once

#include <QProxyStyle>

class HalvoraStyle final : public QProxyStyle {
    Q_OBJECT

public:
    HalvoraStyle();

    // Fusion's answers, except that dialog buttons carry no icons.
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
};
