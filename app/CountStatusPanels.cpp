// CountStatusPanels: the rule's and the verdict's panels and their texts.
#include "app/CountStatusPanels.h"

#include <QLabel>
#include <QStatusBar>
#include <cmath>

#include "app/ViewerTexts.h"

namespace {

using Texts = ViewerTexts::CountPanels;
constexpr ViewerTexts::Translator<Texts> Tr;

// The bar is the label's parent and deletes it. The explicit hide is needed because Qt shows a
// child together with its parent unless the child was hidden by a call.
QLabel* AddPanel(QStatusBar* bar, const QString& name) {
    auto* panel = new QLabel(bar);
    panel->setObjectName(name);
    bar->addPermanentWidget(panel);
    panel->hide();
    return panel;
}

// Text and visibility change only together here, which is why the getters can read the label and
// find it empty while the panel is hidden.
void SetShown(QLabel* panel, const QString& text) {
    panel->setText(text);
    panel->setVisible(!text.isEmpty());
}

}  // namespace

// Members are initialised in the order of their declaration, so swapping the two in the class
// would also swap the panels in the bar.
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
    // The automatic setting is tested first; its threshold is then not read.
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
        // The counts are shown as whole numbers. LargestZone uses the unconverted figure, as this
        // cast would turn a share of 0.974 into 0.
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
                // The share becomes a rounded percentage: 0.974 gives 97.4, shown as 97.
                doubts += Tr(Texts::LargestZone).arg(std::lround(100.0 * doubt.figure));
                break;
        }
    }
    // Filled in last: a percent sign followed by digits in the doubts would be taken for a place
    // marker by a further arg call.
    return Tr(Texts::Doubtful).arg(doubts);
}
