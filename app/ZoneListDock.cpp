// ZoneListDock: the zone list's widgets (see ZoneListDock.h).
#include "app/ZoneListDock.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <limits>
#include <utility>
#include <vector>

#include "app/ViewerTexts.h"
#include "app/ZoneListModel.h"
#include "app/ZoneListView.h"

namespace {

using Texts = ViewerTexts::ZoneList;
constexpr ViewerTexts::Translator<Texts> Tr;

constexpr int ZoneColumnWidth = 60;
constexpr int CellsColumnWidth = 64;
constexpr int ColourColumnWidth = 100;
constexpr int BoxColumnWidth = 160;

}  // namespace

ZoneListDock::ZoneListDock(ZoneListModel* listModel, QWidget* parent)
    : QDockWidget(Tr(Texts::Title), parent), model(listModel) {
    setObjectName(QStringLiteral("ZoneListDock"));
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetFloatable);
    setAllowedAreas(Qt::RightDockWidgetArea);
    // ZoneInspection::GetDockedWidth counts on exactly this width when the window makes room for
    // the dock.
    setFixedWidth(DockWidth);

    auto* contents = new QWidget(this);
    auto* layout = new QVBoxLayout(contents);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* filterRow = new QHBoxLayout();
    filterRow->addWidget(new QLabel(Tr(Texts::AtLeast), contents));
    minCells = new QSpinBox(contents);
    minCells->setObjectName(QStringLiteral("ZoneListMinCells"));
    minCells->setRange(0, std::numeric_limits<int>::max());
    minCells->setSuffix(Tr(Texts::CellsSuffix));
    minCells->setAccelerated(true);
    filterRow->addWidget(minCells);
    hideEdge = new QCheckBox(Tr(Texts::HideEdge), contents);
    hideEdge->setObjectName(QStringLiteral("ZoneListHideEdge"));
    filterRow->addWidget(hideEdge);
    filterRow->addStretch(1);
    layout->addLayout(filterRow);
    shownText = new QLabel(contents);
    shownText->setObjectName(QStringLiteral("ZoneListShown"));
    layout->addWidget(shownText);

    table = new ZoneListView(contents);
    table->setObjectName(QStringLiteral("ZoneListTable"));
    table->setModel(model);
    QHeaderView* header = table->horizontalHeader();
    header->setSortIndicator(ZoneListModel::ZoneColumn, Qt::AscendingOrder);
    header->resizeSection(ZoneListModel::ZoneColumn, ZoneColumnWidth);
    header->resizeSection(ZoneListModel::CellsColumn, CellsColumnWidth);
    header->resizeSection(ZoneListModel::ColourColumn, ColourColumnWidth);
    header->resizeSection(ZoneListModel::BoxColumn, BoxColumnWidth);
    layout->addWidget(table, 1);

    saveButton = new QPushButton(Tr(Texts::Save), contents);
    saveButton->setObjectName(QStringLiteral("ZoneListSave"));
    auto* buttonRow = new QHBoxLayout();
    buttonRow->addStretch(1);
    buttonRow->addWidget(saveButton);
    layout->addLayout(buttonRow);
    setWidget(contents);

    copyAction = new QAction(Tr(Texts::Copy), this);
    copyAction->setObjectName(QStringLiteral("ZoneListCopy"));
    copyAction->setShortcut(QKeySequence::Copy);
    // Limited to the table and its children, so that the copy key in the minimum's field still
    // copies that field's text.
    copyAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    table->addAction(copyAction);

    connect(copyAction, &QAction::triggered, this, [this] { CopySelectedRows(); });
    connect(saveButton, &QPushButton::clicked, this, [this] { SaveList(); });
    connect(minCells, &QSpinBox::valueChanged, this, [this] { ApplyFilter(); });
    connect(hideEdge, &QCheckBox::toggled, this, [this] { ApplyFilter(); });
    connect(model, &ZoneListModel::RowsRebuilt, this, [this] { UpdateShownText(); });
    // setModel() gives the table a new selection model, so this connection must come after it, and
    // would have to be made again if the model were set anew.
    connect(table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // Row changes made by ShowZone are not the user's choice. Reporting them would
                // make the map centre on a zone that was only clicked there. The current row is
                // invalid when the selection is cleared.
                if (!showing && current.isValid()) {
                    emit ZoneChosen(model->ZoneAt(current.row()));
                }
            });
    UpdateShownText();
}

