// Looking at a displayed map: zoom and pan in the window, the zone under the
// mouse, saving the processed map, the neighbour-distinct colouring and the
// border threshold, on small maps drawn here and on the samples.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "WindowTestSupport.h"
#include "app/MainWindow.h"
#include "app/MapView.h"
#include "app/ViewerBorderRule.h"
#include "map/Map.h"
#include "support/DrawnMaps.h"
#include "support/OutlineFiles.h"
#include "zones/ZoneAdjacency.h"

using RecordingPresenter = HalvoraTest::WindowThreadRecorder;

namespace {
constexpr QRgb White = 0xFFFFFFFF;
constexpr QRgb Black = 0xFF000000;

QString SamplePath(const char* name) {
    return QStringLiteral(HALVORA_SAMPLES_DIR "/") + QString::fromLatin1(name);
}

// A map drawn as text (support/DrawnMaps.h: '#' black, '+' dark grey, any
// other character light) as a picture to save.
QImage Drawn(const std::vector<std::string>& rows) {
    const HalvoraTest::Picture picture = HalvoraTest::Draw(rows);
    QImage image(picture.width, picture.height, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const Orvo::Graphics::Color color = picture.At(x, y);
            image.setPixel(x, y, qRgb(color.red, color.green, color.blue));
        }
    }
    return image;
}

// 8 x 6: zone 1 top left (12 cells), zone 2 top right (9), zone 3 below (16);
// fitted, each cell is 120 view pixels, the map from x = 160.
QImage ThreeZones() {
    return Drawn({"....#...", "....#...", "....#...", "########", "........", "........"});
}

// 40 x 30 in 12 zones whose lines are dark grey, not black.
QImage DarkLines() {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(qRgb(230, 230, 180));
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            if (x % 10 == 9 || y % 10 == 9) {
                image.setPixel(x, y, qRgb(20, 20, 20));
            }
        }
    }
    return image;
}

QRgb ToRgb(const Orvo::Graphics::Color& c) {
    return qRgb(c.red, c.green, c.blue);
}
}  // namespace

class MapViewingTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void wheelZoomsAroundTheCursorAndResetRestoresTheDocumentedView();
    void dragPansTheZoomedMap();
    void panelNamesTheCellUnderTheMouse();
    void saveIsOnlyForADisplayedMap();
    void saveWritesTheProcessedMapAtFullSize();
    void failedSaveShowsWhyAndLeavesNothing_data();
    void failedSaveShowsWhyAndLeavesNothing();
    void vectorSaveWritesTheShownZones();
    void distinctColoursTellNeighboursApartAndSwitchBack();
    void distinctSwitchRunsBesideTheWindow();
    void thresholdTakesDarkLinesAsBorders();
    void panelsSayTheRuleAndWhyACountMayBeWrong();
    void cancelJustAfterTheDisplayDropsIt();
    void closingGapsBridgesAndShowsThem();
    void aFileOfSeveralFramesSaysOnlyTheFirstWasCounted();
    void aNameThatIsNotUtf8Opens();

private:
    bool Open(const QString& path);
    QString Saved(const QImage& picture, const QString& name);
    QAction* Action(const char* name) const;
    const Orvo::Tessel::Map& DisplayedMap() const;
    MapView* View() const { return window->GetMapViewPort(); }
    void Wheel(QPointF viewPosition, int notches);
    void MoveMouse(QPoint viewPosition);

    std::unique_ptr<THalvora> window;
    std::unique_ptr<QTemporaryDir> folder;
};

