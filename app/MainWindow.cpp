// THalvora: the window, its menu commands and the map workflow (see
// MainWindow.h).
#include "app/MainWindow.h"

#include <QAbstractItemView>
#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QCompleter>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMoveEvent>
#include <QScreen>
#include <QShowEvent>
#include <QStatusBar>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <filesystem>
#include <memory>
#include <system_error>

#include "app/MapView.h"
#include "app/NativeFileName.h"
#include "app/OpenWork.h"
#include "app/PictureFiles.h"
#include "app/ProcessedMapSave.h"
#include "app/ViewerBorderRule.h"
#include "app/ViewerLanguage.h"
#include "app/ViewerTexts.h"
#include "app/WindowFit.h"
#include "app/ZoneHoverText.h"
#include "app/ZoneInspection.h"
#include "app/ZoneVectorSave.h"
#include "error/Handlers.h"
#include "error/MessageBox.h"
#include "error/TextConversion.h"
#include "error/WorkProgress.h"
#include "graphics/Image.h"
#include "map/Map.h"
#include "map/MapMemory.h"
#include "map/MapZoneCounter.h"

namespace {

using Texts = ViewerTexts::Window;
constexpr ViewerTexts::Translator<Texts> Tr;

// The window's fixed client area below the menu bar: the view's rows and the
// status bar. The view itself is one column wider than the client area.
constexpr int ClientWidth = 1279;
constexpr int ClientHeight = 739;
constexpr int StatusBarHeight = 19;
// The second status panel's width.
constexpr int ZonePanelWidth = 420;
// The largest border threshold (a channel's largest value).
constexpr int MaxBorderThreshold = 255;

}  // namespace

// In steps, as the parts of the window depend on each other: the menus hold
// the actions, the zone list's entries go into the view's menu, and the
// window's size follows the menu bar's height.
THalvora::THalvora(QWidget* parent) : QMainWindow(parent) {
    CreateFrame();
    CreateView();
    CreateStatusBar();
    CreateActions();
    CreateMenus();
    CreateOpenDialog();
    UpdateMapActions();
    setFixedSize(ClientWidth, MainWindowMenu->sizeHint().height() + ClientHeight);
    FitToScreen();
    CentreOnScreen();
    FormCreate();
}

void THalvora::CreateFrame() {
    setObjectName(QStringLiteral("Halvora"));
    setWindowTitle(Texts::WindowCaption);
    // A fixed window: minimise and close, no maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setAcceptDrops(true);
}

void THalvora::CreateView() {
    clientArea = new QWidget(this);
    clientArea->setObjectName(QStringLiteral("ClientArea"));
    clientArea->setFixedSize(ClientWidth, ClientHeight - StatusBarHeight);
    MapViewPort = new MapView(clientArea);
    MapViewPort->setObjectName(QStringLiteral("MapViewPort"));
    MapViewPort->move(0, 0);
    setCentralWidget(clientArea);
    connect(MapViewPort, &MapView::CellUnderMouse, this,
            [this](int x, int y) { ShowZoneUnderMouse(x, y); });
}

// From left to right: the status text, the rule's and the verdict's panels,
// the hover read-out, and while work runs its progress bar and cancel button.
void THalvora::CreateStatusBar() {
    MainWindowStatusBar = new QStatusBar(this);
    MainWindowStatusBar->setObjectName(QStringLiteral("MainWindowStatusBar"));
    MainWindowStatusBar->setSizeGripEnabled(false);
    MainWindowStatusBar->setFixedHeight(StatusBarHeight);
    statusPanel = new QLabel(MainWindowStatusBar);
    statusPanel->setObjectName(QStringLiteral("MainWindowStatusPanel"));
    MainWindowStatusBar->addWidget(statusPanel, 1);
    setStatusBar(MainWindowStatusBar);

    zonePanel = new QLabel(MainWindowStatusBar);
    zonePanel->setObjectName(QStringLiteral("ZonePanel"));
    zonePanel->setFixedWidth(ZonePanelWidth);
    countPanels = std::make_unique<CountStatusPanels>(MainWindowStatusBar);
    MainWindowStatusBar->addPermanentWidget(zonePanel);

    openWork = new OpenWork(this, MainWindowStatusBar);
    connect(openWork, &OpenWork::ProgressChanged, this, &THalvora::ProgressChanged);
    connect(openWork, &OpenWork::WorkingChanged, this, [this](bool working) {
        MainMenuOpenFile->setEnabled(!working);
        UpdateMapActions();
    });
    connect(openWork, &OpenWork::Finished, this, [this] {
        UpdateMapActions();
        emit WorkFinished();
    });
}

QAction* THalvora::CreateAction(const QString& text, const QString& name) {
    auto* action = new QAction(text, this);
    action->setObjectName(name);
    return action;
}

// The menu and the action that opens it both carry the name.
QMenu* THalvora::CreateMenu(const QString& text, const QString& name) {
    auto* menu = new QMenu(text, this);
    menu->setObjectName(name);
    menu->menuAction()->setObjectName(name);
    return menu;
}

