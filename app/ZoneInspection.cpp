// ZoneInspection: the zone list, the selected zone and the original picture
// in the window (see ZoneInspection.h).
#include "app/ZoneInspection.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QSlider>
#include <QStyle>
#include <QWidgetAction>
#include <algorithm>
#include <cmath>

#include "app/MapView.h"
#include "app/OriginalPicture.h"
#include "app/ViewerTexts.h"
#include "app/ZoneListDock.h"
#include "app/ZoneListModel.h"
#include "map/DrawingSurface.h"
#include "map/Map.h"

namespace {

using Texts = ViewerTexts::Inspection;
constexpr ViewerTexts::Translator<Texts> Tr;

// The slider moves in whole steps; PaintOriginal divides its value by this, so 35 becomes an
// opacity of 0.35.
constexpr int BlendSteps = 100;
constexpr int BlendMargin = 6;
constexpr int BlendSliderWidth = 120;
// The selected zone's marks.
const QColor HatchColour(0, 0, 0);
// Partly transparent (140 of 255, about 55%), so the zone's own colour still shows between the
// hatch lines.
const QColor HatchGround(255, 255, 255, 140);
const QColor FrameOuter(0, 0, 0);
const QColor FrameInner(255, 225, 0);

// True for widgets that take the space bar as text or a press.
bool TakesSpace(const QWidget* widget) {
    return qobject_cast<const QAbstractSpinBox*>(widget) != nullptr ||
           qobject_cast<const QLineEdit*>(widget) != nullptr ||
           qobject_cast<const QAbstractButton*>(widget) != nullptr;
}

}  // namespace

ZoneInspection::ZoneInspection(QMainWindow* mainWindow, MapView* mapView, QMenu* viewMenu)
    : QObject(mainWindow), window(mainWindow), view(mapView) {
    setObjectName(QStringLiteral("ZoneInspection"));
    model = new ZoneListModel(this);
    dock = new ZoneListDock(model, window);
    window->addDockWidget(Qt::RightDockWidgetArea, dock);
    dock->hide();

    viewMenu->addSeparator();
    // The dock's own action follows its visibility, so ShowList also runs when the user closes the
    // dock with its title bar button.
    listAction = dock->toggleViewAction();
    listAction->setText(Tr(Texts::ZoneList));
    listAction->setObjectName(QStringLiteral("MainMenuZoneList"));
    listAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    viewMenu->addAction(listAction);
    originalAction = viewMenu->addAction(Tr(Texts::ShowOriginal));
    originalAction->setObjectName(QStringLiteral("MainMenuShowOriginal"));
    originalAction->setCheckable(true);

    auto* blend = new QWidgetAction(this);
    blend->setObjectName(QStringLiteral("MainMenuOriginalBlend"));
    auto* blendRow = new QWidget(viewMenu);
    auto* blendLayout = new QHBoxLayout(blendRow);
    blendLayout->setContentsMargins(BlendMargin * 4, BlendMargin / 2, BlendMargin, BlendMargin / 2);
    blendLayout->addWidget(new QLabel(Tr(Texts::Blend), blendRow));
    blendSlider = new QSlider(Qt::Horizontal, blendRow);
    blendSlider->setObjectName(QStringLiteral("OriginalBlend"));
    blendSlider->setRange(0, BlendSteps);
    // Set before valueChanged is connected below; otherwise this first value would switch the
    // loaded picture on at once.
    blendSlider->setValue(BlendSteps);
    blendSlider->setFixedWidth(BlendSliderWidth);
    blendLayout->addWidget(blendSlider);
    blend->setDefaultWidget(blendRow);
    viewMenu->addAction(blend);

    nextAction = viewMenu->addAction(Tr(Texts::NextZone));
    nextAction->setObjectName(QStringLiteral("MainMenuNextZone"));
    nextAction->setShortcut(QKeySequence(Qt::Key_N));
    previousAction = viewMenu->addAction(Tr(Texts::PreviousZone));
    previousAction->setObjectName(QStringLiteral("MainMenuPreviousZone"));
    previousAction->setShortcut(QKeySequence(Qt::Key_P));
    clearAction = viewMenu->addAction(Tr(Texts::ClearSelection));
    clearAction->setObjectName(QStringLiteral("MainMenuClearSelection"));
    // Shared with the open's cancel, which is enabled only while an open
    // works, when no map (and so no selection) is shown: never both.
    clearAction->setShortcut(QKeySequence(Qt::Key_Escape));
    clearAction->setShortcutContext(Qt::WindowShortcut);

    connect(listAction, &QAction::toggled, this, [this](bool shown) { ShowList(shown); });
    connect(dock, &QDockWidget::topLevelChanged, this, [this] { emit DockedWidthChanged(); });
    connect(dock, &ZoneListDock::ZoneChosen, this, [this](std::uint32_t zone) {
        // The list already shows its choice (possibly among other selected
        // rows): the map follows it.
        selected = zone;
        if (zone != 0) {
            const auto& boxes = model->GetBoxes();
            view->ShowCellBox(boxes.GetMinX(zone), boxes.GetMinY(zone), boxes.GetMaxX(zone),
                              boxes.GetMaxY(zone), ChosenSize);
        }
        view->update();
        UpdateActions();
    });
    // After a rebuild the selected zone may be at another row or have none, so its row is looked
    // up again. The selection in the map stays as it is.
    connect(model, &ZoneListModel::RowsRebuilt, this, [this] { dock->ShowZone(selected); });
    // Carries out what SelectZone put off while the boxes were being made. The flag is cleared
    // afterwards so that a later preparation does not move the view again.
    connect(model, &ZoneListModel::Prepared, this, [this] {
        ShowSelected(centreWhenPrepared);
        centreWhenPrepared = false;
        view->update();
    });
    connect(view, &MapView::CellClicked, this, [this](int x, int y) {
        // A negative x selects 0, which clears, without asking the map for a cell. The view is not
        // centred, so it does not move under the mouse.
        if (map != nullptr) {
            SelectZone(x < 0 ? 0 : map->GetZoneAt(x, y), false);
        }
    });
    connect(originalAction, &QAction::toggled, this, [this](bool shown) { ShowOriginal(shown); });
    connect(blendSlider, &QSlider::valueChanged, this, [this](int value) {
        // Moving the slider above 0 also turns the picture on, through the action's toggled
        // signal. Moving it back to 0 leaves the action checked, and PaintOriginal then draws
        // nothing.
        if (value > 0 && !originalAction->isChecked()) {
            originalAction->setChecked(true);
        }
        view->update();
    });
    connect(nextAction, &QAction::triggered, this, [this] { StepZone(1); });
    connect(previousAction, &QAction::triggered, this, [this] { StepZone(-1); });
    connect(clearAction, &QAction::triggered, this, [this] { SelectZone(0, false); });
    view->SetOverlay([this](QPainter& painter, const ViewZoom& zoom) { Paint(painter, zoom); });
    // The filter sits on the application, not on the view, so that the space bar works whichever
    // widget of the window has the focus.
    qApp->installEventFilter(this);
    UpdateActions();
}

