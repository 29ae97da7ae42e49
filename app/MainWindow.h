// THalvora: the viewer's one window and the open-load-process-display
// workflow.
//
// The window holds the 1280 x 720 view MapViewPort, a one-field status bar,
// the menu Dosya (Aç, Kapat) and Hakkında, and the picture-open dialog. It
// owns the image, the map and the zone counter of the file last opened and
// releases each before making the next one and when it is destroyed.
//
// One open command: choose a file (a cancel changes nothing), clear the view,
// LoadMap, ProcessMap (the count is shown in a box), DisplayMap (the count is
// repeated in the status bar). A step that answers false ends the command;
// each step shows its own failures.
#pragma once

#include <QMainWindow>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>

class QAction;
class QCloseEvent;
class QFileDialog;
class QLabel;
class QMenu;
class QMenuBar;
class QShowEvent;
class QStatusBar;
class MapView;

namespace Orvo::Graphics {
class Image;
}
namespace Orvo::Kelsa {
class MapInterface;
class ZoneCounterInterface;
}  // namespace Orvo::Kelsa

class THalvora final : public QMainWindow {
    Q_OBJECT

public:
    // Answers the path of the picture to open, or an empty string for a cancel.
    using FileChooser = std::function<std::u16string()>;

    // Builds the window and starts the image library (FormCreate).
    explicit THalvora(QWidget* parent = nullptr);
    // Stops the image library and releases image, map and counter (FormDestroy).
    ~THalvora() override;

    // Replaces the open dialog by another way of choosing a file; an empty
    // chooser brings the dialog back.
    void SetFileChooser(FileChooser chooser);

    // The folder of the running executable (everything before the last '/' of
    // its path); the whole path when it has no '/', empty when it is unknown.
    static std::u16string GetProgramDirectory();

    // What the window shows and owns, for the tests.
    QString GetStatusText() const;
    MapView* GetMapViewPort() const { return MapViewPort; }
    const Orvo::Graphics::Image* GetImage() const { return image; }
    const Orvo::Kelsa::MapInterface* GetMap() const { return map; }
    const Orvo::Kelsa::ZoneCounterInterface* GetZoneCounter() const { return zoneCounter; }

signals:
    // Emitted each time the status text is set, also to the same text.
    void StatusTextChanged(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;
    // Every close request (title bar, Alt+F4, Kapat) asks first.
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void FormCloseQuery(bool& canClose);
    void FormDestroy();
    void MainMenuOpenFileClick();
    void MainMenuExitProgramClick();
    void MainMenuAboutAboutClick();

    bool LoadMap(const std::u16string& fileName);
    bool ProcessMap(std::int32_t& zoneCount);
    bool DisplayMap(std::int32_t zoneCount);

    void SetStatusText(const std::u16string& text);
    std::u16string RunOpenPictureDialog();
    void ApplyPicturePatterns();
    void CentreOnScreen();

    // Components, owned by Qt's parent chain.
    MapView* MapViewPort = nullptr;
    QStatusBar* MainWindowStatusBar = nullptr;
    QLabel* statusPanel = nullptr;
    QMenuBar* MainWindowMenu = nullptr;
    QMenu* MainMenuFile = nullptr;
    QAction* MainMenuOpenFile = nullptr;
    QAction* N1 = nullptr;
    QAction* MainMenuExitProgram = nullptr;
    QMenu* MainMenuAbout = nullptr;
    QAction* MainMenuAboutAbout = nullptr;
    QFileDialog* MainWindowOpenPictureDialog = nullptr;

    // Owned, released through their virtual destructors.
    Orvo::Graphics::Image* image = nullptr;
    Orvo::Kelsa::MapInterface* map = nullptr;
    Orvo::Kelsa::ZoneCounterInterface* zoneCounter = nullptr;

    FileChooser fileChooser;
    bool centredAfterShow = false;
};
