// The view's surface: white at first, screen colours (red in the low byte)
// written where asked and nowhere else, rectangles clipped, copies that stay
// apart from the surface.
#include <QTest>

#include "app/MapView.h"

// Drives the view's pixel calls directly, without showing it, and checks the results through the
// image that GetImage returns. Each slot builds its own MapView, so no drawing passes from one
// test to the next. Colours go in with blue in the high byte but are read back as qRgb values,
// which hold red there, so expected values are written in qRgb order.
class MapViewTest : public QObject {
    Q_OBJECT

private slots:
    void startsWhiteAtFullSize();
    void pixelsTakeTheScreenColour();
    void writesOutsideTheSurfaceAreIgnored();
    void fillRectIsClippedAndHalfOpen();
    void copiesStayApartFromTheSurface();
};

void MapViewTest::startsWhiteAtFullSize() {
    MapView view;
    const QImage image = view.GetImage();
    QCOMPARE(image.size(), QSize(1280, 720));
    QCOMPARE(view.size(), QSize(1280, 720));
    QImage white(1280, 720, QImage::Format_RGB32);
    white.fill(0xFFFFFFFF);
    // QImage equality compares the format as well as the pixels, so the view's image must be
    // Format_RGB32 too.
    QCOMPARE(image, white);
}

void MapViewTest::pixelsTakeTheScreenColour() {
    MapView view;
    // red 10, green 20, blue 30 as red + green * 256 + blue * 65536
    view.SetPixel(3, 4, 10 + 20 * 256 + 30 * 65536);
    view.SetPixel(1279, 719, 0);
    // With the bytes left unswapped this would read back as blue, qRgb(0, 0, 255).
    view.SetPixel(0, 0, 0xFF);  // pure red
    const QImage image = view.GetImage();
    QCOMPARE(image.pixel(3, 4), qRgb(10, 20, 30));
    QCOMPARE(image.pixel(1279, 719), qRgb(0, 0, 0));
    QCOMPARE(image.pixel(0, 0), qRgb(255, 0, 0));
    QCOMPARE(image.pixel(4, 4), qRgb(255, 255, 255));
}

void MapViewTest::writesOutsideTheSurfaceAreIgnored() {
    MapView view;
    const QImage before = view.GetImage();
    // Taken as y * 1280 + x with no range check, (1280, 0) would land on (0, 1); comparing the
    // whole image catches such a wrap.
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {1280, 0}, {0, 720}, {-5000, 99999}}) {
        view.SetPixel(x, y, 0);
    }
    QCOMPARE(view.GetImage(), before);
}

void MapViewTest::fillRectIsClippedAndHalfOpen() {
    MapView view;
    // FillRect paints white, which would not show on the white starting surface, so every pixel is
    // blackened first.
    for (int y = 0; y < 720; ++y) {
        for (int x = 0; x < 1280; ++x) {
            view.SetPixel(x, y, 0);
        }
    }
    view.FillRect(10, 20, 12, 23);
    view.FillRect(-100, -100, 1, 1);
    view.FillRect(1279, 719, 5000, 5000);
    // Inside out or wholly off the surface: nothing.
    view.FillRect(600, 5, 500, 6);
    view.FillRect(5000, 5, 6000, 6);
    view.FillRect(-20, 5, -10, 6);
    view.FillRect(5, 300, 6, 200);
    const QImage image = view.GetImage();
    int white = 0;
    for (int y = 0; y < 720; ++y) {
        for (int x = 0; x < 1280; ++x) {
            white += image.pixel(x, y) == qRgb(255, 255, 255) ? 1 : 0;
        }
    }
    // The first rectangle covers columns 10 to 11 and rows 20 to 22, six pixels; the two clipped
    // ones leave one corner pixel each, making eight.
    QCOMPARE(white, 2 * 3 + 1 + 1);
    QCOMPARE(image.pixel(11, 22), qRgb(255, 255, 255));
    QCOMPARE(image.pixel(12, 22), qRgb(0, 0, 0));
    QCOMPARE(image.pixel(11, 23), qRgb(0, 0, 0));
    QCOMPARE(image.pixel(0, 0), qRgb(255, 255, 255));
    QCOMPARE(image.pixel(1279, 719), qRgb(255, 255, 255));
}

void MapViewTest::copiesStayApartFromTheSurface() {
    MapView view;
    QImage copy = view.GetImage();
    view.SetPixel(5, 5, 0);
    QCOMPARE(copy.pixel(5, 5), qRgb(255, 255, 255));
    copy.setPixel(6, 6, qRgb(0, 0, 0));
    QCOMPARE(view.GetImage().pixel(6, 6), qRgb(255, 255, 255));
    QCOMPARE(view.GetImage().pixel(5, 5), qRgb(0, 0, 0));
}

int RunMapViewTest(int argc, char* argv[]) {
    MapViewTest test;
    // The result is nonzero when a test fails.
    return QTest::qExec(&test, argc, argv);
}

#include "MapViewTest.moc"
