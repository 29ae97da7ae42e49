// THalvora: the window, its menu commands and the map workflow (see
// MainWindow.h).
#include "app/MainWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QShowEvent>
#include <QStatusBar>
#include <QStringList>
#include <QTimer>
#include <filesystem>
#include <memory>
#include <system_error>

#include "app/MapView.h"
#include "error/Handlers.h"
#include "error/MessageBox.h"
#include "error/TextConversion.h"
#include "graphics/Image.h"
#include "map/Map.h"
#include "map/MapZoneCounter.h"

namespace {

// The window's fixed client area below the menu bar: the view's rows and the
// status bar. The view itself is one column wider than the client area.
constexpr int ClientWidth = 1279;
constexpr int ClientHeight = 739;
constexpr int StatusBarHeight = 19;

// Captions of the failure boxes of the open command and its steps.
namespace Captions {
constexpr std::u16string_view OpenCommand = u"Harita Hatası";
constexpr std::u16string_view LoadMap = u"Harita Dosyası Açma Hatası";
constexpr std::u16string_view ProcessMap = u"Harita İşleme Hatası";
constexpr std::u16string_view DisplayMap = u"Harita Görüntüleme Hatası";
}  // namespace Captions

// Every text the window shows.
namespace Texts {
const QString WindowCaption = QStringLiteral("Halvora");
const QString MenuFile = QStringLiteral("Dosya");
const QString MenuOpen = QStringLiteral("Aç");
const QString MenuExit = QStringLiteral("Kapat");
const QString MenuAbout = QStringLiteral("Hakkında");
const QString DialogTitle = QStringLiteral("Lütfen bir resim dosyası seçiniz");
const QString DialogFilter =
    QStringLiteral("All (*.gif;*.png;*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf;*.tif;*.tiff)");
// The same patterns in the form Qt matches (one pattern per entry).
const QStringList DialogPatterns = {QStringLiteral("*.gif"), QStringLiteral("*.png"),
                                    QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"),
                                    QStringLiteral("*.bmp"), QStringLiteral("*.ico"),
                                    QStringLiteral("*.emf"), QStringLiteral("*.wmf"),
                                    QStringLiteral("*.tif"), QStringLiteral("*.tiff")};

const std::u16string Ready = u"Sistem hazır. Dosya menüsünden harita dosyası açınız.";
const std::u16string Loading = u"Harita resmi yükleniyor...";
const std::u16string Loaded = u"Harita resmi yüklendi.";
const std::u16string Processing = u"Harita işleniyor...";
const std::u16string Displaying = u"Harita görüntüleniyor...";
const std::u16string DisplayedPrefix = u"Harita görüntülendi. Haritada ";
const std::u16string DisplayedSuffix = u" alan var.";
const std::u16string ImageName = u"Harita Dosyası";
const std::u16string CountCaption = u"Harita İşleme";
const std::u16string CountPrefix = u"Haritada ";
const std::u16string CountSuffix = u" bölge var.";
const std::u16string NoZone = u"Haritada hiçbir bölge saptanamadı!";
const std::u16string ExitQuestion = u"Programı sonlandırmak istediğinizden emin misiniz?";
const std::u16string ExitCaption = u"Çıkış?";
const std::u16string AboutText = u"Tasarım ve Programlama : Halvora geliştiricileri";
const std::u16string AboutCaption = u"Hakkında";
}  // namespace Texts

}  // namespace

