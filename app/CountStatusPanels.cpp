// CountStatusPanels: the rule's and the verdict's panels and their texts.
#include "app/CountStatusPanels.h"

#include <QCoreApplication>
#include <QLabel>
#include <QStatusBar>
#include <cmath>

namespace {

namespace Texts {
constexpr const char* Rule = QT_TRANSLATE_NOOP("CountStatusPanels", "Sınır eşiği: %1");
constexpr const char* Automatic = QT_TRANSLATE_NOOP("CountStatusPanels", "otomatik");
constexpr const char* Doubtful =
    QT_TRANSLATE_NOOP("CountStatusPanels", "Sayım yanlış olabilir: %1");
const QString Separator = QStringLiteral(", ");
constexpr const char* NearBlack =
    QT_TRANSLATE_NOOP("CountStatusPanels", "%1 koyu piksel sınır sayılmadı");
constexpr const char* LineEnds =
    QT_TRANSLATE_NOOP("CountStatusPanels", "%1 sınır çizgisi açıkta bitiyor");
constexpr const char* Specks = QT_TRANSLATE_NOOP("CountStatusPanels", "%1 benek bölge sayıldı");
constexpr const char* LargestZone =
    QT_TRANSLATE_NOOP("CountStatusPanels", "bir bölge resmin %%1'i");
constexpr const char* VerdictTip = QT_TRANSLATE_NOOP(
    "CountStatusPanels",
    "Sınırları tam siyah olmayan ya da kesik çizgili haritalarda bölge sayısı yanlış "
    "olabilir; Görünüm > Sınır eşiği... ile otomatik seçimi deneyin.");
}  // namespace Texts

// The text in the viewer's language (ViewerLanguage.h).
QString Tr(const char* text) {
    return QCoreApplication::translate("CountStatusPanels", text);
}

QLabel* AddPanel(QStatusBar* bar, const QString& name) {
    auto* panel = new QLabel(bar);
    panel->setObjectName(name);
    bar->addPermanentWidget(panel);
    panel->hide();
    return panel;
}

void SetShown(QLabel* panel, const QString& text) {
    panel->setText(text);
    panel->setVisible(!text.isEmpty());
}

}  // namespace

CountStatusPanels::CountStatusPanels(QStatusBar* bar)
    : rulePanel(AddPanel(bar, QStringLiteral("BorderRulePanel"))),
      verdictPanel(AddPanel(bar, QStringLiteral("VerdictPanel"))) {
    verdictPanel->setToolTip(Tr(Texts::VerdictTip));
}

void CountStatusPanels::ShowRule(Orvo::Tessel::BorderSetting setting) {
    SetShown(rulePanel, RuleText(setting));
}

void CountStatusPanels::ShowVerdict(const QString& text) {
    SetShown(verdictPanel, text);
}

QString CountStatusPanels::GetRuleText() const {
    return rulePanel->text();
}

QString CountStatusPanels::GetVerdictText() const {
    return verdictPanel->text();
}

QString CountStatusPanels::RuleText(Orvo::Tessel::BorderSetting setting) {
    if (setting.IsExact()) {
        return {};
    }
    return Tr(Texts::Rule)
        .arg(setting.automatic ? Tr(Texts::Automatic) : QString::number(setting.threshold));
}

QString CountStatusPanels::VerdictText(const Orvo::Tessel::CountVerdict& verdict) {
    if (!verdict.IsDoubtful()) {
        return {};
    }
    QString doubts;
    for (const Orvo::Tessel::CountDoubt& doubt : verdict.doubts) {
        if (!doubts.isEmpty()) {
            doubts += Texts::Separator;
        }
        const auto figure = static_cast<qulonglong>(doubt.figure);
        using Reason = Orvo::Tessel::CountDoubt::Reason;
        switch (doubt.reason) {
            case Reason::NearBlackPixels:
                doubts += Tr(Texts::NearBlack).arg(figure);
                break;
            case Reason::LineEnds:
                doubts += Tr(Texts::LineEnds).arg(figure);
                break;
            case Reason::Specks:
                doubts += Tr(Texts::Specks).arg(figure);
                break;
            case Reason::LargestZone:
                doubts += Tr(Texts::LargestZone).arg(std::lround(100.0 * doubt.figure));
                break;
        }
    }
    return Tr(Texts::Doubtful).arg(doubts);
}
