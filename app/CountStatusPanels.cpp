// CountStatusPanels: the rule's and the verdict's panels and their texts.
#include "app/CountStatusPanels.h"

#include <QLabel>
#include <QStatusBar>
#include <cmath>

namespace {

namespace Texts {
const QString Rule = QStringLiteral("Sınır eşiği: %1");
const QString Automatic = QStringLiteral("otomatik");
const QString Doubtful = QStringLiteral("Sayım yanlış olabilir: %1");
const QString Separator = QStringLiteral(", ");
const QString NearBlack = QStringLiteral("%1 koyu piksel sınır sayılmadı");
const QString LineEnds = QStringLiteral("%1 sınır çizgisi açıkta bitiyor");
const QString Specks = QStringLiteral("%1 benek bölge sayıldı");
const QString LargestZone = QStringLiteral("bir bölge resmin %%1'i");
const QString VerdictTip = QStringLiteral(
    "Sınırları tam siyah olmayan ya da kesik çizgili haritalarda bölge sayısı yanlış "
    "olabilir; Görünüm > Sınır eşiği... ile otomatik seçimi deneyin.");
}  // namespace Texts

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
    verdictPanel->setToolTip(Texts::VerdictTip);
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
    return Texts::Rule.arg(setting.automatic ? Texts::Automatic
                                             : QString::number(setting.threshold));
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
                doubts += Texts::NearBlack.arg(figure);
                break;
            case Reason::LineEnds:
                doubts += Texts::LineEnds.arg(figure);
                break;
            case Reason::Specks:
                doubts += Texts::Specks.arg(figure);
                break;
            case Reason::LargestZone:
                doubts += Texts::LargestZone.arg(std::lround(100.0 * doubt.figure));
                break;
            case Reason::NotJudged:
                // The viewer holds every map whole and always judges it.
                break;
        }
    }
    return Texts::Doubtful.arg(doubts);
}
