// The view's geometry, fitted and zoomed: the spot under the cursor stays
// under it, the scale stays between the fit and 32 pixels per cell, the map
// never leaves a margin where it is wider than the view, and a reset gives
// back the rendering's rectangle. Also the view's size on small screens.
#include <QTest>
#include <cmath>

#include "app/ViewZoom.h"
#include "app/WindowFit.h"
#include "map/MapRendering.h"

class ViewZoomTest : public QObject {
    Q_OBJECT

private slots:
    void fittedCellsAreTheRenderingsRectangle();
    void zoomKeepsTheSpotUnderTheCursor_data();
    void zoomKeepsTheSpotUnderTheCursor();
    void scaleStaysBetweenTheFitAndTheLimit();
    void panStopsAtTheMapsEdges();
    void resetGivesBackTheFit();
    void viewFitsTheScreen_data();
    void viewFitsTheScreen();
};

void ViewZoomTest::fittedCellsAreTheRenderingsRectangle() {
    // 37 x 10 is drawn 1279 x 345 at (0, 187); 8 x 6 is drawn 960 x 720 at
    // (160, 0), each cell 120 pixels.
    const struct {
        int width, height;
        double x, y;
        int cellX, cellY;
    } cases[] = {
        {37, 10, 0.5, 187.5, 0, 0},    {37, 10, 1278.5, 531.5, 36, 9}, {37, 10, 0.5, 186.5, -1, -1},
        {37, 10, 0.5, 532.5, -1, -1},  {8, 6, 160.0, 0.0, 0, 0},       {8, 6, 279.9, 119.9, 0, 0},
        {8, 6, 280.0, 120.0, 1, 1},    {8, 6, 1119.9, 719.9, 7, 5},    {8, 6, 159.9, 100.0, -1, -1},
        {8, 6, 1120.0, 100.0, -1, -1},
    };
    for (const auto& c : cases) {
        ViewZoom zoom;
        zoom.SetMapSize(c.width, c.height);
        QVERIFY(zoom.IsFitted());
        std::int32_t x = -7;
        std::int32_t y = -7;
        const bool inside = zoom.CellAt(c.x, c.y, x, y);
        QCOMPARE(inside, c.cellX >= 0);
        if (inside) {
            QCOMPARE(x, c.cellX);
            QCOMPARE(y, c.cellY);
        }
    }
    ViewZoom none;
    std::int32_t x = 0;
    std::int32_t y = 0;
    QVERIFY(!none.CellAt(640, 360, x, y));
    QVERIFY(!none.ZoomAround(640, 360, 1));
}

void ViewZoomTest::zoomKeepsTheSpotUnderTheCursor_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QPointF>("cursor");
    QTest::addColumn<QList<double>>("steps");
    QTest::newRow("large map, centre, in and out")
        << 8000 << 8000 << QPointF(640.3, 360.7) << QList<double>{3, 5, -2, 4, -1};
    QTest::newRow("large map, off centre")
        << 8000 << 8000 << QPointF(500.2, 200.9) << QList<double>{1, 1, 1, 6, 2, -3};
    QTest::newRow("wide map") << 3840 << 2160 << QPointF(700.5, 420.25)
                              << QList<double>{2, 7, -4, 0.5};
    QTest::newRow("small map") << 200 << 100 << QPointF(640.5, 360.5) << QList<double>{1, 2, 3, -1};
}

// Along a side the zoomed map is wider than the view, the spot under the
// cursor stays under it: exactly from one zoom to the next, within a cell
// from the fitted view (whose pixels cover a little more or less than a
// cell's exact share). Along a side still narrower than the view the map
// stays centred instead.
void ViewZoomTest::zoomKeepsTheSpotUnderTheCursor() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QPointF, cursor);
    QFETCH(QList<double>, steps);
    ViewZoom zoom;
    zoom.SetMapSize(width, height);
    std::int32_t cellX = 0;
    std::int32_t cellY = 0;
    QVERIFY(zoom.CellAt(cursor.x(), cursor.y(), cellX, cellY));
    const auto wide = [&](int side, int view) { return side * zoom.GetScale() > view; };
    const auto spot = [&](double position, double origin) {
        return (position - origin) / zoom.GetScale();
    };
    for (double step : steps) {
        const bool wasFitted = zoom.IsFitted();
        const bool wasWideX = wide(width, 1280);
        const bool wasWideY = wide(height, 720);
        const double spotX = spot(cursor.x(), zoom.GetOriginX());
        const double spotY = spot(cursor.y(), zoom.GetOriginY());
        QVERIFY(zoom.ZoomAround(cursor.x(), cursor.y(), step));
        QVERIFY(!zoom.IsFitted());
        std::int32_t x = 0;
        std::int32_t y = 0;
        QVERIFY(zoom.CellAt(cursor.x(), cursor.y(), x, y));
        if (wide(width, 1280)) {
            if (wasFitted) {
                QVERIFY(std::abs(x - cellX) <= 1);
            } else if (wasWideX) {
                QVERIFY(std::abs(spot(cursor.x(), zoom.GetOriginX()) - spotX) < 1e-6);
            }
        } else {
            QCOMPARE(zoom.GetOriginX(), (1280 - width * zoom.GetScale()) / 2);
        }
        if (wide(height, 720)) {
            if (wasFitted) {
                QVERIFY(std::abs(y - cellY) <= 1);
            } else if (wasWideY) {
                QVERIFY(std::abs(spot(cursor.y(), zoom.GetOriginY()) - spotY) < 1e-6);
            }
        } else {
            QCOMPARE(zoom.GetOriginY(), (720 - height * zoom.GetScale()) / 2);
        }
    }
}

