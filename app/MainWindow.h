// THalvora: the viewer's one window and the open-load-process-display
// workflow.
//
// The window holds the 1280 x 720 view MapViewPort, a status bar (the status
// text, and while an open works a progress bar and a cancel button), the menu
// Dosya (Aç, Kapat) and Hakkında, and the picture-open dialog. It owns the
// image, the map and the zone counter of the file last opened and releases
// each before making the next one and when it is destroyed.
//
// One open command: choose a file (a cancel changes nothing), clear the view,
// LoadMap, ProcessMap (the count is shown in a box), DisplayMap (the count is
// repeated in the status bar). A step that answers false ends the command;
// each step shows its own failures. A count that did not run to its end (a
// fill that failed, a handled failure) has shown its own box: no count box
// follows and the map is not displayed as if complete. A render that did not
// draw the picture leaves the status at "Harita görüntüleniyor...".
//
// Threads: the three steps run on a worker thread (OpenWork.h), so the
// window answers (menus, the About box, repaints) while a large map is loaded
// and counted. The window's thread does only what the user sees: the
// worker's status texts are posted to it and shown in the order they were
// set, every box is handed to it (WindowThreadPresenter) and the worker waits
// for the answer, and the map renders into a picture of the worker's that is
// handed to the view when it is finished. While work runs the cursor is
// busy, the progress bar follows the worker's OpenWorkMonitor, Aç is disabled
// (a second open is refused, not queued), and Escape or the cancel button
// stop the work: the view is left cleared, image, map and counter are
// released and the status says the open was cancelled.
//
// Once a map is displayed: the view zooms and pans (MapView), the status
// bar's second panel names the cell under the mouse (ZoneHoverText.h) or,
// away from the map, says that only a file's first frame was counted; a
// count that may be wrong is said once, in the verdict's own panel
// (CountStatusPanels.h), dark pixels left out of the borders among its
// reasons. Dosya's "İşlenmiş haritayı kaydet..." writes the processed map
// (ProcessedMapSave.h). The menu Görünüm, after the documented ones, holds
// the zoom commands, the neighbour-distinct colouring (DisplayedZoneColours)
// and the border threshold, which the next processing uses (a displayed map
// is opened again with it). These commands wait while an open works. Then
// the zone list, the selection of a zone and the original picture
// (ZoneInspection.h); the window grows by the docked list's width.
// Dosya's "Son açılanlar" reopens one of the last files; with settings
// (ViewerSettings.h) the window keeps them, the dialogs' folders and the
// colour choice from one run to the next. Görünüm's last entry, "Dil /
// Language", chooses the language of the next start (ViewerLanguage.h): the
// window's texts are set as it is made.
#pragma once

#include <QMainWindow>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/CountStatusPanels.h"
#include "app/DisplayedZoneColours.h"
#include "app/ViewPicture.h"
#include "app/ViewerGapBridges.h"
#include "app/ViewerLanguage.h"
#include "app/ViewerSettings.h"

class QAction;
class QCloseEvent;
class QDragEnterEvent;
class QDropEvent;
class QFileDialog;
class QLabel;
class QMenu;
class QMenuBar;
class QMoveEvent;
class QShowEvent;
class QStatusBar;
class MapView;
class OpenWork;
class ZoneInspection;

namespace Orvo::Graphics {
class Image;
}
namespace Orvo::Kelsa {
class MapInterface;
class ZoneCounterInterface;
}  // namespace Orvo::Kelsa
namespace Orvo::Tessel {
class Map;
class MapZoneCounter;
}  // namespace Orvo::Tessel

class THalvora final : public QMainWindow {
    Q_OBJECT

public:
    // Answers the path of the picture to open, or an empty string for a cancel.
    using FileChooser = std::function<std::u16string()>;
    // Answers the path to save the processed map to, or an empty string.
    using SaveFileChooser = std::function<QString()>;
    // Answers the new border threshold (0 to 255, or
    // ViewerBorderRule::AutomaticThreshold for the automatic rule) given the
    // current one, or a negative number for a cancel.
    using ThresholdChooser = std::function<int(int current)>;
    // Asks the widest gap to close (1 to GapBridges::MaxWidth) when "Sınır
    // boşluklarını kapat" is switched on; -1 for a cancel.
    using GapWidthChooser = std::function<int(int current)>;