void MapViewingTest::init() {
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    window = std::make_unique<THalvora>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void MapViewingTest::cleanup() {
    window.reset();
    folder.reset();
}

bool MapViewingTest::Open(const QString& path) {
    const std::u16string chosen = path.toStdU16String();
    window->SetFileChooser([chosen] { return chosen; });
    Action("MainMenuOpenFile")->trigger();
    return HalvoraTest::WaitUntilIdle(*window);
}

QString MapViewingTest::Saved(const QImage& picture, const QString& name) {
    const QString path = folder->filePath(name);
    return picture.save(path) ? path : QString();
}

QAction* MapViewingTest::Action(const char* name) const {
    auto* action = window->findChild<QAction*>(QString::fromLatin1(name));
    Q_ASSERT(action != nullptr);
    return action;
}

const Orvo::Tessel::Map& MapViewingTest::DisplayedMap() const {
    const auto* map = dynamic_cast<const Orvo::Tessel::Map*>(window->GetMap());
    Q_ASSERT(map != nullptr);
    return *map;
}

void MapViewingTest::Wheel(QPointF viewPosition, int notches) {
    QWheelEvent event(viewPosition, View()->mapToGlobal(viewPosition), QPoint(),
                      QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(View(), &event);
}

void MapViewingTest::MoveMouse(QPoint viewPosition) {
    QMouseEvent event(QEvent::MouseMove, QPointF(viewPosition),
                      View()->mapToGlobal(QPointF(viewPosition)), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(View(), &event);
}

void MapViewingTest::wheelZoomsAroundTheCursorAndResetRestoresTheDocumentedView() {
    RecordingPresenter presenter;
    QVERIFY(Open(SamplePath("harita_buyuk_3840x2160.png")));
    const QImage documented = View()->GetImage();
    QCOMPARE(View()->GetShownImage(), documented);

    // Zoomed in on a corner, the cell under the cursor stays and the view
    // shows it in its own colour, one cell over many pixels.
    const QPoint cursor(101, 83);
    MoveMouse(cursor);
    const QString before = window->GetZonePanelText();
    QVERIFY(before.startsWith(QStringLiteral("Sütun 303, satır 249: bölge ")));
    Wheel(cursor, 12);
    QVERIFY(!View()->GetZoom().IsFitted());
    QCOMPARE(window->GetZonePanelText(), before);
    const ViewZoom& zoom = View()->GetZoom();
    QVERIFY(zoom.GetScale() > 1.0);
    const QImage zoomed = View()->GetShownImage();
    QVERIFY(zoomed != documented);
    const Orvo::Tessel::Map& map = DisplayedMap();
    for (const QPoint p : {cursor, QPoint(0, 0), QPoint(1279, 719), QPoint(640, 360)}) {
        const std::int32_t x = zoom.ColumnAt(p.x());
        const std::int32_t y = zoom.RowAt(p.y());
        QVERIFY(x >= 0 && y >= 0);
        QCOMPARE(zoomed.pixel(p),
                 ToRgb(map.GetCells()[static_cast<std::size_t>(y) * 3840 + x].color));
    }

    // Ctrl+0 (the menu's Tüm haritayı göster) gives back the documented
    // pixels exactly; so does zooming out past the fit.
    QCOMPARE(Action("MainMenuFitView")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_0));
    Action("MainMenuFitView")->trigger();
    QVERIFY(View()->GetZoom().IsFitted());
    QCOMPARE(View()->GetShownImage(), documented);
    Action("MainMenuZoomIn")->trigger();
    QVERIFY(!View()->GetZoom().IsFitted());
    Wheel(QPointF(640, 360), -3);
    QCOMPARE(View()->GetShownImage(), documented);

    // Every open starts fitted.
    Wheel(cursor, 5);
    QVERIFY(Open(SamplePath("harita_12_bolge.png")));
    QVERIFY(View()->GetZoom().IsFitted());
    QCOMPARE(View()->GetShownImage(), View()->GetImage());
}

void MapViewingTest::dragPansTheZoomedMap() {
    RecordingPresenter presenter;
    QVERIFY(Open(SamplePath("harita_buyuk_3840x2160.png")));
    Wheel(QPointF(640, 360), 10);
    const double originX = View()->GetZoom().GetOriginX();
    const QImage before = View()->GetShownImage();
    QTest::mousePress(View(), Qt::LeftButton, Qt::NoModifier, QPoint(600, 300));
    QMouseEvent move(QEvent::MouseMove, QPointF(650, 300), View()->mapToGlobal(QPointF(650, 300)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(View(), &move);
    QTest::mouseRelease(View(), Qt::LeftButton, Qt::NoModifier, QPoint(650, 300));
    QCOMPARE(View()->GetZoom().GetOriginX(), originX + 50);
    QVERIFY(View()->GetShownImage() != before);
}

void MapViewingTest::panelNamesTheCellUnderTheMouse() {
    RecordingPresenter presenter;
    QVERIFY(Open(Saved(ThreeZones(), QStringLiteral("uc.png"))));
    QCOMPARE(window->GetZonePanelText(), QString());
    const Orvo::Tessel::MapCell* cells = DisplayedMap().GetCells();
    auto colour = [&](int x, int y) {
        const auto& c = cells[y * 8 + x].color;
        return QStringLiteral("%1, %2, %3").arg(c.red).arg(c.green).arg(c.blue);
    };
    const struct {
        QPoint view;
        QString text;
    } cases[] = {
        {{220, 60}, "Sütun 0, satır 0: bölge 1, 12 hücre, renk " + colour(0, 0)},
        {{700, 60}, QStringLiteral("Sütun 4, satır 0: sınır")},
        {{1100, 300}, "Sütun 7, satır 2: bölge 2, 9 hücre, renk " + colour(7, 2)},
        {{161, 719}, "Sütun 0, satır 5: bölge 3, 16 hücre, renk " + colour(0, 5)},
        {{400, 400}, QStringLiteral("Sütun 2, satır 3: sınır")},
        {{100, 300}, QString()},   // the left margin
        {{1200, 300}, QString()},  // the right margin
    };
    for (const auto& c : cases) {
        MoveMouse(c.view);
        QCOMPARE(window->GetZonePanelText(), c.text);
    }
    MoveMouse(QPoint(220, 60));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(View(), &leave);
    QCOMPARE(window->GetZonePanelText(), QString());

    // A view scaled down to half (a window on a small screen) takes the
    // mouse back to view pixels: its (110, 30) is the view's (220, 60).
    View()->setFixedSize(640, 360);
    MoveMouse(QPoint(110, 30));
    QCOMPARE(window->GetZonePanelText(), cases[0].text);
    MoveMouse(QPoint(350, 30));
    QCOMPARE(window->GetZonePanelText(), cases[1].text);
}

void MapViewingTest::saveIsOnlyForADisplayedMap() {
    RecordingPresenter presenter;
    QAction* save = Action("MainMenuSaveMap");
    QCOMPARE(save->shortcut(), QKeySequence(QKeySequence::Save));
    QVERIFY(!save->isEnabled());
    QVERIFY(Open(Saved(ThreeZones(), QStringLiteral("uc.png"))));
    QVERIFY(save->isEnabled());
    // A file that cannot be read ends its open before any display.
    QFile broken(folder->filePath(QStringLiteral("bozuk.png")));
    QVERIFY(broken.open(QIODevice::WriteOnly) && broken.write("not a picture") > 0);
    broken.close();
    QVERIFY(Open(broken.fileName()));
    QVERIFY(!save->isEnabled());
}

void MapViewingTest::saveWritesTheProcessedMapAtFullSize() {
    RecordingPresenter presenter;
    QVERIFY(Open(SamplePath("harita_halkalar.gif")));
    const QString target = folder->filePath(QStringLiteral("islenmis.png"));
    window->SetSaveFileChooser([target] { return target; });
    Action("MainMenuSaveMap")->trigger();
    QVERIFY(HalvoraTest::WaitUntilIdle(*window));      // the save runs beside the window
    QCOMPARE(presenter.boxes.size(), std::size_t{1});  // the count's box only

    const QImage written(target);
    std::int32_t width = 0;
    std::int32_t height = 0;
    DisplayedMap().GetSize(width, height);
    QCOMPARE(written.size(), QSize(width, height));
    const Orvo::Tessel::MapCell* cells = DisplayedMap().GetCells();
    int zonePixels = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const QRgb expected = ToRgb(cells[static_cast<std::size_t>(y) * width + x].color);
            if (written.pixel(x, y) != expected) {
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
            }
            zonePixels += expected != Black ? 1 : 0;
        }
    }
    QVERIFY(zonePixels > 0);
}

void MapViewingTest::failedSaveShowsWhyAndLeavesNothing_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("reason");
    QTest::newRow("folder is a file")
        << QStringLiteral("dosya/islenmis.png") << QStringLiteral("Not a directory");
    QTest::newRow("device full") << QStringLiteral("/dev/full")
                                 << QStringLiteral("Diskte yer kalmadı");
    QTest::newRow("the opened picture") << QStringLiteral("uc.png") << QString();
}

void MapViewingTest::failedSaveShowsWhyAndLeavesNothing() {
    QFETCH(QString, target);
    QFETCH(QString, reason);
    const QString input = Saved(ThreeZones(), QStringLiteral("uc.png"));
    QFile plain(folder->filePath(QStringLiteral("dosya")));
    QVERIFY(plain.open(QIODevice::WriteOnly) && plain.write("x") == 1);
    plain.close();
    const QStringList before = QDir(folder->path()).entryList(QDir::AllEntries | QDir::Hidden);
    QFile original(input);
    QVERIFY(original.open(QIODevice::ReadOnly));
    const QByteArray inputBytes = original.readAll();
    original.close();

    RecordingPresenter presenter;
    QVERIFY(Open(input));
    presenter.boxes.clear();
    const QString path = target.startsWith(u'/') ? target : folder->filePath(target);
    window->SetSaveFileChooser([path] { return path; });
    Action("MainMenuSaveMap")->trigger();
    QVERIFY(HalvoraTest::WaitUntilIdle(*window));

    QCOMPARE(presenter.boxes.size(), std::size_t{1});
    QCOMPARE(QString::fromStdU16String(presenter.boxes[0].caption),
             QStringLiteral("Harita Kaydetme Hatası"));
    const QString text = QString::fromStdU16String(presenter.boxes[0].text);
    QVERIFY2(text.contains(path) && text.contains(reason), qPrintable(text));
    QCOMPARE(QDir(folder->path()).entryList(QDir::AllEntries | QDir::Hidden), before);
    QVERIFY(original.open(QIODevice::ReadOnly));
    QCOMPARE(original.readAll(), inputBytes);
    // The map is still displayed and can be saved elsewhere.
    const QString elsewhere = folder->filePath(QStringLiteral("baska.png"));
    window->SetSaveFileChooser([elsewhere] { return elsewhere; });
    Action("MainMenuSaveMap")->trigger();
    QVERIFY(HalvoraTest::WaitUntilIdle(*window));
    QCOMPARE(presenter.boxes.size(), std::size_t{1});
    QCOMPARE(QImage(elsewhere).size(), QSize(8, 6));
}

// The vector save writes the zones as shown (numbers, colours, cells) as
// GeoJSON or SVG by the extension; any other name is refused with a box.
void MapViewingTest::vectorSaveWritesTheShownZones() {
    RecordingPresenter presenter;
    QAction* save = Action("MainMenuSaveZoneVectors");
    QVERIFY(!save->isEnabled());
    QVERIFY(Open(SamplePath("harita_halkalar.gif")));
    QVERIFY(save->isEnabled());
    Action("MainMenuDistinctColours")->trigger();  // the colours shown are written
    QVERIFY(HalvoraTest::WaitUntilIdle(*window));
    presenter.boxes.clear();
    const Orvo::Tessel::Map& map = DisplayedMap();
    std::int32_t width = 0;
    std::int32_t height = 0;
    map.GetSize(width, height);
    std::vector<std::uint32_t> labels(std::size_t(width) * height);
    QVERIFY(map.WriteZoneLabels(labels.data()));
    std::vector<Orvo::Graphics::Color> colours;
    QVERIFY(map.GetZoneColours(colours));
    auto hex = [](const Orvo::Graphics::Color& c) {
        return QStringLiteral("#%1%2%3")
            .arg(c.red, 2, 16, QLatin1Char('0'))
            .arg(c.green, 2, 16, QLatin1Char('0'))
            .arg(c.blue, 2, 16, QLatin1Char('0'))
            .toStdString();
    };
    auto read = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    };

    const QString json = folder->filePath(QStringLiteral("bolgeler.geojson"));
    window->SetSaveFileChooser([json] { return json; });
    save->trigger();
    QVERIFY(HalvoraTest::WaitUntilIdle(*window));
    QCOMPARE(presenter.boxes.size(), std::size_t{0});
    const HalvoraTest::JsonValue collection = HalvoraTest::JsonReader::Read(read(json));
    const auto features = HalvoraTest::ReadGeoJsonFeatures(collection);
    QCOMPARE(features.size(), colours.size());
    const std::string fault = HalvoraTest::CheckOutlines(features, labels, width, height);
    QVERIFY2(fault.empty(), fault.c_str());
    for (std::size_t k = 0; k < colours.size(); ++k) {
        QCOMPARE(collection["features"].items[k]["properties"]["colour"].text, hex(colours[k]));
    }

    const QString svg = folder->filePath(QStringLiteral("bolgeler.svg"));
    window->SetSaveFileChooser([svg] { return svg; });
    save->trigger();
    QVERIFY(HalvoraTest::WaitUntilIdle(*window));
    QCOMPARE(presenter.boxes.size(), std::size_t{0});
    const auto paths = HalvoraTest::ReadSvgPaths(read(svg));
    QCOMPARE(paths.size(), colours.size());
    QCOMPARE(paths.back().fill, hex(colours.back()));

    const QString text = folder->filePath(QStringLiteral("bolgeler.txt"));
    window->SetSaveFileChooser([text] { return text; });
    save->trigger();
    QVERIFY(HalvoraTest::WaitUntilIdle(*window));
    QCOMPARE(presenter.boxes.size(), std::size_t{1});
    QCOMPARE(QString::fromStdU16String(presenter.boxes[0].caption),
             QStringLiteral("Harita Kaydetme Hatası"));
    QVERIFY(QString::fromStdU16String(presenter.boxes[0].text).contains(text));
    QVERIFY(!QFile::exists(text));
}

