// Checking a count by eye in the window: the zone list's rows, sorting and
// filter, a click selecting a zone and its row, a row centring its zone,
// Escape and n / p, the original picture instead of the colours, and the
// copied and saved list against halvora-count --stats for the same map.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDockWidget>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "WindowTestSupport.h"
#include "app/MainWindow.h"
#include "app/MapView.h"
#include "app/ZoneInspection.h"
#include "app/ZoneListDock.h"
#include "app/ZoneListModel.h"
#include "app/ZoneListView.h"
#include "map/Map.h"

using RecordingPresenter = HalvoraTest::WindowThreadRecorder;

namespace {

// 10 x 7 in four zones: 1 top left (16 cells), 2 top right around a ring
// (11), 3 the one cell inside the ring (the only zone off the edge), 4 the
// bottom (20).
const std::vector<std::string> FourZones = {
    "....#.....",  //
    "....#.###.",  //
    "....#.#.#.",  //
    "....#.###.",  //
    "##########",  //
    "..........",  //
    "..........",
};

// A grid of 9 x 9 zones between one-pixel lines, 120 x 90 zones: fitted, a
// zone is about 7 view pixels wide.
QImage SmallZones() {
    QImage image(1200, 900, QImage::Format_RGB32);
    image.fill(qRgb(120, 200, 90));
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (x % 10 == 9 || y % 10 == 9) {
                image.setPixel(x, y, qRgb(0, 0, 0));
            }
        }
    }
    return image;
}

QRgb ToRgb(const Orvo::Graphics::Color& c) {
    return qRgb(c.red, c.green, c.blue);
}

}  // namespace

class ZoneInspectionTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void listShowsOneRowPerZoneBesideTheDocumentedView();
    void listSortsByEveryColumnAndFilters();
    void clickSelectsTheZoneAndItsRow();
    void rowCentresItsZoneAndKeysStepAndClear();
    void originalShowsTheLoadedPixels();
    void copiedAndSavedListEqualTheCountToolsStatistics();
    void largeMapsAreListedOnAWorker();
    void colourSortFollowsARecolouring();

private:
    bool Open(const QString& path);
    QString Saved(const QImage& picture, const QString& name);
    QAction* Action(const char* name) const;
    const Orvo::Tessel::Map& DisplayedMap() const;
    MapView* View() const { return window->GetMapViewPort(); }
    ZoneInspection* Inspection() const { return window->GetZoneInspection(); }
    ZoneListModel* Model() const { return Inspection()->GetModel(); }
    ZoneListView* Table() const { return Inspection()->GetDock()->GetTable(); }
    QString ShownText() const;
    std::vector<std::uint32_t> ListedZones() const;
    // The view position of the centre of cell (x, y).
    QPoint ViewPointOf(int x, int y) const;
    void Click(QPoint viewPosition);

    std::unique_ptr<THalvora> window;
    std::unique_ptr<QTemporaryDir> folder;
};