    // Builds the window and starts the image library (FormCreate).
    explicit THalvora(QWidget* parent = nullptr);
    // Stops any work still running, then stops the image library and releases
    // image, map and counter (FormDestroy).
    ~THalvora() override;

    // Replaces the open dialog by another way of choosing a file; an empty
    // chooser brings the dialog back.
    void SetFileChooser(FileChooser chooser);
    // The same for the save dialog and the threshold's dialog.
    void SetSaveFileChooser(SaveFileChooser chooser);
    void SetThresholdChooser(ThresholdChooser chooser);
    void SetGapWidthChooser(GapWidthChooser chooser);

    // Keeps the dialogs' folders, the recent files and the distinct-colour
    // choice in settings, and takes them from there at once (the program
    // gives the user's own; without any the window keeps nothing).
    void UseSettings(std::unique_ptr<ViewerSettings> kept);

    // Opens the file as the open command does once its dialog has answered
    // (files named on the command line, dropped files). Refused quietly while
    // an open is at work.
    void OpenFile(const QString& fileName);
    // A file to open as soon as the window is first shown.
    void SetStartupFile(const QString& fileName);

    // True from the start of an open's work until its end has been shown.
    bool IsWorking() const;
    // Stops the work of the open at the next row or poll of the decoder.
    void CancelWork();

    // The folder of the running executable (everything before the last '/' of
    // its path); the whole path when it has no '/', empty when it is unknown.
    static std::u16string GetProgramDirectory();

    // What the window shows and owns, for the tests. Image, map and counter
    // belong to the worker while IsWorking().
    QString GetStatusText() const;
    // The status bar's second panel.
    QString GetZonePanelText() const;
    // The panels of the border rule and of the count's verdict (empty while
    // hidden; CountStatusPanels.h).
    QString GetBorderRulePanelText() const { return countPanels->GetRuleText(); }
    QString GetVerdictPanelText() const { return countPanels->GetVerdictText(); }
    // The border threshold the next processing uses (0: exactly black;
    // ViewerBorderRule::AutomaticThreshold: the automatic rule).
    int GetBorderThreshold() const { return borderThreshold; }
    MapView* GetMapViewPort() const { return MapViewPort; }
    ZoneInspection* GetZoneInspection() const { return zoneInspection; }
    const Orvo::Graphics::Image* GetImage() const { return image; }
    const Orvo::Kelsa::MapInterface* GetMap() const;
    const Orvo::Kelsa::ZoneCounterInterface* GetZoneCounter() const;

signals:
    // Emitted each time the status text is set, also to the same text.
    void StatusTextChanged(const QString& text);
    // Emitted each time the progress bar shows a new value (0 to its maximum).
    void ProgressChanged(int value);
    // Emitted when an open's work has ended and its end is shown.
    void WorkFinished();

protected:
    void showEvent(QShowEvent* event) override;
    // Every close request (title bar, Alt+F4, Kapat) asks first; Yes while an
    // open works cancels it.
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // The window manager's frame becomes known after the show: the window is
    // fitted to the screen again once it is (FitToScreen).
    void moveEvent(QMoveEvent* event) override;

private:
    // The constructor's steps, in their order.
    void CreateFrame();
    void CreateView();
    void CreateStatusBar();
    void CreateActions();
    void CreateMenus();
    void CreateZoneInspection();
    void CreateLanguageMenu();
    void CreateOpenDialog();
    // An action or a menu of the window with its text and object name.
    QAction* CreateAction(const QString& text, const QString& name);
    QMenu* CreateMenu(const QString& text, const QString& name);

    void FormCreate();
    void FormShow();
    void FormCloseQuery(bool& canClose);
    void FormDestroy();
    void MainMenuOpenFileClick();
    void MainMenuExitProgramClick();
    void MainMenuAboutAboutClick();
    void MainMenuSaveMapClick();
    void MainMenuSaveZoneVectorsClick();
    void MainMenuDistinctColoursClick(bool checked);
    void MainMenuBorderThresholdClick();
    // Dosya's "Son açılanlar": the recent files, one entry each.
    void FillRecentFilesMenu();
    void MainMenuCloseGapsClick(bool checked);
    // Görünüm's "Dil / Language": the language of the next start.
    void MainMenuLanguageClick(ViewerLanguage language);

    // On the worker thread.
    bool LoadMap(const std::u16string& fileName);
    bool ProcessMap(std::int32_t& zoneCount);
    bool DisplayMap(std::int32_t zoneCount);
    void RunOpenWork(const std::u16string& fileName);
    void ReleaseMapObjects();