void MapViewingTest::distinctColoursTellNeighboursApartAndSwitchBack() {
    RecordingPresenter presenter;
    QAction* distinct = Action("MainMenuDistinctColours");
    QVERIFY(distinct->isCheckable());
    QVERIFY(!distinct->isChecked());
    QVERIFY(Open(SamplePath("harita_capraz_sinirlar.bmp")));
    const QImage randomView = View()->GetImage();
    const QString status = window->GetStatusText();

    // The zone colour of every zone, from the cells and the kept labels.
    auto zoneColours = [&] {
        const Orvo::Tessel::Map& map = DisplayedMap();
        std::int32_t width = 0;
        std::int32_t height = 0;
        map.GetSize(width, height);
        std::vector<std::uint32_t> labels(static_cast<std::size_t>(width) * height);
        const bool labelled = map.WriteZoneLabels(labels.data());
        std::int32_t zones = 0;
        map.GetZoneCount(zones);
        // colours[0] stays 0 unless a zone's cells differ in colour.
        std::vector<QRgb> colours(static_cast<std::size_t>(zones) + 1, 0);
        for (std::size_t i = 0; labelled && i < labels.size(); ++i) {
            const QRgb cell = ToRgb(map.GetCells()[i].color);
            if (labels[i] != 0 && colours[labels[i]] != 0 && colours[labels[i]] != cell) {
                colours[0] = 1;
            }
            colours[labels[i]] = labels[i] == 0 ? colours[0] : cell;
        }
        return std::pair{colours, Orvo::Tessel::ZoneAdjacency(labels.data(), width, height,
                                                              static_cast<std::uint32_t>(zones))};
    };
    const auto [randomColours, adjacency] = zoneColours();
    QCOMPARE(randomColours.front(), QRgb{0});  // each zone one colour

    distinct->trigger();
    QVERIFY(HalvoraTest::WaitUntilIdle(*window));
    QVERIFY(distinct->isChecked());
    const auto [distinctColours, sameAdjacency] = zoneColours();
    QCOMPARE(distinctColours.front(), QRgb{0});
    QVERIFY(adjacency.GetPairs().size() >= 109);  // 110 zones, all connected
    for (const Orvo::Tessel::ZonePair& pair : adjacency.GetPairs()) {
        QVERIFY(distinctColours[pair.first] != distinctColours[pair.second]);
    }
    // A few well-separated colours, not one per zone.
    QVERIFY(QSet<QRgb>(distinctColours.begin() + 1, distinctColours.end()).size() <= 8);
    QCOMPARE(View()->GetShownImage(), View()->GetImage());
    QVERIFY(View()->GetImage() != randomView);
    QCOMPARE(window->GetStatusText(), status);

    // Off again: the count's own colours, the very same display.
    distinct->trigger();
    QVERIFY(HalvoraTest::WaitUntilIdle(*window));
    QCOMPARE(zoneColours().first, randomColours);
    QCOMPARE(View()->GetImage(), randomView);

    // On, the next open is coloured so at once, with the same count.
    distinct->trigger();
    QVERIFY(HalvoraTest::WaitUntilIdle(*window));
    QVERIFY(Open(SamplePath("harita_halkalar.gif")));
    const auto [ringColours, rings] = zoneColours();
    for (const Orvo::Tessel::ZonePair& pair : rings.GetPairs()) {
        QVERIFY(ringColours[pair.first] != ringColours[pair.second]);
    }
    QCOMPARE(QString::fromStdU16String(presenter.boxes.back().text),
             QStringLiteral("Haritada 33 bölge var."));

    // Zones across lines thicker than a cell are neighbours too: the 12
    // zones of a 4 x 3 grid of thick lines take at least three colours.
    QVERIFY(Open(SamplePath("harita_12_bolge.png")));
    const auto [gridColours, grid] = zoneColours();
    QCOMPARE(gridColours.size(), std::size_t{13});
    QVERIFY(QSet<QRgb>(gridColours.begin() + 1, gridColours.end()).size() >= 3);
}