void THalvora::CreateActions() {
    MainMenuOpenFile = CreateAction(Tr(Texts::MenuOpen), QStringLiteral("MainMenuOpenFile"));
    MainMenuOpenFile->setShortcut(QKeySequence::Open);
    MainMenuExitProgram = CreateAction(Tr(Texts::MenuExit), QStringLiteral("MainMenuExitProgram"));
    MainMenuAboutAbout = CreateAction(Tr(Texts::MenuAbout), QStringLiteral("MainMenuAboutAbout"));
    connect(MainMenuOpenFile, &QAction::triggered, this, [this] { MainMenuOpenFileClick(); });
    connect(MainMenuExitProgram, &QAction::triggered, this, [this] { MainMenuExitProgramClick(); });
    connect(MainMenuAboutAbout, &QAction::triggered, this, [this] { MainMenuAboutAboutClick(); });

    // The commands beyond the documented ones.
    MainMenuSaveMap = CreateAction(Tr(Texts::MenuSaveMap), QStringLiteral("MainMenuSaveMap"));
    MainMenuSaveMap->setShortcut(QKeySequence::Save);
    MainMenuSaveZoneVectors =
        CreateAction(Tr(Texts::MenuSaveZoneVectors), QStringLiteral("MainMenuSaveZoneVectors"));
    MainMenuFitView = CreateAction(Tr(Texts::MenuFitView), QStringLiteral("MainMenuFitView"));
    MainMenuFitView->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    MainMenuZoomIn = CreateAction(Tr(Texts::MenuZoomIn), QStringLiteral("MainMenuZoomIn"));
    MainMenuZoomIn->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    MainMenuZoomOut = CreateAction(Tr(Texts::MenuZoomOut), QStringLiteral("MainMenuZoomOut"));
    MainMenuZoomOut->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus));
    MainMenuDistinctColours =
        CreateAction(Tr(Texts::MenuDistinctColours), QStringLiteral("MainMenuDistinctColours"));
    MainMenuDistinctColours->setCheckable(true);
    MainMenuBorderThreshold =
        CreateAction(Tr(Texts::MenuBorderThreshold), QStringLiteral("MainMenuBorderThreshold"));
    MainMenuCloseGaps = CreateAction(Tr(Texts::MenuCloseGaps), QStringLiteral("MainMenuCloseGaps"));
    MainMenuCloseGaps->setCheckable(true);
    connect(MainMenuSaveMap, &QAction::triggered, this, [this] { MainMenuSaveMapClick(); });
    connect(MainMenuSaveZoneVectors, &QAction::triggered, this,
            [this] { MainMenuSaveZoneVectorsClick(); });
    connect(MainMenuFitView, &QAction::triggered, MapViewPort, &MapView::ResetZoom);
    connect(MainMenuZoomIn, &QAction::triggered, this, [this] { MapViewPort->ZoomStep(1.0); });
    connect(MainMenuZoomOut, &QAction::triggered, this, [this] { MapViewPort->ZoomStep(-1.0); });
    connect(MainMenuDistinctColours, &QAction::triggered, this,
            [this](bool checked) { MainMenuDistinctColoursClick(checked); });
    connect(MainMenuBorderThreshold, &QAction::triggered, this,
            [this] { MainMenuBorderThresholdClick(); });
    connect(MainMenuCloseGaps, &QAction::triggered, this,
            [this](bool checked) { MainMenuCloseGapsClick(checked); });
}

// Dosya (Aç, Kapat) and Hakkında as documented, then the commands beyond
// them: the saves and the recent files after Kapat, the menu Görünüm last.
void THalvora::CreateMenus() {
    MainWindowMenu = menuBar();
    MainWindowMenu->setObjectName(QStringLiteral("MainWindowMenu"));
    MainMenuFile = CreateMenu(Tr(Texts::MenuFile), QStringLiteral("MainMenuFile"));
    MainMenuAbout = CreateMenu(Tr(Texts::MenuAbout), QStringLiteral("MainMenuAbout"));
    MainMenuView = CreateMenu(Tr(Texts::MenuView), QStringLiteral("MainMenuView"));
    MainWindowMenu->addMenu(MainMenuFile);
    MainWindowMenu->addMenu(MainMenuAbout);
    MainWindowMenu->addMenu(MainMenuView);

    MainMenuFile->addAction(MainMenuOpenFile);
    N1 = MainMenuFile->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    MainMenuFile->addAction(MainMenuExitProgram);
    N2 = MainMenuFile->addSeparator();
    N2->setObjectName(QStringLiteral("N2"));
    MainMenuFile->addActions({MainMenuSaveMap, MainMenuSaveZoneVectors});
    MainMenuRecentFiles =
        CreateMenu(Tr(Texts::MenuRecentFiles), QStringLiteral("MainMenuRecentFiles"));
    MainMenuRecentFiles->setEnabled(false);
    connect(MainMenuRecentFiles, &QMenu::aboutToShow, this, [this] { FillRecentFilesMenu(); });
    MainMenuFile->addMenu(MainMenuRecentFiles);

    MainMenuAbout->addAction(MainMenuAboutAbout);

    MainMenuView->addActions({MainMenuFitView, MainMenuZoomIn, MainMenuZoomOut});
    MainMenuView->addSeparator();
    MainMenuView->addActions({MainMenuDistinctColours, MainMenuBorderThreshold, MainMenuCloseGaps});
    CreateZoneInspection();
    MainMenuView->addSeparator();
    CreateLanguageMenu();
}

