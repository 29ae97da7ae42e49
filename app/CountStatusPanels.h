// CountStatusPanels: two panels of the window's status bar about the count,
// beside the hover read-out and never shared with it.
//
// - The border rule: shown for as long as the rule for the next processing
//   (and of the map displayed) is not the documented exact black, so a
//   threshold never carries over to the next map unseen: "Sınır eşiği: 48",
//   "Sınır eşiği: otomatik"; hidden under the exact rule.
// - The verdict: shown while the displayed map's count is doubtful
//   (Tessel::CountVerdict), saying why it may be wrong; hidden for a count
//   that can be trusted and while no map is displayed.
#pragma once

#include <QString>

#include "zones/BorderSetting.h"
#include "zones/CountVerdict.h"

class QLabel;
class QStatusBar;

class CountStatusPanels {
public:
    // Adds both panels, hidden, to the right of what the bar holds.
    explicit CountStatusPanels(QStatusBar* bar);

    void ShowRule(Orvo::Tessel::BorderSetting setting);
    // An empty text hides the panel.
    void ShowVerdict(const QString& text);

    // The panels' texts, empty while hidden.
    QString GetRuleText() const;
    QString GetVerdictText() const;

    // "Sınır eşiği: 48", "Sınır eşiği: otomatik"; empty for the exact rule.
    static QString RuleText(Orvo::Tessel::BorderSetting setting);
    // "Sayım yanlış olabilir: ..." with the doubts; empty for a count that
    // can be trusted.
    static QString VerdictText(const Orvo::Tessel::CountVerdict& verdict);

private:
    QLabel* rulePanel = nullptr;
    QLabel* verdictPanel = nullptr;
};