// The switch works on the worker: the window answers, the other commands
// wait, and a cancel leaves the check and the picture in agreement, whether
// it came before the colours changed or after.
void MapViewingTest::distinctSwitchRunsBesideTheWindow() {
    RecordingPresenter presenter;
    QAction* distinct = Action("MainMenuDistinctColours");
    QVERIFY(Open(SamplePath("harita_buyuk_3840x2160.png")));
    const QImage randomView = View()->GetImage();
    const QString status = window->GetStatusText();

    distinct->trigger();
    QVERIFY(window->IsWorking());
    QVERIFY(!distinct->isEnabled());
    QVERIFY(!Action("MainMenuSaveMap")->isEnabled());
    window->CancelWork();
    QVERIFY(HalvoraTest::WaitUntilIdle(*window));
    const bool changed = View()->GetImage() != randomView;
    QCOMPARE(distinct->isChecked(), changed);
    QVERIFY(distinct->isEnabled());
    QCOMPARE(window->GetStatusText(), status);

    // Asked again and left alone, it ends in the other colouring.
    distinct->trigger();
    QVERIFY(HalvoraTest::WaitUntilIdle(*window));
    QCOMPARE(distinct->isChecked(), !changed);
    QCOMPARE(View()->GetImage() != randomView, !changed);
    QCOMPARE(presenter.boxes.size(), std::size_t{1});  // the count's box only
}