// The zone list adds its entries to Görünüm itself, after the view's own.
void THalvora::CreateZoneInspection() {
    zoneInspection = new ZoneInspection(this, MapViewPort, MainMenuView);
    connect(zoneInspection, &ZoneInspection::DockedWidthChanged, this, [this] {
        // Grown past the screen's edge, the window is centred again.
        if (FitToScreen() && screen() != nullptr &&
            !screen()->availableGeometry().contains(frameGeometry())) {
            CentreOnScreen();
        }
    });
}

void THalvora::CreateLanguageMenu() {
    MainMenuLanguage = CreateMenu(ViewerTexts::Language::Menu, QStringLiteral("MainMenuLanguage"));
    MainMenuView->addMenu(MainMenuLanguage);
    auto* languages = new QActionGroup(MainMenuLanguage);
    for (const ViewerLanguage language : {ViewerLanguage::Turkish, ViewerLanguage::English}) {
        QAction* entry = MainMenuLanguage->addAction(LanguageName(language));
        entry->setObjectName(QStringLiteral("MainMenuLanguage_") + LanguageCode(language));
        entry->setCheckable(true);
        entry->setChecked(language == CurrentLanguage());
        entry->setData(LanguageCode(language));
        languages->addAction(entry);
        connect(entry, &QAction::triggered, this,
                [this, language] { MainMenuLanguageClick(language); });
    }
}

// Qt's own dialog on every desktop, so its filter works the same everywhere.
void THalvora::CreateOpenDialog() {
    MainWindowOpenPictureDialog = new QFileDialog(this);
    MainWindowOpenPictureDialog->setObjectName(QStringLiteral("MainWindowOpenPictureDialog"));
    MainWindowOpenPictureDialog->setOption(QFileDialog::DontUseNativeDialog);
    MainWindowOpenPictureDialog->setAcceptMode(QFileDialog::AcceptOpen);
    MainWindowOpenPictureDialog->setFileMode(QFileDialog::ExistingFile);
    MainWindowOpenPictureDialog->setNameFilter(Texts::DialogFilter);
    ApplyPicturePatterns();
    connect(MainWindowOpenPictureDialog, &QFileDialog::filterSelected, this,
            [this] { ApplyPicturePatterns(); });
}

THalvora::~THalvora() {
    // The worker uses image, map and counter: it stops before they go.
    openWork->Stop();
    // The zone list's worker may be reading the map's labels; its dock,
    // closed with the window, must not fit the window any more.
    zoneInspection->SetMap(nullptr, nullptr, QString());
    disconnect(zoneInspection, nullptr, this, nullptr);
    FormDestroy();
}

void THalvora::SetFileChooser(FileChooser chooser) {
    fileChooser = std::move(chooser);
}

void THalvora::SetStartupFile(const QString& fileName) {
    startupFile = fileName;
}

bool THalvora::IsWorking() const {
    return openWork->IsWorking();
}

const Orvo::Kelsa::MapInterface* THalvora::GetMap() const {
    return map;
}

const Orvo::Kelsa::ZoneCounterInterface* THalvora::GetZoneCounter() const {
    return zoneCounter;
}

QString THalvora::GetStatusText() const {
    return statusPanel->text();
}

QString THalvora::GetZonePanelText() const {
    return zonePanel->text();
}

void THalvora::UseSettings(std::unique_ptr<ViewerSettings> kept) {
    settings = std::move(kept);
    if (settings) {
        MainMenuDistinctColours->setChecked(settings->GetDistinctColours());
        // The language chosen for the next start, which this run may not show.
        const ViewerLanguage chosen =
            LanguageOfCode(settings->GetLanguage()).value_or(CurrentLanguage());
        for (QAction* entry : MainMenuLanguage->actions()) {
            entry->setChecked(entry->data().toString() == LanguageCode(chosen));
        }
    }
    UpdateMapActions();
}

// Filled each time it opens, so that an entry whose file has gone since is
// shown disabled rather than offered.
void THalvora::FillRecentFilesMenu() {
    MainMenuRecentFiles->clear();
    if (!settings) {
        return;
    }
    for (const QString& file : settings->GetRecentFiles()) {
        QString label = QDir::toNativeSeparators(file);
        label.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* entry = MainMenuRecentFiles->addAction(label);
        entry->setEnabled(QFileInfo(file).isFile());
        connect(entry, &QAction::triggered, this, [this, file] { OpenFile(file); });
    }
}

void THalvora::SetSaveFileChooser(SaveFileChooser chooser) {
    saveFileChooser = std::move(chooser);
}

void THalvora::SetThresholdChooser(ThresholdChooser chooser) {
    thresholdChooser = std::move(chooser);
}