void ZoneInspectionTest::init() {
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    window = std::make_unique<THalvora>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void ZoneInspectionTest::cleanup() {
    window.reset();
    folder.reset();
}

bool ZoneInspectionTest::Open(const QString& path) {
    const std::u16string chosen = path.toStdU16String();
    window->SetFileChooser([chosen] { return chosen; });
    Action("MainMenuOpenFile")->trigger();
    return HalvoraTest::WaitUntilIdle(*window);
}

QString ZoneInspectionTest::Saved(const QImage& picture, const QString& name) {
    const QString path = folder->filePath(name);
    return picture.save(path) ? path : QString();
}

QAction* ZoneInspectionTest::Action(const char* name) const {
    auto* action = window->findChild<QAction*>(QString::fromLatin1(name));
    Q_ASSERT(action != nullptr);
    return action;
}

const Orvo::Tessel::Map& ZoneInspectionTest::DisplayedMap() const {
    const auto* map = dynamic_cast<const Orvo::Tessel::Map*>(window->GetMap());
    Q_ASSERT(map != nullptr);
    return *map;
}

QString ZoneInspectionTest::ShownText() const {
    return window->findChild<QLabel*>(QStringLiteral("ZoneListShown"))->text();
}

std::vector<std::uint32_t> ZoneInspectionTest::ListedZones() const {
    std::vector<std::uint32_t> zones;
    for (int row = 0; row < Model()->rowCount(); ++row) {
        zones.push_back(Model()->index(row, ZoneListModel::ZoneColumn).data().toUInt());
    }
    return zones;
}

QPoint ZoneInspectionTest::ViewPointOf(int x, int y) const {
    double vx = 0.0;
    double vy = 0.0;
    View()->GetZoom().ToView(x + 0.5, y + 0.5, vx, vy);
    return QPoint(static_cast<int>(vx), static_cast<int>(vy));
}

void ZoneInspectionTest::Click(QPoint viewPosition) {
    QTest::mouseClick(View(), Qt::LeftButton, Qt::NoModifier, viewPosition);
}

void ZoneInspectionTest::listShowsOneRowPerZoneBesideTheDocumentedView() {
    RecordingPresenter presenter;
    QVERIFY(Open(Saved(HalvoraTest::DrawnImage(FourZones), QStringLiteral("dort.png"))));
    QCOMPARE(window->GetStatusText(), QStringLiteral("Harita görüntülendi. Haritada 4 alan var."));
    // Nothing is made until the list is asked for.
    QVERIFY(!Model()->IsPrepared());
    QVERIFY(!Inspection()->GetDock()->isVisible());
    const int narrow = window->width();

    QAction* list = Action("MainMenuZoneList");
    QCOMPARE(list->text(), QStringLiteral("Bölge listesi"));
    list->trigger();
    QTRY_VERIFY(Inspection()->GetDock()->isVisible());
    QCOMPARE(window->width(), narrow + Inspection()->GetDockedWidth());
    QCOMPARE(View()->size(), QSize(1280, 720));
    QCOMPARE(ShownText(), QStringLiteral("Gösterilen: 4 / 4 bölge"));

    const Orvo::Tessel::MapCell* cells = DisplayedMap().GetCells();
    auto colour = [&](int x, int y) {
        const auto& c = cells[y * 10 + x].color;
        return QStringLiteral("%1, %2, %3").arg(c.red).arg(c.green).arg(c.blue);
    };
    const QStringList expected[] = {
        {"1", "16", colour(0, 0), "0, 0 – 3, 3", "evet"},
        {"2", "11", colour(5, 0), "5, 0 – 9, 3", "evet"},
        {"3", "1", colour(7, 2), "7, 2 – 7, 2", ""},
        {"4", "20", colour(0, 5), "0, 5 – 9, 6", "evet"},
    };
    QCOMPARE(Model()->rowCount(), 4);
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < ZoneListModel::ColumnCount; ++column) {
            QCOMPARE(Model()->index(row, column).data().toString(), expected[row][column]);
        }
    }
    QCOMPARE(
        Model()->index(2, ZoneListModel::ColourColumn).data(Qt::DecorationRole).value<QColor>(),
        QColor(ToRgb(cells[2 * 10 + 7].color)));

    // Closed, the window is its documented size again.
    list->trigger();
    QTRY_COMPARE(window->width(), narrow);
}

