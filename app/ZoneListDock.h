// ZoneListDock: the dock "Bölge listesi" beside the view, showing a
// ZoneListModel: the filter ("en az N hücre", "kenara değenleri gizle"), the
// count of rows shown ("Gösterilen: k / N bölge"), the table (ZoneListView:
// sortable by every column, nothing made per row), Ctrl+C for the selected
// rows and "Listeyi kaydet...".
//
// The user's choice of a row is announced (ZoneChosen); the window's own
// selection of a zone is shown with ShowZone, which announces nothing.
#pragma once

#include <QDockWidget>
#include <QString>
#include <cstdint>
#include <functional>

class QAction;
class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class ZoneListModel;
class ZoneListView;

class ZoneListDock final : public QDockWidget {
    Q_OBJECT

public:
    // Answers the path to save the list to, or an empty string.
    using SaveFileChooser = std::function<QString()>;

    ZoneListDock(ZoneListModel* model, QWidget* parent);

    // The fixed width of the dock.
    static constexpr int DockWidth = 470;

    // Selects and shows zone's row (clears the selection for 0 or a zone the
    // filter hides) without announcing it.
    void ShowZone(std::uint32_t zone);
    // The file the list is saved for (the displayed map's), and how the
    // save asks for its path.
    void SetInputFile(const QString& file) { inputFile = file; }
    void SetSaveFileChooser(SaveFileChooser chooser) { saveFileChooser = std::move(chooser); }

    ZoneListView* GetTable() const { return table; }
    // Puts the selected rows on the clipboard (Ctrl+C).
    void CopySelectedRows();
    // "Listeyi kaydet...": asks for a path and writes the CSV.
    void SaveList();

signals:
    // The user made zone the table's current row.
    void ZoneChosen(std::uint32_t zone);

private:
    void UpdateShownText();
    void ApplyFilter();

    ZoneListModel* model;
    QSpinBox* minCells = nullptr;
    QCheckBox* hideEdge = nullptr;
    QLabel* shownText = nullptr;
    ZoneListView* table = nullptr;
    QPushButton* saveButton = nullptr;
    QAction* copyAction = nullptr;
    QString inputFile;
    SaveFileChooser saveFileChooser;
    bool showing = false;  // ShowZone is moving the current row
};