void THalvora::SetGapWidthChooser(GapWidthChooser chooser) {
    gapWidthChooser = std::move(chooser);
}

void THalvora::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (event->spontaneous()) {
        return;  // a restore from the task bar, not a show of the form
    }
    FormShow();
    if (!centredAfterShow) {
        centredAfterShow = true;
        // The frame is known only once the window is on the screen.
        QTimer::singleShot(0, this, [this] {
            FitToScreen();
            CentreOnScreen();
        });
    }
    if (!startupFile.isEmpty()) {
        // Once the first status text has been seen, as after a click on Aç.
        QTimer::singleShot(0, this, [this, file = startupFile] { OpenFile(file); });
        startupFile.clear();
    }
}

void THalvora::closeEvent(QCloseEvent* event) {
    bool canClose = true;
    FormCloseQuery(canClose);
    if (canClose && IsWorking()) {
        // The window goes at once; the worker stops at its next row and the
        // destructor (or the end of the work) collects it.
        CancelWork();
    }
    event->setAccepted(canClose);
}

void THalvora::dragEnterEvent(QDragEnterEvent* event) {
    if (!IsWorking() && event->mimeData()->hasUrls() &&
        !ChooseDroppedPicture(event->mimeData()->urls()).isEmpty() &&
        (event->possibleActions() & Qt::CopyAction)) {
        // A copy, whatever the source proposes: the file stays where it is.
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
}

void THalvora::dropEvent(QDropEvent* event) {
    const QString file = ChooseDroppedPicture(event->mimeData()->urls());
    if (file.isEmpty() || IsWorking() || !(event->possibleActions() & Qt::CopyAction)) {
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    OpenFile(file);
}

void THalvora::FormCreate() {
    Orvo::Graphics::InitialiseImageLibrary();
    Orvo::Graphics::SetImageMemoryPerPixel(Orvo::Tessel::MapBytesPerPixel);
    // A picture beyond the raster, or beyond the memory, is refused before it
    // is decoded; the message says that halvora-count counts such a map.
    Orvo::Graphics::SetImagePixelLimit(Orvo::Graphics::GetRasterPixelLimit());
    Orvo::Graphics::SetImageCountToolHint(true);
}

void THalvora::FormShow() {
    MainWindowOpenPictureDialog->setDirectory(QString::fromStdU16String(GetProgramDirectory()));
    MainWindowOpenPictureDialog->setWindowTitle(Tr(Texts::DialogTitle));
    SetStatusText(Tr.U(Texts::Ready));
}

void THalvora::FormCloseQuery(bool& canClose) {
    canClose = Orvo::Error::AskYesNo(Tr.U(Texts::ExitQuestion), Tr.U(Texts::ExitCaption)) ==
               Orvo::Error::ButtonCode::Yes;
}

void THalvora::FormDestroy() {
    Orvo::Graphics::DeinitialiseImageLibrary();
    ReleaseMapObjects();
}

void THalvora::ReleaseMapObjects() {
    delete image;
    image = nullptr;
    delete map;
    map = nullptr;
    delete zoneCounter;
    zoneCounter = nullptr;
}

// The dialog (or the chooser) and the clearing of the view belong to the
// window; loading, processing and display go to the worker.
void THalvora::MainMenuOpenFileClick() {
    if (IsWorking()) {
        return;  // Aç is disabled meanwhile; a shortcut press may still come
    }
    Orvo::Error::RunHandledAction(Tr.U(Texts::OpenCaption), [&] {
        const std::u16string fileName = fileChooser ? fileChooser() : RunOpenPictureDialog();
        if (fileName.empty()) {
            return;
        }
        StartOpenWork(fileName);
    });
}

void THalvora::OpenFile(const QString& fileName) {
    if (IsWorking() || fileName.isEmpty()) {
        return;
    }
    Orvo::Error::RunHandledAction(Tr.U(Texts::OpenCaption),
                                  [&] { StartOpenWork(fileName.toStdU16String()); });
}

void THalvora::StartOpenWork(const std::u16string& fileName) {
    // The displayed map is the worker's from here on.
    ForgetDisplayedMap();
    workFile = QString::fromStdU16String(fileName);
    workThreshold = borderThreshold;
    workGapWidth = gapWidth;
    workDistinct = MainMenuDistinctColours->isChecked();
    MapViewPort->FillRect(0, 0, Orvo::Kelsa::ViewWidth, Orvo::Kelsa::ViewHeight);
    openWork->Start([this, fileName] { RunOpenWork(fileName); },
                    [this](bool cancelled) { EndOpenWork(cancelled); });
}

void THalvora::ForgetDisplayedMap() {
    zoneInspection->SetMap(nullptr, nullptr, QString());
    MapViewPort->SetMapCells(nullptr, 0, 0);
    mapDisplayed = false;
    zoneHint.clear();
    zonePanel->clear();
    countPanels->ShowVerdict(QString());
    zoneColours.Clear();
}

void THalvora::RunOpenWork(const std::u16string& fileName) {
    try {
        Orvo::Error::RunHandledAction(Tr.U(Texts::OpenCaption), [&] {
            // The worker's picture starts as the view does: cleared.
            renderedPicture.FillRect(0, 0, Orvo::Kelsa::ViewWidth, Orvo::Kelsa::ViewHeight);
            if (!LoadMap(fileName)) {
                return;
            }
            Orvo::Error::ThrowIfWorkCancelled();
            std::int32_t zoneCount = 0;
            if (!ProcessMap(zoneCount)) {
                return;
            }
            Orvo::Error::ThrowIfWorkCancelled();
            DisplayMap(zoneCount);
        });
    } catch (const Orvo::Error::WorkCancelled&) {
        // Ended below, as every cancelled open is.
    } catch (...) {
        // Of no type the handlers know: shown like the open command's own
        // failures rather than ending the program from a worker thread.
        Orvo::Error::ShowErrorBox(std::u16string(), std::u16string(Tr.U(Texts::OpenCaption)));
    }
    if (Orvo::Error::IsWorkCancelled()) {
        // Released here, so a large map's memory never stalls the window.
        ReleaseMapObjects();
    }
}

void THalvora::EndOpenWork(bool cancelled) {
    if (cancelled) {
        // A display shown just before the cancel goes with its map.
        ForgetDisplayedMap();
        ReleaseMapObjects();  // already done by the worker unless it had ended
        MapViewPort->FillRect(0, 0, Orvo::Kelsa::ViewWidth, Orvo::Kelsa::ViewHeight);
        ShowStatusText(QString::fromStdU16String(Tr.U(Texts::Cancelled)));
    } else {
        openWork->RefreshProgress();
    }
}

void THalvora::CancelWork() {
    openWork->Cancel();
}

void THalvora::MainMenuExitProgramClick() {
    close();
}

void THalvora::MainMenuAboutAboutClick() {
    Orvo::Error::ShowMessageBox(Tr.U(Texts::AboutText), Tr.U(Texts::AboutCaption),
                                Orvo::Error::Information);
}

// Makes the new image first and keeps it only when it has pixels. A file that
// cannot be decoded has already been explained by the image's own box; it is
// released at once and the command ends, so the image, map and counter of the
// previous file stay together and untouched until a file loads.
bool THalvora::LoadMap(const std::u16string& fileName) {
    return Orvo::Error::RunHandled(Texts::LoadMapCaption, false, [&] {
        SetStatusText(Tr.U(Texts::Loading));
        // A name whose bytes are not UTF-8 is opened by its own bytes.
        auto loaded = std::make_unique<Orvo::Graphics::Image>(
            NativeFileName(QString::fromStdU16String(fileName)), Texts::ImageName);
        if (loaded->GetWidth() <= 0 || loaded->GetHeight() <= 0) {
            return false;
        }
        delete image;
        image = loaded.release();
        Orvo::Error::ReportWork(Orvo::Error::WorkStage::Converting, 1, 1);
        SetStatusText(Tr.U(Texts::Loaded));
        return true;
    });
}

bool THalvora::ProcessMap(std::int32_t& zoneCount) {
    return Orvo::Error::RunHandled(Texts::ProcessMapCaption, false, [&] {
        SetStatusText(Tr.U(Texts::Processing));
        delete map;
        map = nullptr;
        delete zoneCounter;
        zoneCounter = nullptr;
        const Orvo::Tessel::BorderSetting setting = ViewerBorderRule::SettingOf(workThreshold);
        map = new Orvo::Tessel::Map(image, &renderedPicture, setting.PixelRule());
        ViewerBorderRule::MarkBorders(*map, *image, setting);
        bridges = ViewerGapBridges::Close(*map, workGapWidth);
        Orvo::Error::ReportWork(Orvo::Error::WorkStage::Building, 1, 1);
        zoneCounter = new Orvo::Tessel::MapZoneCounter(map);
        zoneCount = zoneCounter->CountZones();
        if (!zoneCounter->IsCountComplete()) {
            return false;  // the counter's own box has said why
        }
        Orvo::Error::ReportWork(Orvo::Error::WorkStage::Counting, 1, 1);
        SetStatusText(Tr.U(Texts::Displaying));
        if (zoneCount == 0) {
            Orvo::Error::ShowMessageBox(Tr.U(Texts::NoZone), Tr.U(Texts::CountCaption),
                                        Orvo::Error::Information);
        } else {
            Orvo::Error::ShowMessageBox(Tr(Texts::Count).arg(zoneCount).toStdU16String(),
                                        Tr.U(Texts::CountCaption), Orvo::Error::Information);
        }
        return true;
    });
}

// The map renders into the worker's picture; the finished picture is posted
// to the view, behind the status text before it and ahead of the one after.
bool THalvora::DisplayMap(std::int32_t zoneCount) {
    return Orvo::Error::RunHandled(Texts::DisplayMapCaption, false, [&] {
        SetStatusText(Tr.U(Texts::Displaying));
        const Orvo::Tessel::BorderSetting setting = ViewerBorderRule::SettingOf(workThreshold);
        // Three steps, each a third of the rendering's progress.
        using Orvo::Error::ScopedWorkPart;
        using Orvo::Error::WorkStage;
        {
            const ScopedWorkPart part(WorkStage::Rendering, 0, 3);
            zoneColours.Capture(*map, workDistinct);
        }
        Orvo::Tessel::CountVerdict judged;
        {
            const ScopedWorkPart part(WorkStage::Rendering, 1, 3);
            judged = ViewerBorderRule::Judge(*map, *image, setting);
        }
        judged.AddDistantEnds(bridges.openEnds);
        const QString verdict = CountStatusPanels::VerdictText(judged);
        {
            const ScopedWorkPart part(WorkStage::Rendering, 2, 3);
            map->Render();
        }
        if (!map->IsRendered()) {
            return false;  // the map's own box has said why; the view stays cleared
        }
        Orvo::Error::ReportWork(Orvo::Error::WorkStage::Rendering, 1, 1);
        openWork->Post([this, finished = renderedPicture.GetImage(), verdict] {
            MapViewPort->ShowPicture(finished);
            ShowMapDisplayed(verdict);
        });
        SetStatusText(Tr(Texts::Displayed).arg(zoneCount).toStdU16String());
        return true;
    });
}

void THalvora::ShowMapDisplayed(const QString& verdict) {
    std::int32_t width = 0;
    std::int32_t height = 0;
    map->GetSize(width, height);
    MapViewPort->SetMapCells(map->GetCells(), width, height);
    mapDisplayed = true;
    openedFile = workFile;
    if (settings) {
        settings->AddRecentFile(QFileInfo(openedFile).absoluteFilePath());
    }
    zoneInspection->SetMap(map, image, openedFile);
    // Said while the mouse is away from the map: the frames the count left
    // out. Why the count itself may be wrong (dark pixels not taken as
    // borders among it) is the verdict's panel's alone, said once.
    zoneHint.clear();
    if (image->GetFrameCount() > 1) {
        zoneHint = Tr(Texts::FirstFrameOnly).arg(image->GetFrameCount());
    }
    zonePanel->setText(zoneHint);
    countPanels->ShowVerdict(verdict);
    UpdateMapActions();
}

void THalvora::UpdateMapActions() {
    const bool ready = mapDisplayed && !IsWorking();
    MainMenuSaveMap->setEnabled(ready);
    MainMenuSaveZoneVectors->setEnabled(ready);
    MainMenuFitView->setEnabled(mapDisplayed);
    MainMenuZoomIn->setEnabled(mapDisplayed);
    MainMenuZoomOut->setEnabled(mapDisplayed);
    MainMenuDistinctColours->setEnabled(!IsWorking());
    MainMenuBorderThreshold->setEnabled(!IsWorking());
    MainMenuRecentFiles->setEnabled(!IsWorking() && settings &&
                                    !settings->GetRecentFiles().isEmpty());
    MainMenuCloseGaps->setEnabled(!IsWorking());
    // Without settings a choice could not be kept for the next start.
    MainMenuLanguage->setEnabled(settings != nullptr);
}

void THalvora::ShowZoneUnderMouse(int x, int y) {
    if (!mapDisplayed || IsWorking()) {
        return;
    }
    const QString text = x < 0 ? zoneHint : ZoneHoverText(*map, x, y, bridges.bridges);
    if (text != zonePanel->text()) {
        zonePanel->setText(text);
    }
}

void THalvora::MainMenuSaveMapClick() {
    if (!mapDisplayed || IsWorking()) {
        return;
    }
    QString path;
    if (saveFileChooser) {
        path = saveFileChooser();
    } else {
        const QFileInfo opened(openedFile);
        QDir folder = opened.dir();
        if (settings && QFileInfo(settings->GetSaveFolder()).isDir()) {
            folder.setPath(settings->GetSaveFolder());
        }
        path = QFileDialog::getSaveFileName(
            this, Tr(Texts::SaveDialogTitle),
            folder.filePath(opened.completeBaseName() + Texts::SavedSuffix),
            Texts::SaveDialogFilter, nullptr, QFileDialog::DontUseNativeDialog);
    }
    if (path.isEmpty()) {
        return;
    }
    if (settings) {
        settings->SetSaveFolder(QFileInfo(path).absolutePath());
    }
    // On the worker, with the progress bar: a large map takes seconds to
    // write. A cancel leaves no file (nothing is put in place half written).
    openWork->Start([this, path, input = openedFile] { SaveProcessedMap(*map, path, input); },
                    [](bool) {});
}

// The shown zones as GeoJSON or SVG (ZoneVectorSave.h); the test's chooser
// stands in for the dialog as for the save command.
void THalvora::MainMenuSaveZoneVectorsClick() {
    if (!mapDisplayed || IsWorking()) {
        return;
    }
    const QString path =
        saveFileChooser ? saveFileChooser() : ChooseZoneVectorFile(this, openedFile);
    if (path.isEmpty()) {
        return;
    }
    // Beside the window, as the processed map's save: tracing a large map's
    // zones takes seconds.
    openWork->Start([this, path, input = openedFile] { SaveZoneVectors(*map, path, input); },
                    [](bool) {});
}

// The current display is recoloured at once; the setting also holds for the
// next processing.
void THalvora::MainMenuDistinctColoursClick(bool checked) {
    if (settings && !IsWorking()) {
        settings->SetDistinctColours(checked);
    }
    if (!mapDisplayed || IsWorking()) {
        return;
    }
    // On the worker: the distinct colours of a large map take seconds. The
    // view keeps its picture and zoom, and does not read the cells meanwhile.
    MapViewPort->HoldCells(true);
    zoneInspection->HoldColours(true);
    openWork->Start(
        [this, checked] {
            Orvo::Error::RunHandledAction(Texts::DisplayMapCaption, [&] {
                // Three steps, each a third of the bar.
                using Orvo::Error::ScopedWorkPart;
                using Orvo::Error::WorkStage;
                {
                    const ScopedWorkPart part(WorkStage::Recolouring, 0, 3);
                    if (!zoneColours.Prepare(*map, checked)) {
                        return;
                    }
                }
                Orvo::Error::ThrowIfWorkCancelled();
                // The cells change from here: the work runs to the picture's
                // end, whatever the user asks, so cells and picture agree.
                constexpr auto ToTheEnd = ScopedWorkPart::Cancels::Ignore;
                {
                    const ScopedWorkPart part(WorkStage::Recolouring, 1, 3, ToTheEnd);
                    if (!zoneColours.Apply(*map, checked)) {
                        return;
                    }
                }
                {
                    const ScopedWorkPart part(WorkStage::Recolouring, 2, 3, ToTheEnd);
                    map->Render();
                }
                if (map->IsRendered()) {
                    openWork->Post([this, finished = renderedPicture.GetImage()] {
                        MapViewPort->ShowPicture(finished, true);
                    });
                }
            });
        },
        [this](bool cancelled) {
            if (cancelled) {
                // A cancel before the colours changed leaves the old ones
                // shown, and the choice with them.
                MainMenuDistinctColours->setChecked(zoneColours.IsDistinctShown());
                if (settings) {
                    settings->SetDistinctColours(zoneColours.IsDistinctShown());
                }
            }
            MapViewPort->HoldCells(false);
            zoneInspection->HoldColours(false);
        });
}

void THalvora::MainMenuBorderThresholdClick() {
    if (IsWorking()) {
        return;
    }
    int chosen = -1;
    if (thresholdChooser) {
        chosen = thresholdChooser(borderThreshold);
    } else {
        // A number typed or chosen, or the automatic rule.
        const QStringList choices = {QStringLiteral("0"),  QStringLiteral("32"),
                                     QStringLiteral("48"), QStringLiteral("64"),
                                     QStringLiteral("96"), Tr(Texts::ThresholdAutomatic)};
        const QString current = borderThreshold == ViewerBorderRule::AutomaticThreshold
                                    ? Tr(Texts::ThresholdAutomatic)
                                    : QString::number(borderThreshold);
        bool accepted = false;
        const QString answer = QInputDialog::getItem(
            this, Tr(Texts::ThresholdTitle),
            Tr(Texts::ThresholdLabel) + Tr(Texts::ThresholdAutomaticLabel),
            choices.contains(current) ? choices : QStringList(choices) << current,
            static_cast<int>(choices.indexOf(current) < 0 ? choices.size()
                                                          : choices.indexOf(current)),
            true, &accepted);
        bool number = false;
        const int value = answer.trimmed().toInt(&number);
        chosen = !accepted ? -1
                 : answer.trimmed() == Tr(Texts::ThresholdAutomatic)
                     ? ViewerBorderRule::AutomaticThreshold
                 : number ? value
                          : -1;
    }
    const bool valid = (chosen >= 0 && chosen <= MaxBorderThreshold) ||
                       chosen == ViewerBorderRule::AutomaticThreshold;
    if (!valid || chosen == borderThreshold) {
        return;
    }
    borderThreshold = chosen;
    countPanels->ShowRule(ViewerBorderRule::SettingOf(borderThreshold));
    // The displayed map is processed again under the new rule.
    if (mapDisplayed && !openedFile.isEmpty()) {
        OpenFile(openedFile);
    }
}

bool THalvora::FitToScreen() {
    const QScreen* target = screen();
    if (target == nullptr) {
        return false;
    }
    const QSize frame = frameGeometry().size() - geometry().size();
    fittedFrame = frame;
    const QSize before = size();
    const int menuHeight = MainWindowMenu->sizeHint().height();
    // The docked zone list widens the window; the view keeps its size.
    const int docked = zoneInspection != nullptr ? zoneInspection->GetDockedWidth() : 0;
    const QSize view =
        FitViewSize(target->availableGeometry().size(),
                    QSize(frame.width() + docked, frame.height() + menuHeight + StatusBarHeight));
    MapViewPort->setFixedSize(view);
    clientArea->setFixedSize(view.width() - 1, view.height());
    setFixedSize(view.width() - 1 + docked, menuHeight + view.height() + StatusBarHeight);
    return size() != before;
}

void THalvora::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    // The frame's size changes once, when the window manager has framed the
    // window: fitted and centred again with it, or the window sits off the
    // centre by the frame's title. A move by the user keeps the frame.
    if (centredAfterShow && frameGeometry().size() - geometry().size() != fittedFrame) {
        FitToScreen();
        CentreOnScreen();
    }
}

std::u16string THalvora::GetProgramDirectory() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return {};
    }
    const std::u16string path = Orvo::Error::FromUtf8(program.native());
    const std::size_t slash = path.rfind(u'/');
    if (slash == std::u16string::npos) {
        return path;
    }
    return path.substr(0, slash);
}