THalvora::THalvora(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("Halvora"));
    setWindowTitle(Texts::WindowCaption);
    // A fixed window: minimise and close, no maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    client->setFixedSize(ClientWidth, ClientHeight - StatusBarHeight);
    MapViewPort = new MapView(client);
    MapViewPort->setObjectName(QStringLiteral("MapViewPort"));
    MapViewPort->move(0, 0);
    setCentralWidget(client);

    MainWindowStatusBar = new QStatusBar(this);
    MainWindowStatusBar->setObjectName(QStringLiteral("MainWindowStatusBar"));
    MainWindowStatusBar->setSizeGripEnabled(false);
    MainWindowStatusBar->setFixedHeight(StatusBarHeight);
    statusPanel = new QLabel(MainWindowStatusBar);
    statusPanel->setObjectName(QStringLiteral("MainWindowStatusPanel"));
    MainWindowStatusBar->addWidget(statusPanel, 1);
    setStatusBar(MainWindowStatusBar);

    MainWindowMenu = menuBar();
    MainWindowMenu->setObjectName(QStringLiteral("MainWindowMenu"));
    MainMenuFile = MainWindowMenu->addMenu(Texts::MenuFile);
    MainMenuFile->setObjectName(QStringLiteral("MainMenuFile"));
    MainMenuOpenFile = MainMenuFile->addAction(Texts::MenuOpen);
    MainMenuOpenFile->setObjectName(QStringLiteral("MainMenuOpenFile"));
    N1 = MainMenuFile->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    MainMenuExitProgram = MainMenuFile->addAction(Texts::MenuExit);
    MainMenuExitProgram->setObjectName(QStringLiteral("MainMenuExitProgram"));
    MainMenuAbout = MainWindowMenu->addMenu(Texts::MenuAbout);
    MainMenuAbout->setObjectName(QStringLiteral("MainMenuAbout"));
    MainMenuAboutAbout = MainMenuAbout->addAction(Texts::MenuAbout);
    MainMenuAboutAbout->setObjectName(QStringLiteral("MainMenuAboutAbout"));
    connect(MainMenuOpenFile, &QAction::triggered, this, [this] { MainMenuOpenFileClick(); });
    connect(MainMenuExitProgram, &QAction::triggered, this, [this] { MainMenuExitProgramClick(); });
    connect(MainMenuAboutAbout, &QAction::triggered, this, [this] { MainMenuAboutAboutClick(); });

    // Qt's own dialog on every desktop, so its filter works the same everywhere.
    MainWindowOpenPictureDialog = new QFileDialog(this);
    MainWindowOpenPictureDialog->setObjectName(QStringLiteral("MainWindowOpenPictureDialog"));
    MainWindowOpenPictureDialog->setOption(QFileDialog::DontUseNativeDialog);
    MainWindowOpenPictureDialog->setAcceptMode(QFileDialog::AcceptOpen);
    MainWindowOpenPictureDialog->setFileMode(QFileDialog::ExistingFile);
    MainWindowOpenPictureDialog->setNameFilter(Texts::DialogFilter);
    ApplyPicturePatterns();
    connect(MainWindowOpenPictureDialog, &QFileDialog::filterSelected, this,
            [this] { ApplyPicturePatterns(); });

    setFixedSize(ClientWidth, MainWindowMenu->sizeHint().height() + ClientHeight);
    CentreOnScreen();
    FormCreate();
}

THalvora::~THalvora() {
    FormDestroy();
}

void THalvora::SetFileChooser(FileChooser chooser) {
    fileChooser = std::move(chooser);
}

QString THalvora::GetStatusText() const {
    return statusPanel->text();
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
        QTimer::singleShot(0, this, [this] { CentreOnScreen(); });
    }
}

void THalvora::closeEvent(QCloseEvent* event) {
    bool canClose = true;
    FormCloseQuery(canClose);
    event->setAccepted(canClose);
}

void THalvora::FormCreate() {
    Orvo::Graphics::InitialiseImageLibrary();
}

void THalvora::FormShow() {
    MainWindowOpenPictureDialog->setDirectory(QString::fromStdU16String(GetProgramDirectory()));
    MainWindowOpenPictureDialog->setWindowTitle(Texts::DialogTitle);
    SetStatusText(Texts::Ready);
}

void THalvora::FormCloseQuery(bool& canClose) {
    canClose = Orvo::Error::AskYesNo(Texts::ExitQuestion, Texts::ExitCaption) ==
               Orvo::Error::ButtonCode::Yes;
}

void THalvora::FormDestroy() {
    Orvo::Graphics::DeinitialiseImageLibrary();
    delete image;
    image = nullptr;
    delete map;
    map = nullptr;
    delete zoneCounter;
    zoneCounter = nullptr;
}