void MapViewingTest::thresholdTakesDarkLinesAsBorders() {
    RecordingPresenter presenter;
    QVERIFY(Open(Saved(DarkLines(), QStringLiteral("koyu.png"))));
    QCOMPARE(window->GetStatusText(), QStringLiteral("Harita görüntülendi. Haritada 1 alan var."));
    // The dark pixels left out of the borders are told once, as a reason of
    // the verdict: 4 lines of 30 and 3 of 40, crossing in 12 pixels. The
    // second panel, away from the map, does not repeat them.
    const QString verdict = window->GetVerdictPanelText();
    QVERIFY2(verdict.contains(QStringLiteral(" 228 koyu piksel")), qPrintable(verdict));
    QCOMPARE(window->GetZonePanelText(), QString());
    MoveMouse(QPoint(640, 360));
    QVERIFY(window->GetZonePanelText().startsWith(QStringLiteral("Sütun ")));
    MoveMouse(QPoint(1270, 700));  // beside the map
    QCOMPARE(window->GetZonePanelText(), QString());

    int offered = -1;
    window->SetThresholdChooser([&](int current) {
        offered = current;
        return 32;
    });
    presenter.boxes.clear();
    Action("MainMenuBorderThreshold")->trigger();
    QVERIFY(HalvoraTest::WaitUntilIdle(*window));
    QCOMPARE(offered, 0);
    QCOMPARE(window->GetBorderThreshold(), 32);
    QCOMPARE(presenter.boxes.size(), std::size_t{1});
    QCOMPARE(QString::fromStdU16String(presenter.boxes[0].text),
             QStringLiteral("Haritada 12 bölge var."));
    QCOMPARE(window->GetStatusText(), QStringLiteral("Harita görüntülendi. Haritada 12 alan var."));
    QCOMPARE(window->GetZonePanelText(), QString());

    // A cancel changes nothing.
    window->SetThresholdChooser([](int) { return -1; });
    Action("MainMenuBorderThreshold")->trigger();
    QVERIFY(!window->IsWorking());
    QCOMPARE(window->GetBorderThreshold(), 32);
}