void ZoneInspectionTest::listSortsByEveryColumnAndFilters() {
    RecordingPresenter presenter;
    QVERIFY(Open(Saved(HalvoraTest::DrawnImage(FourZones), QStringLiteral("dort.png"))));
    Action("MainMenuZoneList")->trigger();
    QTRY_VERIFY(Model()->IsPrepared());
    QHeaderView* header = Table()->horizontalHeader();

    using Zones = std::vector<std::uint32_t>;
    const struct {
        int column;
        Qt::SortOrder order;
        Zones zones;
    } sorts[] = {
        {ZoneListModel::CellsColumn, Qt::DescendingOrder, {4, 1, 2, 3}},
        {ZoneListModel::CellsColumn, Qt::AscendingOrder, {3, 2, 1, 4}},
        // Box areas 16, 20, 1, 20: equal keys stay in zone order.
        {ZoneListModel::BoxColumn, Qt::DescendingOrder, {2, 4, 1, 3}},
        {ZoneListModel::EdgeColumn, Qt::AscendingOrder, {3, 1, 2, 4}},
        {ZoneListModel::ZoneColumn, Qt::DescendingOrder, {4, 3, 2, 1}},
        {ZoneListModel::ZoneColumn, Qt::AscendingOrder, {1, 2, 3, 4}},
    };
    for (const auto& sort : sorts) {
        header->setSortIndicator(sort.column, sort.order);
        QCOMPARE(ListedZones(), sort.zones);
    }
    // The colour column: by red, green, blue as shown.
    header->setSortIndicator(ZoneListModel::ColourColumn, Qt::AscendingOrder);
    const Orvo::Tessel::MapCell* cells = DisplayedMap().GetCells();
    auto key = [&](std::uint32_t zone) {
        const int first[] = {0, 0, 5, 27, 50};
        const auto& c = cells[first[zone]].color;
        return (c.red << 16) | (c.green << 8) | c.blue;
    };
    const Zones byColour = ListedZones();
    for (std::size_t i = 1; i < byColour.size(); ++i) {
        QVERIFY(key(byColour[i - 1]) <= key(byColour[i]));
    }

    // The filter, under a sort by cells.
    header->setSortIndicator(ZoneListModel::CellsColumn, Qt::DescendingOrder);
    auto* minCells = window->findChild<QSpinBox*>(QStringLiteral("ZoneListMinCells"));
    auto* hideEdge = window->findChild<QCheckBox*>(QStringLiteral("ZoneListHideEdge"));
    const struct {
        int minCells;
        bool hideEdge;
        Zones zones;
        QString shown;
    } filters[] = {
        {12, false, {4, 1}, QStringLiteral("Gösterilen: 2 / 4 bölge")},
        {0, true, {3}, QStringLiteral("Gösterilen: 1 / 4 bölge")},
        {2, true, {}, QStringLiteral("Gösterilen: 0 / 4 bölge")},
        {0, false, {4, 1, 2, 3}, QStringLiteral("Gösterilen: 4 / 4 bölge")},
    };
    for (const auto& filter : filters) {
        minCells->setValue(filter.minCells);
        hideEdge->setChecked(filter.hideEdge);
        QCOMPARE(ListedZones(), filter.zones);
        QCOMPARE(ShownText(), filter.shown);
    }
}