void ViewZoomTest::scaleStaysBetweenTheFitAndTheLimit() {
    ViewZoom zoom;
    zoom.SetMapSize(8000, 8000);
    QCOMPARE(zoom.GetFittedScale(), 0.09);
    QVERIFY(!zoom.ZoomAround(640, 360, -1));  // already fitted
    QVERIFY(zoom.ZoomAround(640, 360, 100));
    QCOMPARE(zoom.GetScale(), ViewZoom::MaxScale);
    QVERIFY(!zoom.ZoomAround(640, 360, 1));  // at the limit nothing changes
    QCOMPARE(zoom.GetScale(), ViewZoom::MaxScale);
    QVERIFY(zoom.ZoomAround(640, 360, -1));
    QCOMPARE(zoom.GetScale(), ViewZoom::MaxScale / ViewZoom::StepFactor);
    QVERIFY(zoom.ZoomAround(640, 360, -100));
    QVERIFY(zoom.IsFitted());
    QCOMPARE(zoom.GetScale(), 0.09);

    // A map the fit already shows larger than the limit cannot be zoomed.
    ViewZoom tiny;
    tiny.SetMapSize(8, 6);
    QVERIFY(!tiny.ZoomAround(640, 360, 3));
    QVERIFY(tiny.IsFitted());
}

void ViewZoomTest::panStopsAtTheMapsEdges() {
    ViewZoom zoom;
    zoom.SetMapSize(3840, 2160);
    QVERIFY(!zoom.PanBy(50, 50));  // fitted: nothing to pan
    QVERIFY(zoom.ZoomAround(640, 360, 10));
    const double scale = zoom.GetScale();
    QVERIFY(zoom.PanBy(1e9, 1e9));
    QCOMPARE(zoom.GetOriginX(), 0.0);
    QCOMPARE(zoom.GetOriginY(), 0.0);
    std::int32_t x = -1;
    std::int32_t y = -1;
    QVERIFY(zoom.CellAt(0.5, 0.5, x, y));
    QCOMPARE(QPoint(x, y), QPoint(0, 0));
    QVERIFY(!zoom.PanBy(10, 10));  // against the top-left corner already
    QVERIFY(zoom.PanBy(-1e9, -1e9));
    QCOMPARE(zoom.GetOriginX(), 1280 - 3840 * scale);
    QCOMPARE(zoom.GetOriginY(), 720 - 2160 * scale);
    QVERIFY(zoom.CellAt(1279.5, 719.5, x, y));
    QCOMPARE(QPoint(x, y), QPoint(3839, 2159));
    QCOMPARE(zoom.ColumnAt(1279), 3839);
    QCOMPARE(zoom.RowAt(719), 2159);

    // A side still narrower than the view stays centred whatever the pan.
    ViewZoom tall;
    tall.SetMapSize(100, 8000);
    QVERIFY(tall.ZoomAround(640, 360, 2));
    tall.PanBy(300, -500);
    QCOMPARE(tall.GetOriginX(), (1280 - 100 * tall.GetScale()) / 2);
    QCOMPARE(tall.ColumnAt(0), -1);
}

void ViewZoomTest::resetGivesBackTheFit() {
    ViewZoom zoom;
    zoom.SetMapSize(3840, 2160);
    const Orvo::Tessel::ViewFit fit = Orvo::Tessel::FitToView(3840, 2160);
    QVERIFY(zoom.ZoomAround(100, 100, 4));
    zoom.PanBy(-300, -200);
    zoom.Reset();
    QVERIFY(zoom.IsFitted());
    QCOMPARE(zoom.GetOriginX(), double(fit.left));
    QCOMPARE(zoom.GetOriginY(), double(fit.top));
    std::int32_t x = -1;
    std::int32_t y = -1;
    QVERIFY(zoom.CellAt(fit.left + fit.width - 0.01, fit.top + fit.height - 0.01, x, y));
    QCOMPARE(QPoint(x, y), QPoint(3839, 2159));
}

void ViewZoomTest::viewFitsTheScreen_data() {
    QTest::addColumn<QSize>("available");
    QTest::addColumn<QSize>("chrome");
    QTest::addColumn<QSize>("view");
    // chrome: frame width; frame, menu bar and status bar height.
    QTest::newRow("1920 x 1080 fits")
        << QSize(1920, 1040) << QSize(2, 24 + 22 + 19) << QSize(1280, 720);
    QTest::newRow("exactly fits") << QSize(1281, 785) << QSize(2, 65) << QSize(1280, 720);
    QTest::newRow("one pixel short") << QSize(1281, 784) << QSize(2, 65) << QSize(1278, 719);
    QTest::newRow("1366 x 768, panel") << QSize(1366, 740) << QSize(2, 65) << QSize(1200, 675);
    QTest::newRow("1920 x 1080 at 150%") << QSize(1280, 700) << QSize(0, 60) << QSize(1137, 640);
    QTest::newRow("narrow screen") << QSize(800, 1000) << QSize(0, 60) << QSize(801, 450);
}

void ViewZoomTest::viewFitsTheScreen() {
    QFETCH(QSize, available);
    QFETCH(QSize, chrome);
    QFETCH(QSize, view);
    const QSize fitted = FitViewSize(available, chrome);
    QCOMPARE(fitted, view);
    // The whole window fits: the client area is one column narrower.
    QVERIFY(fitted.width() - 1 + chrome.width() <= available.width());
    QVERIFY(fitted.height() + chrome.height() <= available.height());
}

int RunViewZoomTest(int argc, char* argv[]) {
    ViewZoomTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ViewZoomTest.moc"