ZoneInspection::~ZoneInspection() {
    // Removed first, so that events sent while the dock is deleted no longer reach eventFilter.
    qApp->removeEventFilter(this);
    // The dock belongs to the window but shows this object's model: it goes
    // first, so that it never reads the model while both are destroyed.
    delete dock;
}

void ZoneInspection::SetMap(const Orvo::Tessel::Map* newMap, const Orvo::Graphics::Image* newImage,
                            const QString& file) {
    // A map without a labeller counts as no map. The other methods rely on this: where map is not
    // null, they use GetZoneLabeller() without checking it.
    map = newMap != nullptr && newMap->GetZoneLabeller() != nullptr ? newMap : nullptr;
    image = map != nullptr ? newImage : nullptr;
    selected = 0;
    centreWhenPrepared = false;
    // Must be cleared here: without a map eventFilter ignores the space bar, so a release during
    // that time would go unnoticed and leave the picture on.
    spaceHeld = false;
    // The kept frame is compared by zoom and place only, not by image. Without this reset, a new
    // map shown at the same zoom would get the previous map's picture.
    originalFrame = QImage();
    // Unchecking runs ShowOriginal(false) through the toggled signal. When one map directly
    // replaces another, the user's choice is kept.
    if (map == nullptr) {
        originalAction->setChecked(false);
    }
    model->SetMap(map);
    dock->SetInputFile(file);
    // With the list hidden nothing is prepared yet; ShowList, SelectZone or StepZone asks for it
    // when it is needed.
    if (map != nullptr && dock->isVisible()) {
        model->Prepare();
    }
    view->update();
    UpdateActions();
}

void ZoneInspection::HoldColours(bool held) {
    model->HoldColours(held);
    view->update();
}

int ZoneInspection::GetDockedWidth() const {
    // The action's state is asked instead of isVisible(), which is also false while the window
    // itself is hidden.
    if (!listAction->isChecked() || dock->isFloating()) {
        return 0;
    }
    return ZoneListDock::DockWidth +
           window->style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, nullptr, window);
}