// The rule's panel is shown whenever the rule is not exact black, from one
// map to the next; the verdict's whenever the displayed count is doubtful.
void MapViewingTest::panelsSayTheRuleAndWhyACountMayBeWrong() {
    RecordingPresenter presenter;
    const QString clean = Saved(ThreeZones(), QStringLiteral("uc.png"));
    const QString dark = Saved(DarkLines(), QStringLiteral("koyu.png"));
    QVERIFY(Open(clean));
    QCOMPARE(window->GetBorderRulePanelText(), QString());
    QCOMPARE(window->GetVerdictPanelText(), QString());

    // Under the exact rule the dark grey lines leak: one zone, said doubtful.
    QVERIFY(Open(dark));
    QCOMPARE(QString::fromStdU16String(presenter.boxes.back().text),
             QStringLiteral("Haritada 1 bölge var."));
    QCOMPARE(window->GetVerdictPanelText(),
             QStringLiteral("Sayım yanlış olabilir: 228 koyu piksel sınır sayılmadı, bir bölge "
                            "resmin %100'i"));
    QCOMPARE(window->GetBorderRulePanelText(), QString());
    QVERIFY(window->GetZonePanelText() != window->GetVerdictPanelText());

    struct Step {
        int chosen;
        const char* file;  // "dark" or "clean"
        const char* box;
        QString rule;
    };
    const Step steps[] = {
        {48, "dark", "Haritada 12 bölge var.", QStringLiteral("Sınır eşiği: 48")},
        {48, "clean", "Haritada 3 bölge var.", QStringLiteral("Sınır eşiği: 48")},
        {ViewerBorderRule::AutomaticThreshold, "clean", "Haritada 3 bölge var.",
         QStringLiteral("Sınır eşiği: otomatik")},
        {ViewerBorderRule::AutomaticThreshold, "dark", "Haritada 12 bölge var.",
         QStringLiteral("Sınır eşiği: otomatik")},
        {0, "clean", "Haritada 3 bölge var.", QString()},
    };
    for (const Step& step : steps) {
        if (window->GetBorderThreshold() != step.chosen) {
            window->SetThresholdChooser([&](int) { return step.chosen; });
            Action("MainMenuBorderThreshold")->trigger();
            QVERIFY(HalvoraTest::WaitUntilIdle(*window));
        }
        // The rule's panel says so at once, before any map is opened again.
        QCOMPARE(window->GetBorderRulePanelText(), step.rule);
        QVERIFY(Open(QString::fromLatin1(step.file) == QStringLiteral("dark") ? dark : clean));
        QCOMPARE(QString::fromStdU16String(presenter.boxes.back().text),
                 QString::fromUtf8(step.box));
        QCOMPARE(window->GetBorderRulePanelText(), step.rule);
        // Every one of these counts is right, and none is called doubtful.
        QCOMPARE(window->GetVerdictPanelText(), QString());
    }
}