    // On the window's thread.
    void StartOpenWork(const std::u16string& fileName);
    void EndOpenWork(bool cancelled);
    // The view, the zone list and the panels let go of the displayed map
    // (which stays owned until it is released or replaced).
    void ForgetDisplayedMap();
    // A map's display is shown: zoom, hover, save and colours apply to it.
    void ShowMapDisplayed(const QString& verdict);
    // Enables the commands that need a displayed map and no work.
    void UpdateMapActions();
    void ShowZoneUnderMouse(int x, int y);
    // Scales the view down when the documented window does not fit the
    // screen (WindowFit.h); answers whether the window's size changed.
    bool FitToScreen();

    // Any thread: shown at once on the window's thread, posted from the worker.
    void SetStatusText(const std::u16string& text);
    void ShowStatusText(const QString& text);

    std::u16string RunOpenPictureDialog();
    void ApplyPicturePatterns();
    void CentreOnScreen();

    // Components, owned by Qt's parent chain.
    MapView* MapViewPort = nullptr;
    QStatusBar* MainWindowStatusBar = nullptr;
    QLabel* statusPanel = nullptr;
    // The worker of an open (and of the saves and the colour switch), its
    // progress bar and its cancel.
    OpenWork* openWork = nullptr;
    QMenuBar* MainWindowMenu = nullptr;
    QMenu* MainMenuFile = nullptr;
    QAction* MainMenuOpenFile = nullptr;
    QAction* N1 = nullptr;
    QAction* MainMenuExitProgram = nullptr;
    QMenu* MainMenuAbout = nullptr;
    QAction* MainMenuAboutAbout = nullptr;
    QAction* N2 = nullptr;
    QAction* MainMenuSaveMap = nullptr;
    QMenu* MainMenuRecentFiles = nullptr;
    QAction* MainMenuSaveZoneVectors = nullptr;
    QMenu* MainMenuView = nullptr;
    QAction* MainMenuFitView = nullptr;
    QAction* MainMenuZoomIn = nullptr;
    QAction* MainMenuZoomOut = nullptr;
    QAction* MainMenuDistinctColours = nullptr;
    QAction* MainMenuBorderThreshold = nullptr;
    QAction* MainMenuCloseGaps = nullptr;
    QMenu* MainMenuLanguage = nullptr;
    QLabel* zonePanel = nullptr;
    std::unique_ptr<CountStatusPanels> countPanels;
    QWidget* clientArea = nullptr;
    // The zone list, the selected zone and the original picture.
    ZoneInspection* zoneInspection = nullptr;
    QFileDialog* MainWindowOpenPictureDialog = nullptr;

    // Owned, released through their virtual destructors. Used by the worker
    // while an open works, by the window's thread otherwise. The map and the
    // counter are held as what they are, so the workflow can ask whether the
    // count and the render were complete.
    Orvo::Graphics::Image* image = nullptr;
    Orvo::Tessel::Map* map = nullptr;
    Orvo::Tessel::MapZoneCounter* zoneCounter = nullptr;
    // What the map renders into; the worker's while an open works.
    ViewPicture renderedPicture;

    std::unique_ptr<ViewerSettings> settings;
    FileChooser fileChooser;
    SaveFileChooser saveFileChooser;
    ThresholdChooser thresholdChooser;
    GapWidthChooser gapWidthChooser;

    // The displayed map (window's thread): the file it came from, its zone
    // colourings and what the second panel says away from the map (the
    // frames a file holds beyond the one counted).
    bool mapDisplayed = false;
    QString openedFile;
    QString workFile;  // the file of the running open
    DisplayedZoneColours zoneColours;
    QString zoneHint;
    // Settings for the next processing, and the values the running one uses.
    int borderThreshold = 0;
    int workThreshold = 0;
    // The widest gap closed ("Sınır boşluklarını kapat"; 0: off), the
    // running open's, and the gaps it bridged (set by the worker before the
    // display, read with the map).
    int gapWidth = 0;
    int offeredGapWidth = ViewerGapBridges::DefaultWidth;
    int workGapWidth = 0;
    Orvo::Tessel::GapBridges::Found bridges;
    bool workDistinct = false;
    QString startupFile;
    bool centredAfterShow = false;
    // The frame's size the window was last fitted with.
    QSize fittedFrame;
};