void ZoneInspection::ShowList(bool shown) {
    // If the rows are not ready yet, the Prepared signal shows the selected row later. Hiding the
    // list only reports the changed width.
    if (shown && map != nullptr) {
        model->Prepare();
        dock->ShowZone(selected);
    }
    emit DockedWidthChanged();
}

void ZoneInspection::SelectZone(std::uint32_t zone, bool centre) {
    // Zones are numbered from 1, so the count itself is a valid number: with 5 zones, 5 is kept
    // and 6 becomes 0. The null test must stand first, as the second test reads the map.
    if (map == nullptr || zone > map->GetZoneLabeller()->GetZoneCount()) {
        zone = 0;
    }
    selected = zone;
    // A new selection drops a centring still waiting for the one before it.
    centreWhenPrepared = false;
    // Clearing needs no boxes, so zone 0 skips Prepare() and starts no work.
    if (zone != 0 && !model->Prepare()) {
        // The boxes are being made on the worker (or could not be): shown
        // once they are in.
        centreWhenPrepared = centre;
    } else {
        ShowSelected(centre);
    }
    view->update();
    UpdateActions();
}

void ZoneInspection::ShowSelected(bool centre) {
    dock->ShowZone(selected);
    if (centre && selected != 0 && model->IsPrepared()) {
        const auto& boxes = model->GetBoxes();
        view->ShowCellBox(boxes.GetMinX(selected), boxes.GetMinY(selected), boxes.GetMaxX(selected),
                          boxes.GetMaxY(selected), ChosenSize);
    }
}

void ZoneInspection::StepZone(int step) {
    // Prepare() is called even with the list hidden, so the first press can start the work; steps
    // do nothing until the order is ready.
    if (map == nullptr || !model->Prepare() || model->GetShownCount() == 0) {
        return;
    }
    int row = model->RowOf(selected);
    // With nothing selected, or the selected zone filtered out, the step starts just outside the
    // list. With 7 rows shown, next goes from -1 to row 0 and previous from 7 to row 6.
    if (row < 0) {
        row = step > 0 ? -1 : static_cast<int>(model->GetShownCount());
    }
    const std::uint32_t zone = model->ZoneAt(row + step);
    // Zone 0 means there is no row to step to; the present selection then stays.
    if (zone != 0) {
        SelectZone(zone, true);
    }
}

void ZoneInspection::ShowOriginal(bool shown) {
    // Stored before setChecked(), whose toggled signal calls this method again. That inner call
    // finds the action already in the wanted state, so the recursion ends there.
    originalShown = shown;
    if (originalAction->isChecked() != shown) {
        originalAction->setChecked(shown);
    }
    view->update();
}

void ZoneInspection::UpdateActions() {
    const bool hasMap = map != nullptr;
    originalAction->setEnabled(hasMap);
    nextAction->setEnabled(hasMap);
    previousAction->setEnabled(hasMap);
    clearAction->setEnabled(hasMap && selected != 0);
}

bool ZoneInspection::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) {
        return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Space || map == nullptr) {
        return false;
    }
    const auto* widget = qobject_cast<QWidget*>(watched);
    // Key events also pass through here for objects that are no widgets, such as the native
    // window; these go on untouched. A floating dock is a window of its own, so the space bar
    // keeps its usual meaning there.
    if (widget == nullptr || widget->window() != window || TakesSpace(widget)) {
        return false;
    }
    // A held key repeats its events; these leave the state alone, so the picture does not flicker.
    if (!key->isAutoRepeat()) {
        spaceHeld = event->type() == QEvent::KeyPress;
        view->update();
    }
    // Repeats are consumed too, so that the focused widget, such as the list, does not act on the
    // space bar as well.
    return true;
}

void ZoneInspection::Paint(QPainter& painter, const ViewZoom& zoom) {
    if (map == nullptr) {
        return;
    }
    // The picture goes first, so that the selection's marks lie on top of it.
    PaintOriginal(painter, zoom);
    PaintSelection(painter, zoom);
}