void ZoneInspectionTest::clickSelectsTheZoneAndItsRow() {
    RecordingPresenter presenter;
    QVERIFY(Open(Saved(HalvoraTest::DrawnImage(FourZones), QStringLiteral("dort.png"))));
    Action("MainMenuZoneList")->trigger();
    Table()->horizontalHeader()->setSortIndicator(ZoneListModel::CellsColumn, Qt::DescendingOrder);
    const QImage colours = View()->grab().toImage();

    // A click on the one-cell zone selects it and its row (the third by
    // cells), and marks it in the view, the view itself unmoved.
    Click(ViewPointOf(7, 2));
    QCOMPARE(Inspection()->GetSelectedZone(), 3u);
    QCOMPARE(Table()->selectionModel()->currentIndex().row(), 3);
    QVERIFY(Table()->selectionModel()->isRowSelected(3, QModelIndex()));
    QVERIFY(View()->GetZoom().IsFitted());
    const QImage marked = View()->grab().toImage();
    QVERIFY(marked.pixel(ViewPointOf(7, 2)) != colours.pixel(ViewPointOf(7, 2)));
    QCOMPARE(marked.pixel(ViewPointOf(0, 6)), colours.pixel(ViewPointOf(0, 6)));

    // Another zone; then a border selects nothing.
    Click(ViewPointOf(1, 5));
    QCOMPARE(Inspection()->GetSelectedZone(), 4u);
    QCOMPARE(Table()->selectionModel()->currentIndex().row(), 0);
    Click(ViewPointOf(4, 1));
    QCOMPARE(Inspection()->GetSelectedZone(), 0u);
    QVERIFY(!Table()->selectionModel()->hasSelection());
    QCOMPARE(View()->grab().toImage(), colours);

    // A drag pans, it does not select.
    QTest::mousePress(View(), Qt::LeftButton, Qt::NoModifier, ViewPointOf(1, 1));
    QMouseEvent move(QEvent::MouseMove, QPointF(ViewPointOf(1, 1) + QPoint(40, 0)),
                     View()->mapToGlobal(QPointF(ViewPointOf(1, 1) + QPoint(40, 0))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(View(), &move);
    QTest::mouseRelease(View(), Qt::LeftButton, Qt::NoModifier, ViewPointOf(1, 1) + QPoint(40, 0));
    QCOMPARE(Inspection()->GetSelectedZone(), 0u);

    // A sort keeps the selected zone's row selected.
    Click(ViewPointOf(7, 2));
    Table()->horizontalHeader()->setSortIndicator(ZoneListModel::ZoneColumn, Qt::AscendingOrder);
    QCOMPARE(Table()->selectionModel()->currentIndex().row(), 2);

    // A new open starts with nothing selected.
    QVERIFY(Open(Saved(HalvoraTest::DrawnImage(FourZones), QStringLiteral("yine.png"))));
    QCOMPARE(Inspection()->GetSelectedZone(), 0u);
    QCOMPARE(View()->grab().toImage(), View()->GetImage());
}

void ZoneInspectionTest::rowCentresItsZoneAndKeysStepAndClear() {
    RecordingPresenter presenter;
    QVERIFY(Open(Saved(SmallZones(), QStringLiteral("izgara.png"))));
    QCOMPARE(window->GetStatusText(),
             QStringLiteral("Harita görüntülendi. Haritada 10800 alan var."));
    Action("MainMenuZoneList")->trigger();
    QTRY_VERIFY(Model()->IsPrepared());
    QVERIFY(View()->GetZoom().IsFitted());

    // The zone in grid column 60, row 45: a row chosen in the table.
    const std::uint32_t zone = 45 * 120 + 60 + 1;
    Table()->setCurrentIndex(Model()->index(static_cast<int>(zone - 1), 0));
    QCOMPARE(Inspection()->GetSelectedZone(), zone);
    const ViewZoom& zoom = View()->GetZoom();
    QVERIFY(!zoom.IsFitted());
    QVERIFY(zoom.GetScale() * 9 >= ZoneInspection::ChosenSize - 1e-9);
    std::int32_t x = -1;
    std::int32_t y = -1;
    QVERIFY(zoom.CellAt(640, 360, x, y));
    QCOMPARE(DisplayedMap().GetZoneAt(x, y), zone);

    // n and p step in the list's order; the view follows.
    QTest::keyClick(window.get(), Qt::Key_N);
    QCOMPARE(Inspection()->GetSelectedZone(), zone + 1);
    QCOMPARE(Table()->currentIndex().row(), static_cast<int>(zone));
    QVERIFY(zoom.CellAt(640, 360, x, y));
    QCOMPARE(DisplayedMap().GetZoneAt(x, y), zone + 1);
    QTest::keyClick(window.get(), Qt::Key_P);
    QTest::keyClick(window.get(), Qt::Key_P);
    QCOMPARE(Inspection()->GetSelectedZone(), zone - 1);

    // Escape clears the selection, the view stays where it is.
    const double scale = zoom.GetScale();
    QTest::keyClick(window.get(), Qt::Key_Escape);
    QCOMPARE(Inspection()->GetSelectedZone(), 0u);
    QVERIFY(!Table()->selectionModel()->hasSelection());
    QCOMPARE(zoom.GetScale(), scale);
    QCOMPARE(View()->grab().toImage(), View()->GetShownImage());
    // With nothing selected, n starts at the list's first zone.
    QTest::keyClick(window.get(), Qt::Key_N);
    QCOMPARE(Inspection()->GetSelectedZone(), 1u);

    // While an open works Escape is the cancel's: the selection is gone and
    // its command disabled.
    window->SetFileChooser(
        [path = folder->filePath(QStringLiteral("izgara.png")).toStdU16String()] { return path; });
    Action("MainMenuOpenFile")->trigger();
    QVERIFY(window->IsWorking());
    QCOMPARE(Inspection()->GetSelectedZone(), 0u);
    QVERIFY(!Action("MainMenuClearSelection")->isEnabled());
    QVERIFY(Action("CancelWork")->isEnabled());
    QVERIFY(HalvoraTest::WaitUntilIdle(*window));
}

void ZoneInspectionTest::originalShowsTheLoadedPixels() {
    RecordingPresenter presenter;
    // 100 x 70, a colour of its own in every pixel, zones between lines.
    QImage picture(100, 70, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            picture.setPixel(
                x, y,
                x % 20 == 19 || y % 20 == 19 ? qRgb(0, 0, 0) : qRgb(2 * x + 1, 3 * y + 1, 90));
        }
    }
    QVERIFY(Open(Saved(picture, QStringLiteral("renkli.png"))));
    const QImage colours = View()->grab().toImage();
    QAction* original = Action("MainMenuShowOriginal");
    QCOMPARE(original->text(), QStringLiteral("Özgün resmi göster"));

    // Every cell's centre shows the picture's pixel, fitted and zoomed in.
    auto showsPicture = [&] {
        const QImage shown = View()->grab().toImage();
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const QPoint at = ViewPointOf(x, y);
                if (shown.rect().contains(at) && shown.pixel(at) != picture.pixel(x, y)) {
                    return false;
                }
            }
        }
        return true;
    };
    original->trigger();
    QVERIFY(showsPicture());
    View()->ZoomAround(QPointF(640, 360), 1.0);
    QVERIFY(!View()->GetZoom().IsFitted());
    QVERIFY(showsPicture());
    original->trigger();
    QCOMPARE(View()->grab().toImage(), View()->GetShownImage());
    View()->ResetZoom();
    QCOMPARE(View()->grab().toImage(), colours);

    // Half blended: between the two.
    auto* blend = window->findChild<QSlider*>(QStringLiteral("OriginalBlend"));
    blend->setValue(50);
    QVERIFY(original->isChecked());
    const QPoint inZone = ViewPointOf(1, 1);
    const QRgb mixed = View()->grab().toImage().pixel(inZone);
    const QRgb light = picture.pixel(1, 1);
    const QRgb counted = colours.pixel(inZone);
    QVERIFY(qAbs(qRed(mixed) - (qRed(light) + qRed(counted)) / 2) <= 2);
    QVERIFY(qAbs(qBlue(mixed) - (qBlue(light) + qBlue(counted)) / 2) <= 2);
    original->trigger();
    QVERIFY(!original->isChecked());
    QCOMPARE(View()->grab().toImage(), colours);

    // Held down, the space bar shows the picture whole, whatever the blend;
    // let go, the colours.
    QTest::keyPress(window.get(), Qt::Key_Space);
    QVERIFY(showsPicture());
    QTest::keyRelease(window.get(), Qt::Key_Space);
    QCOMPARE(View()->grab().toImage(), colours);
}