void ZoneListDock::ShowZone(std::uint32_t zone) {
    // The row is negative when the zone has none in the list, as when the filter hides it; the
    // table then shows no selection.
    const int row = model->RowOf(zone);
    // The selection model sends its signals during the calls below, so the flag must be set around
    // them.
    showing = true;
    QItemSelectionModel* selection = table->selectionModel();
    if (row < 0) {
        selection->clear();
    } else {
        const QModelIndex index = model->index(row, ZoneListModel::ZoneColumn);
        // Replaces whatever rows were selected by this one whole row.
        selection->setCurrentIndex(index,
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        table->scrollTo(index, QAbstractItemView::PositionAtCenter);
    }
    showing = false;
}

void ZoneListDock::CopySelectedRows() {
    std::vector<std::pair<int, int>> ranges;
    for (const QItemSelectionRange& range : table->selectionModel()->selection()) {
        ranges.emplace_back(range.top(), range.bottom());
    }
    // Sorting by first row lets the merge compare each range with the last merged one only. It
    // also puts the copied rows in list order, not in the order they were selected.
    std::sort(ranges.begin(), ranges.end());
    // Rows selected twice (ranges of several columns) are copied once.
    std::vector<std::pair<int, int>> merged;
    for (const auto& range : ranges) {
        // Both ends belong to a range, so the + 1 also joins neighbours: (2, 4) and (5, 6) become
        // (2, 6), while (6, 7) would stay apart. The maximum keeps (2, 4) whole when (3, 3)
        // follows.
        if (!merged.empty() && range.first <= merged.back().second + 1) {
            merged.back().second = std::max(merged.back().second, range.second);
        } else {
            merged.push_back(range);
        }
    }
    // With no row selected the clipboard keeps what it holds.
    if (merged.empty()) {
        return;
    }
    QApplication::clipboard()->setText(model->CopyText(merged));
}

void ZoneListDock::SaveList() {
    if (!model->IsPrepared()) {
        return;
    }
    QString path;
    // A chooser that has been set takes the dialog's place, so a path can be given without user
    // input.
    if (saveFileChooser) {
        path = saveFileChooser();
    } else {
        // The dialog starts in the input's folder with its name less the last extension: "a.b.png"
        // suggests "a.b" followed by the suffix.
        const QFileInfo opened(inputFile);
        path = QFileDialog::getSaveFileName(
            this, Tr(Texts::SaveTitle),
            opened.dir().filePath(opened.completeBaseName() + Texts::SavedSuffix),
            Texts::SaveFilter, nullptr, QFileDialog::DontUseNativeDialog);
    }
    // The dialog gives an empty path when the user cancels; nothing is written then.
    if (path.isEmpty()) {
        return;
    }
    setCursor(Qt::BusyCursor);
    model->SaveCsv(path, inputFile);
    unsetCursor();
}

void ZoneListDock::ApplyFilter() {
    // The field's range starts at 0, so the conversion to an unsigned number cannot wrap. The
    // count of shown rows is not updated here but on the model's RowsRebuilt signal.
    model->SetFilter(static_cast<std::uint64_t>(minCells->value()), hideEdge->isChecked());
}

void ZoneListDock::UpdateShownText() {
    shownText->setText(Tr(Texts::Shown).arg(model->GetShownCount()).arg(model->GetZoneCount()));
    // Runs at construction and after each rebuild, so the button follows whether the model has a
    // list to save.
    saveButton->setEnabled(model->IsPrepared());
}