void ZoneInspection::PaintOriginal(QPainter& painter, const ViewZoom& zoom) {
    if ((!originalShown && !spaceHeld) || image == nullptr) {
        return;
    }
    // Held down, the space bar shows the picture whole.
    const double opacity = spaceHeld ? 1.0 : blendSlider->value() / double(BlendSteps);
    if (opacity <= 0.0) {
        return;
    }
    // The picture is drawn anew only when the zoom or origin has changed. Other repaints, such as
    // those from the blend slider, reuse the frame, since the opacity is applied later.
    if (originalFrame.isNull() || originalFitted != zoom.IsFitted() ||
        originalScale != zoom.GetScale() || originalX != zoom.GetOriginX() ||
        originalY != zoom.GetOriginY()) {
        DrawOriginalPicture(*image, zoom, originalFrame);
        originalFitted = zoom.IsFitted();
        originalScale = zoom.GetScale();
        originalX = zoom.GetOriginX();
        originalY = zoom.GetOriginY();
    }
    painter.save();
    painter.setOpacity(opacity);
    painter.drawImage(0, 0, originalFrame);
    painter.restore();
}

// The zone's cells in the view rows that show them, one view row at a time
// (fitted, a view row may stand for several cell rows: the one under its
// centre), then the frame around the box.
void ZoneInspection::PaintSelection(QPainter& painter, const ViewZoom& zoom) {
    // The boxes may be read only once the model is prepared; until then the selection is kept but
    // not drawn.
    if (selected == 0 || !model->IsPrepared()) {
        return;
    }
    const auto& boxes = model->GetBoxes();
    const Orvo::Tessel::ZoneLabeller& labels = *map->GetZoneLabeller();
    const std::int32_t minX = boxes.GetMinX(selected);
    const std::int32_t minY = boxes.GetMinY(selected);
    const std::int32_t maxX = boxes.GetMaxX(selected);
    const std::int32_t maxY = boxes.GetMaxY(selected);
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;
    zoom.ToView(minX, minY, left, top);
    // The box's last column and row belong to it, so its far edge is one further: columns 3 to 5
    // reach from 3.0 to 6.0.
    zoom.ToView(maxX + 1.0, maxY + 1.0, right, bottom);

    painter.save();
    // Limits the loop to rows inside the view, however far the zone reaches: a top of -12.4
    // becomes -13, then 0.
    const int firstRow = std::max(0, static_cast<int>(std::floor(top)));
    const int lastRow = std::min(Orvo::Kelsa::ViewHeight - 1, static_cast<int>(std::ceil(bottom)));
    for (int sy = firstRow; sy <= lastRow; ++sy) {
        const std::int32_t row = zoom.RowAt(sy);
        // Rounding outwards can take in a view row that shows a cell row just outside the box.
        if (row < minY || row > maxY) {
            continue;
        }
        // The runs of the row that may overlap the box, in column order.
        auto run = labels.RowFrom(row, static_cast<std::uint32_t>(minX));
        for (; run != labels.RowEnd(row) && run->start <= static_cast<std::uint32_t>(maxX); ++run) {
            // The box is only the rectangle around the zone, so runs of other zones can lie within
            // it.
            if (run->zone != selected) {
                continue;
            }
            double x0 = 0.0;
            double x1 = 0.0;
            double unused = 0.0;
            zoom.ToView(run->start, row, x0, unused);
            zoom.ToView(run->end, row, x1, unused);
            // The run's end is the column after its last, so nothing is added to it here. A run
            // narrower than a view pixel is widened to one: 2 cells at a scale of 0.25 would be
            // 0.5 wide and are drawn 1 wide.
            const QRectF cells(x0, sy, std::max(x1 - x0, 1.0), 1.0);
            painter.fillRect(cells, HatchGround);
            painter.fillRect(cells, QBrush(HatchColour, Qt::BDiagPattern));
        }
    }
    // The frame, never smaller than MarkSize, outside the zone's cells.
    QRectF frame(QPointF(left, top), QPointF(right, bottom));
    const double grow = 2.0;
    frame.adjust(-grow, -grow, grow, grow);
    // The missing width is split between both sides, so the centre stays in place. A zone 1 pixel
    // wide has a frame of 5 after growing and gets 5 more on each side, which makes 15. The height
    // is treated alike.
    if (frame.width() < MarkSize) {
        frame.adjust(-(MarkSize - frame.width()) / 2, 0, (MarkSize - frame.width()) / 2, 0);
    }
    if (frame.height() < MarkSize) {
        frame.adjust(0, -(MarkSize - frame.height()) / 2, 0, (MarkSize - frame.height()) / 2);
    }
    painter.setBrush(Qt::NoBrush);
    // The thin light line runs along the middle of the wide dark one, leaving a dark edge on both
    // sides, so the frame stands out on light and dark colours.
    painter.setPen(QPen(FrameOuter, 3.0));
    painter.drawRect(frame);
    painter.setPen(QPen(FrameInner, 1.0));
    painter.drawRect(frame);
    painter.restore();
}