void THalvora::SetStatusText(const std::u16string& text) {
    if (QThread::currentThread() == thread()) {
        ShowStatusText(QString::fromStdU16String(text));
        return;
    }
    openWork->Post([this, shown = QString::fromStdU16String(text)] {
        ShowStatusText(shown);
        openWork->RefreshProgress();
    });
}

void THalvora::ShowStatusText(const QString& text) {
    statusPanel->setText(text);
    emit StatusTextChanged(statusPanel->text());
}

std::u16string THalvora::RunOpenPictureDialog() {
    ApplyPicturePatterns();
    if (settings && QFileInfo(settings->GetOpenFolder()).isDir()) {
        MainWindowOpenPictureDialog->setDirectory(settings->GetOpenFolder());
    }
    const int answer = MainWindowOpenPictureDialog->exec();
    // The dialog is kept for the next open, and so is its name completer: a
    // name typed and ended with Return leaves the completer's popup on the
    // screen, where it would take the next click or Escape.
    for (QCompleter* completer : MainWindowOpenPictureDialog->findChildren<QCompleter*>()) {
        if (completer->popup() != nullptr) {
            completer->popup()->hide();
        }
    }
    if (answer != QDialog::Accepted) {
        return {};
    }
    const QStringList files = MainWindowOpenPictureDialog->selectedFiles();
    if (files.isEmpty()) {
        return {};
    }
    if (settings) {
        settings->SetOpenFolder(QFileInfo(files.front()).absolutePath());
    }
    return files.front().toStdU16String();
}