void THalvora::MainMenuOpenFileClick() {
    Orvo::Error::RunHandledAction(Captions::OpenCommand, [&] {
        const std::u16string fileName = fileChooser ? fileChooser() : RunOpenPictureDialog();
        if (fileName.empty()) {
            return;
        }
        MapViewPort->FillRect(0, 0, Orvo::Kelsa::ViewWidth, Orvo::Kelsa::ViewHeight);
        if (!LoadMap(fileName)) {
            return;
        }
        std::int32_t zoneCount = 0;
        if (!ProcessMap(zoneCount)) {
            return;
        }
        DisplayMap(zoneCount);
    });
}

void THalvora::MainMenuExitProgramClick() {
    close();
}

void THalvora::MainMenuAboutAboutClick() {
    Orvo::Error::ShowMessageBox(Texts::AboutText, Texts::AboutCaption, Orvo::Error::Information);
}

// Makes the new image first and keeps it only when it has pixels. A file that
// cannot be decoded has already been explained by the image's own box; it is
// released at once and the command ends, so the image, map and counter of the
// previous file stay together and untouched until a file loads.
bool THalvora::LoadMap(const std::u16string& fileName) {
    return Orvo::Error::RunHandled(Captions::LoadMap, false, [&] {
        SetStatusText(Texts::Loading);
        auto loaded = std::make_unique<Orvo::Graphics::Image>(fileName, Texts::ImageName);
        if (loaded->GetWidth() <= 0 || loaded->GetHeight() <= 0) {
            return false;
        }
        delete image;
        image = loaded.release();
        SetStatusText(Texts::Loaded);
        return true;
    });
}

bool THalvora::ProcessMap(std::int32_t& zoneCount) {
    return Orvo::Error::RunHandled(Captions::ProcessMap, false, [&] {
        SetStatusText(Texts::Processing);
        delete map;
        map = nullptr;
        delete zoneCounter;
        zoneCounter = nullptr;
        map = new Orvo::Tessel::Map(image, MapViewPort);
        zoneCounter = new Orvo::Tessel::MapZoneCounter(map);
        zoneCount = zoneCounter->CountZones();
        SetStatusText(Texts::Displaying);
        if (zoneCount == 0) {
            Orvo::Error::ShowMessageBox(Texts::NoZone, Texts::CountCaption,
                                        Orvo::Error::Information);
        } else {
            Orvo::Error::ShowMessageBox(
                Texts::CountPrefix + Orvo::Error::ToDecimalText(zoneCount) + Texts::CountSuffix,
                Texts::CountCaption, Orvo::Error::Information);
        }
        return true;
    });
}

bool THalvora::DisplayMap(std::int32_t zoneCount) {
    return Orvo::Error::RunHandled(Captions::DisplayMap, false, [&] {
        SetStatusText(Texts::Displaying);
        map->Render();
        MapViewPort->Update();
        SetStatusText(Texts::DisplayedPrefix + Orvo::Error::ToDecimalText(zoneCount) +
                      Texts::DisplayedSuffix);
        return true;
    });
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
    statusPanel->setText(QString::fromStdU16String(text));
    // The workflow runs inside one menu event: show each step as it starts.
    if (statusPanel->isVisible()) {
        statusPanel->repaint();
    }
    emit StatusTextChanged(statusPanel->text());
}

std::u16string THalvora::RunOpenPictureDialog() {
    ApplyPicturePatterns();
    if (MainWindowOpenPictureDialog->exec() != QDialog::Accepted) {
        return {};
    }
    const QStringList files = MainWindowOpenPictureDialog->selectedFiles();
    return files.isEmpty() ? std::u16string() : files.front().toStdU16String();
}

// Qt splits a filter's patterns on blanks, so the label's "*.gif;*.png;..."
// would match no file; the dialog's file model gets the patterns one by one.
void THalvora::ApplyPicturePatterns() {
    if (auto* model = MainWindowOpenPictureDialog->findChild<QFileSystemModel*>()) {
        model->setNameFilters(Texts::DialogPatterns);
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