// A cancel that comes after the display was shown but before the work ended
// releases the map: the view, the panel and the save forget it with it.
void MapViewingTest::cancelJustAfterTheDisplayDropsIt() {
    RecordingPresenter presenter;
    const auto connection =
        connect(window.get(), &THalvora::StatusTextChanged, window.get(), [this](const QString& t) {
            if (t.startsWith(QStringLiteral("Harita görüntülendi."))) {
                window->CancelWork();
            }
        });
    QVERIFY(Open(Saved(ThreeZones(), QStringLiteral("uc.png"))));
    disconnect(connection);
    QCOMPARE(window->GetStatusText(), QStringLiteral("Harita açma işlemi iptal edildi."));
    QVERIFY(window->GetMap() == nullptr);
    QVERIFY(!View()->GetZoom().HasMap());
    QVERIFY(!Action("MainMenuSaveMap")->isEnabled());
    MoveMouse(QPoint(220, 60));
    Wheel(QPointF(220, 60), 3);
    Action("MainMenuDistinctColours")->trigger();
    QCOMPARE(window->GetZonePanelText(), QString());
    QVERIFY(View()->GetZoom().IsFitted());
}

// "Sınır boşluklarını kapat": the gap of a wall is bridged before the count,
// drawn in the bridges' colour and named under the mouse; off again, the
// map counts as drawn.
void MapViewingTest::closingGapsBridgesAndShowsThem() {
    RecordingPresenter presenter;
    // 16 x 9, fitted at 80 view pixels a cell: a wall down column 8 with a
    // gap at row 4.
    std::vector<std::string> rows(9, std::string(16, '.'));
    for (int y = 0; y < 9; ++y) {
        rows[y][8] = y == 4 ? '.' : '#';
    }
    const QString wall = Saved(Drawn(rows), QStringLiteral("duvar.png"));
    QVERIFY(Open(wall));
    QCOMPARE(QString::fromStdU16String(presenter.boxes.back().text),
             QStringLiteral("Haritada 1 bölge var."));
    QVERIFY(!Action("MainMenuCloseGaps")->isChecked());

    // A cancel leaves it off.
    window->SetGapWidthChooser([](int) { return -1; });
    Action("MainMenuCloseGaps")->trigger();
    QVERIFY(!Action("MainMenuCloseGaps")->isChecked());
    QVERIFY(!window->IsWorking());

    int offered = 0;
    window->SetGapWidthChooser([&](int current) {
        offered = current;
        return 2;
    });
    Action("MainMenuCloseGaps")->trigger();
    QVERIFY(HalvoraTest::WaitUntilIdle(*window));
    QCOMPARE(offered, 3);
    QVERIFY(Action("MainMenuCloseGaps")->isChecked());
    QCOMPARE(QString::fromStdU16String(presenter.boxes.back().text),
             QStringLiteral("Haritada 2 bölge var."));
    const Orvo::Tessel::MapCell& bridge = DisplayedMap().GetCells()[4 * 16 + 8];
    QVERIFY(bridge.border);
    QCOMPARE(ToRgb(bridge.color), ToRgb(Orvo::Tessel::GapBridges::Colour));
    QCOMPARE(View()->GetShownImage().pixel(8 * 80 + 40, 4 * 80 + 40),
             ToRgb(Orvo::Tessel::GapBridges::Colour));
    MoveMouse(QPoint(8 * 80 + 40, 4 * 80 + 40));
    QCOMPARE(window->GetZonePanelText(), QStringLiteral("Sütun 8, satır 4: köprü"));
    MoveMouse(QPoint(8 * 80 + 40, 3 * 80 + 40));
    QCOMPARE(window->GetZonePanelText(), QStringLiteral("Sütun 8, satır 3: sınır"));
    QCOMPARE(window->GetVerdictPanelText(), QString());

    // The setting holds for the next map; switched off, the map counts as
    // drawn again.
    QVERIFY(Open(wall));
    QCOMPARE(QString::fromStdU16String(presenter.boxes.back().text),
             QStringLiteral("Haritada 2 bölge var."));
    Action("MainMenuCloseGaps")->trigger();
    QVERIFY(HalvoraTest::WaitUntilIdle(*window));
    QVERIFY(!Action("MainMenuCloseGaps")->isChecked());
    QCOMPARE(QString::fromStdU16String(presenter.boxes.back().text),
             QStringLiteral("Haritada 1 bölge var."));
    QVERIFY(!DisplayedMap().GetCells()[4 * 16 + 8].border);
}