void ZoneInspectionTest::copiedAndSavedListEqualTheCountToolsStatistics() {
    RecordingPresenter presenter;
    const QString path = Saved(HalvoraTest::DrawnImage(FourZones), QStringLiteral("dort.png"));
    QVERIFY(Open(path));
    Action("MainMenuZoneList")->trigger();
    QTRY_VERIFY(Model()->IsPrepared());

    const QString toolCsv = folder->filePath(QStringLiteral("tool.csv"));
    QProcess tool;
    tool.start(QStringLiteral(HALVORA_COUNT_PATH), {QStringLiteral("--stats"), toolCsv, path});
    QVERIFY(tool.waitForFinished(60000));
    QCOMPARE(tool.exitCode(), 0);
    QFile toolFile(toolCsv);
    QVERIFY(toolFile.open(QIODevice::ReadOnly));
    const QStringList toolLines = QString::fromUtf8(toolFile.readAll()).split(u'\n');

    const QString listCsv = folder->filePath(QStringLiteral("liste.csv"));
    Inspection()->GetDock()->SetSaveFileChooser([listCsv] { return listCsv; });
    window->findChild<QPushButton*>(QStringLiteral("ZoneListSave"))->click();
    QVERIFY(presenter.boxes.size() == 1);  // the count box only
    QFile listFile(listCsv);
    QVERIFY(listFile.open(QIODevice::ReadOnly));
    const QStringList listLines = QString::fromUtf8(listFile.readAll()).split(u'\n');

    // The same lines but for the colours, which are the tool's own random
    // ones there and the viewer's here.
    const Orvo::Tessel::MapCell* cells = DisplayedMap().GetCells();
    QCOMPARE(listLines.size(), toolLines.size());
    QCOMPARE(listLines.size(), 6);  // header, four zones, the end
    QCOMPARE(listLines[0], toolLines[0]);
    for (int i = 1; i < 5; ++i) {
        const QStringList fields = listLines[i].split(u',');
        QCOMPARE(fields.size(), 12);
        QCOMPARE(fields.mid(0, 9), toolLines[i].split(u',').mid(0, 9));
        const auto& c = cells[fields[3].toInt() * 10 + fields[2].toInt()].color;
        QCOMPARE(fields.mid(9), (QStringList{QString::number(c.red), QString::number(c.green),
                                             QString::number(c.blue)}));
    }

    // Copied: the rows selected, in the list's order, tab-separated under
    // the columns' names.
    Table()->horizontalHeader()->setSortIndicator(ZoneListModel::CellsColumn, Qt::DescendingOrder);
    Table()->selectionModel()->select(
        QItemSelection(Model()->index(0, 0), Model()->index(1, ZoneListModel::ColumnCount - 1)),
        QItemSelectionModel::ClearAndSelect);
    Table()->setFocus();
    QTest::keySequence(Table(), QKeySequence::Copy);
    const QStringList copied = QApplication::clipboard()->text().split(u'\n');
    QCOMPARE(copied.size(), 4);
    QCOMPARE(copied[0], toolLines[0].section(u',', 1).replace(u',', u'\t'));
    QCOMPARE(copied[1], listLines[4].section(u',', 1).replace(u',', u'\t'));  // zone 4
    QCOMPARE(copied[2], listLines[1].section(u',', 1).replace(u',', u'\t'));  // zone 1
    QCOMPARE(copied[3], QString());

    // Never over the picture opened.
    const QByteArray before = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    Inspection()->GetDock()->SetSaveFileChooser([path] { return path; });
    window->findChild<QPushButton*>(QStringLiteral("ZoneListSave"))->click();
    QCOMPARE(presenter.boxes.size(), 2u);
    QCOMPARE(presenter.boxes.back().caption, std::u16string(u"Liste Kaydetme Hatası"));
    QFile again(path);
    QVERIFY(again.open(QIODevice::ReadOnly));
    QCOMPARE(again.readAll(), before);
}