// Qt splits a filter's patterns on blanks, so the label's "*.gif;*.png;..."
// would match no file; the dialog's file model gets the patterns one by one.
void THalvora::ApplyPicturePatterns() {
    if (auto* model = MainWindowOpenPictureDialog->findChild<QFileSystemModel*>()) {
        model->setNameFilters(PicturePatterns());
    }
}

void THalvora::CentreOnScreen() {
    const QScreen* target = screen();
    if (target == nullptr) {
        return;
    }
    QRect frame = frameGeometry();
    frame.moveCenter(target->availableGeometry().center());
    move(frame.topLeft());
}

// The texts are set as the window is made, so the language is changed for
// the next start: kept in the settings, and said in the language chosen.
void THalvora::MainMenuLanguageClick(ViewerLanguage language) {
    if (!settings) {
        return;
    }
    const bool changed =
        LanguageOfCode(settings->GetLanguage()).value_or(CurrentLanguage()) != language;
    settings->SetLanguage(LanguageCode(language));
    if (changed && language != CurrentLanguage()) {
        Orvo::Error::ShowMessageBox(language == ViewerLanguage::English
                                        ? ViewerTexts::Language::NextStartEnglish
                                        : ViewerTexts::Language::NextStartTurkish,
                                    ViewerTexts::Language::Caption, Orvo::Error::Information);
    }
}

