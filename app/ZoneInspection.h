// ZoneInspection: checking a count by eye in the window: the zone list, the
// selected zone, and the picture as it was loaded beside the colours.
//
// The window hands it the displayed map (SetMap) and takes it back before
// anything else touches the map (SetMap(nullptr) when an open starts); all
// of it rests until the user asks:
//
//   Görünüm > "Bölge listesi"        the dock (ZoneListDock) beside the view;
//                                    the window grows by its width
//   a click on the map               selects the zone under the mouse (a
//                                    border: nothing); its row is selected
//   a row of the list                selects its zone, centred in the view
//                                    (zoomed in when it would be tiny)
//   n / p                            the next / previous zone in list order
//   Escape                           clears the selection (an open's cancel
//                                    has Escape while an open works)
//   Görünüm > "Özgün resmi göster",  the loaded picture instead of the
//   the space bar held down          colours, at the same zoom and place,
//                                    blended by "Özgün resim karışımı"
//
// On a large map the list's boxes and orders are made on a worker
// (ZoneListModel): a selection made before they are in is drawn once they
// are. The selected zone is drawn over the view: its cells hatched, and a frame
// around its box at least MarkSize view pixels wide, so a zone smaller than
// a pixel of the fitted view is still seen. Window's thread only.
#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <cstdint>

#include "app/ViewZoom.h"

class QAction;
class QMainWindow;
class QMenu;
class QPainter;
class QSlider;
class MapView;
class ZoneListDock;
class ZoneListModel;

namespace Orvo::Graphics {
class Image;
}
namespace Orvo::Tessel {
class Map;
}

class ZoneInspection final : public QObject {
    Q_OBJECT

public:
    // Adds its commands to viewMenu and its dock to window; draws on view.
    ZoneInspection(QMainWindow* window, MapView* view, QMenu* viewMenu);
    ~ZoneInspection() override;

    // The displayed map, made from image, read from file; null: none (the
    // selection, the list's rows and the original view go).
    void SetMap(const Orvo::Tessel::Map* map, const Orvo::Graphics::Image* image,
                const QString& file);
    // The zones' colours are being changed on another thread (held) or
    // have changed (released): the list reads none meanwhile.
    void HoldColours(bool held);
    // The width the docked list adds to the window (0 when hidden or
    // floating).
    int GetDockedWidth() const;

    // Selects zone 1..N (0 clears); centre: show it in the view as a row
    // choice does. A number that is no zone clears.
    void SelectZone(std::uint32_t zone, bool centre);
    std::uint32_t GetSelectedZone() const { return selected; }
    // The next (+1) or previous (-1) zone of the list's order.
    void StepZone(int step);
    // Shows the loaded picture (opacity from the blend) or the colours.
    void ShowOriginal(bool shown);
    bool IsOriginalShown() const { return originalShown; }

    ZoneListModel* GetModel() const { return model; }
    ZoneListDock* GetDock() const { return dock; }

    // The frame around a selected zone is at least this many view pixels.
    static constexpr double MarkSize = 15.0;
    // A chosen zone is zoomed to at least this many view pixels.
    static constexpr double ChosenSize = 24.0;

signals:
    // The docked width changed: the window fits itself again.
    void DockedWidthChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowList(bool shown);
    // Shows the selected zone's row and, with centre, the zone in the view.
    void ShowSelected(bool centre);
    void UpdateActions();
    void Paint(QPainter& painter, const ViewZoom& zoom);
    void PaintOriginal(QPainter& painter, const ViewZoom& zoom);
    void PaintSelection(QPainter& painter, const ViewZoom& zoom);

    QMainWindow* window;
    MapView* view;
    ZoneListModel* model = nullptr;
    ZoneListDock* dock = nullptr;
    QAction* listAction = nullptr;
    QAction* originalAction = nullptr;
    QSlider* blendSlider = nullptr;
    QAction* nextAction = nullptr;
    QAction* previousAction = nullptr;
    QAction* clearAction = nullptr;

    const Orvo::Tessel::Map* map = nullptr;
    const Orvo::Graphics::Image* image = nullptr;
    std::uint32_t selected = 0;
    bool centreWhenPrepared = false;
    bool originalShown = false;
    bool spaceHeld = false;
    // The original picture as last drawn for the view, and where.
    QImage originalFrame;
    bool originalFitted = false;
    double originalScale = 0.0;
    double originalX = 0.0;
    double originalY = 0.0;
};