// The worker's path, taken here for every map: the list and the selection
// follow once its results are in, and a new open while it works drops them.
void ZoneInspectionTest::largeMapsAreListedOnAWorker() {
    RecordingPresenter presenter;
    Model()->SetBackgroundZones(1);
    QVERIFY(Open(Saved(HalvoraTest::DrawnImage(FourZones), QStringLiteral("dort.png"))));

    // A click before the boxes exist: the zone is marked once they do.
    Click(ViewPointOf(7, 2));
    QCOMPARE(Inspection()->GetSelectedZone(), 3u);
    QVERIFY(Model()->IsBusy());
    QTRY_VERIFY(Model()->IsPrepared() && !Model()->IsBusy());
    QVERIFY(View()->grab().toImage() != View()->GetImage());

    Action("MainMenuZoneList")->trigger();
    QCOMPARE(ShownText(), QStringLiteral("Gösterilen: 4 / 4 bölge"));
    QCOMPARE(Table()->currentIndex().row(), 2);
    Table()->horizontalHeader()->setSortIndicator(ZoneListModel::CellsColumn, Qt::DescendingOrder);
    QVERIFY(Model()->IsBusy());
    QCOMPARE(ListedZones(), (std::vector<std::uint32_t>{1, 2, 3, 4}));  // until it is done
    // Asked again meanwhile: served once the first is in.
    window->findChild<QSpinBox*>(QStringLiteral("ZoneListMinCells"))->setValue(12);
    QTRY_VERIFY(!Model()->IsBusy());
    QCOMPARE(ListedZones(), (std::vector<std::uint32_t>{4, 1}));
    QCOMPARE(ShownText(), QStringLiteral("Gösterilen: 2 / 4 bölge"));

    // A new open while a sort works: the sort is dropped, the new map listed.
    Table()->horizontalHeader()->setSortIndicator(ZoneListModel::CellsColumn, Qt::AscendingOrder);
    QVERIFY(Model()->IsBusy());
    QVERIFY(Open(Saved(HalvoraTest::DrawnImage({"..#..", "..#.."}), QStringLiteral("iki.png"))));
    QTRY_VERIFY(Model()->IsPrepared() && !Model()->IsBusy());
    QCOMPARE(ListedZones(), (std::vector<std::uint32_t>{}));  // both zones have 4 cells
    window->findChild<QSpinBox*>(QStringLiteral("ZoneListMinCells"))->setValue(0);
    QTRY_VERIFY(!Model()->IsBusy());
    QCOMPARE(ListedZones(), (std::vector<std::uint32_t>{1, 2}));
}