int RunMapViewingTest(int argc, char* argv[]) {
    MapViewingTest test;
    return QTest::qExec(&test, argc, argv);
}

namespace {

// A GIF of `frames` frames, each `width` x `height` pixels of the two colours
// of its table (0 black, 1 white) as `pixel(x, y)` gives them. Every pixel's
// code follows a clear code, so the codes stay three bits wide.
QByteArray TwoColourGif(int width, int height, int frames, int (*pixel)(int x, int y)) {
    QByteArray gif("GIF89a");
    auto put16 = [&gif](int value) {
        gif.append(char(value & 0xFF));
        gif.append(char(value >> 8));
    };
    put16(width);
    put16(height);
    gif.append(char(0x80));  // a global table of two colours
    gif.append(char(0));
    gif.append(char(0));
    gif.append(QByteArray("\0\0\0\xFF\xFF\xFF", 6));
    for (int frame = 0; frame < frames; ++frame) {
        gif.append(',');
        put16(0);
        put16(0);
        put16(width);
        put16(height);
        gif.append(char(0));
        gif.append(char(2));  // the smallest code size: clear 4, end 5
        QByteArray data;
        std::uint32_t bits = 0;
        int filled = 0;
        auto code = [&](std::uint32_t value) {
            bits |= value << filled;
            filled += 3;
            while (filled >= 8) {
                data.append(char(bits & 0xFF));
                bits >>= 8;
                filled -= 8;
            }
        };
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                code(4);
                code(std::uint32_t(pixel(x, y)));
            }
        }
        code(5);
        if (filled > 0) {
            data.append(char(bits & 0xFF));
        }
        for (qsizetype at = 0; at < data.size(); at += 255) {
            const QByteArray block = data.mid(at, 255);
            gif.append(char(block.size()));
            gif.append(block);
        }
        gif.append(char(0));
    }
    gif.append(';');
    return gif;
}

}  // namespace

// Only the first frame of a GIF (or page of a TIFF, entry of an icon) is
// counted: the panel says so while the mouse is away from the map.
void MapViewingTest::aFileOfSeveralFramesSaysOnlyTheFirstWasCounted() {
    RecordingPresenter presenter;
    // A black column splits the first frame into two zones.
    const QByteArray bytes = TwoColourGif(5, 4, 3, [](int x, int) { return x == 2 ? 0 : 1; });
    const QString path = folder->filePath(QStringLiteral("kareler.gif"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();
    QVERIFY(Open(path));
    QCOMPARE(window->GetStatusText(), QStringLiteral("Harita görüntülendi. Haritada 2 alan var."));
    QCOMPARE(window->GetZonePanelText(),
             QStringLiteral("Dosyadaki 3 kareden (sayfa, simge) yalnız ilki sayıldı."));

    // A file of one frame says nothing of frames.
    QVERIFY(Open(Saved(ThreeZones(), QStringLiteral("uc.png"))));
    QCOMPARE(window->GetZonePanelText(), QString());
}

// A file whose name's bytes are not UTF-8 reaches the window as text with
// U+FFFD in their place (as Qt's dialog and command line give it) and opens.
void MapViewingTest::aNameThatIsNotUtf8Opens() {
    RecordingPresenter presenter;
    const QString written = Saved(ThreeZones(), QStringLiteral("uc.png"));
    QVERIFY(!written.isEmpty());
    const QByteArray bytes = QFile::encodeName(folder->path()) + "/harita\xFF\xFE.png";
    QVERIFY(std::rename(QFile::encodeName(written).constData(), bytes.constData()) == 0);
    const QString asText = QFile::decodeName(bytes);
    QVERIFY(asText.contains(QChar::ReplacementCharacter));

    QVERIFY(Open(asText));
    QCOMPARE(presenter.boxes.size(), std::size_t{1});
    QCOMPARE(QString::fromStdU16String(presenter.boxes[0].text),
             QStringLiteral("Haritada 3 bölge var."));
}

#include "MapViewingTest.moc"