// On: the widest gap is asked (the last one offered first); off, or a
// cancel: no gap is closed. The displayed map is processed again.
void THalvora::MainMenuCloseGapsClick(bool checked) {
    if (IsWorking()) {
        MainMenuCloseGaps->setChecked(gapWidth > 0);
        return;
    }
    int chosen = 0;
    if (checked) {
        if (gapWidthChooser) {
            chosen = gapWidthChooser(offeredGapWidth);
        } else {
            bool accepted = false;
            chosen = QInputDialog::getInt(this, Tr(Texts::GapWidthTitle), Tr(Texts::GapWidthLabel),
                                          offeredGapWidth, 1, Orvo::Tessel::GapBridges::MaxWidth, 1,
                                          &accepted);
            chosen = accepted ? chosen : -1;
        }
        if (chosen < 1 || chosen > Orvo::Tessel::GapBridges::MaxWidth) {
            chosen = 0;
        }
    }
    MainMenuCloseGaps->setChecked(chosen > 0);
    if (chosen > 0) {
        offeredGapWidth = chosen;
        MainMenuCloseGaps->setStatusTip(Tr(Texts::CloseGapsTip).arg(chosen));
        MainMenuCloseGaps->setToolTip(Tr(Texts::CloseGapsTip).arg(chosen));
    }
    if (chosen == gapWidth) {
        return;
    }
    gapWidth = chosen;
    if (mapDisplayed && !openedFile.isEmpty()) {
        OpenFile(openedFile);
    }
}