// The colours are read with the sort on the worker; while another thread
// recolours the cells the list reads none, and sorts by the new ones after.
void ZoneInspectionTest::colourSortFollowsARecolouring() {
    RecordingPresenter presenter;
    Model()->SetBackgroundZones(1);
    QVERIFY(Open(Saved(SmallZones(), QStringLiteral("izgara.png"))));
    Action("MainMenuZoneList")->trigger();
    QTRY_VERIFY(Model()->IsPrepared() && !Model()->IsBusy());
    auto sortedByShownColours = [&](bool falling = false) {
        std::vector<Orvo::Graphics::Color> colours;
        if (!DisplayedMap().GetZoneColours(colours)) {
            return false;
        }
        std::vector<std::uint32_t> zones = ListedZones();
        if (falling) {
            std::reverse(zones.begin(), zones.end());
        }
        std::uint32_t previous = 0;
        for (const std::uint32_t zone : zones) {
            const auto& c = colours[zone - 1];
            const std::uint32_t key = (c.red << 16) | (c.green << 8) | c.blue;
            if (key < previous) {
                return false;
            }
            previous = key;
        }
        return zones.size() == 10800;
    };
    Table()->horizontalHeader()->setSortIndicator(ZoneListModel::ColourColumn, Qt::AscendingOrder);
    QTRY_VERIFY(!Model()->IsBusy());
    QVERIFY(sortedByShownColours());

    // Held while a sort reads the colours: the sort is dropped, the rows
    // stay as they were and show no colour; released, sorted again.
    Table()->horizontalHeader()->setSortIndicator(ZoneListModel::ColourColumn, Qt::DescendingOrder);
    QVERIFY(Model()->IsBusy());
    const std::vector<std::uint32_t> before = ListedZones();
    Inspection()->HoldColours(true);
    QVERIFY(!Model()->IsBusy());
    QCOMPARE(ListedZones(), before);
    QVERIFY(!Model()->index(0, ZoneListModel::ColourColumn).data().isValid());
    QVERIFY(!Model()->index(0, ZoneListModel::ColourColumn).data(Qt::DecorationRole).isValid());
    Inspection()->HoldColours(false);
    QVERIFY(Model()->IsBusy());
    QTRY_VERIFY(!Model()->IsBusy());
    QVERIFY(Model()->index(0, ZoneListModel::ColourColumn).data().isValid());
    QVERIFY(sortedByShownColours(true));
    Table()->horizontalHeader()->setSortIndicator(ZoneListModel::ColourColumn, Qt::AscendingOrder);
    QTRY_VERIFY(!Model()->IsBusy());
    QVERIFY(sortedByShownColours());

    // The window's own recolouring: the list follows the new colours.
    std::vector<Orvo::Graphics::Color> counted;
    QVERIFY(DisplayedMap().GetZoneColours(counted));
    Action("MainMenuDistinctColours")->trigger();
    QVERIFY(HalvoraTest::WaitUntilIdle(*window));
    QTRY_VERIFY(!Model()->IsBusy());
    std::vector<Orvo::Graphics::Color> distinct;
    QVERIFY(DisplayedMap().GetZoneColours(distinct));
    QVERIFY(distinct != counted);
    QVERIFY(sortedByShownColours());
}

int RunZoneInspectionTest(int argc, char* argv[]) {
    ZoneInspectionTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ZoneInspectionTest.moc"
