// The map model: cells built from the picture, the checked per-cell
// operations with their boxes, the stored zone count and Resize.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "graphics/Image.h"
#include "map/Map.h"
#include "map/MapCell.h"
#include "map/MemorySurface.h"
#include "map/RandomZoneColors.h"
#include "support/DrawnMaps.h"
#include "support/RecordingMonitor.h"
#include "support/RecordingPresenter.h"

namespace {

using HalvoraTest::ErrorBoxFlags;
using HalvoraTest::Picture;
using HalvoraTest::RecordedBox;
using HalvoraTest::RecordingPresenter;
using Orvo::Graphics::Color;
using Orvo::Graphics::Image;
using Orvo::Tessel::Map;
using Orvo::Tessel::MapCell;
using Orvo::Tessel::MemorySurface;

const std::u16string EditCaption = u"Harita Düzenleme Hatası";
const std::u16string BadCoordinates = u"Harita koordinatlari doğru değil!";

// A 4 x 3 picture with distinct colours; (1, 1) and (3, 2) are black, the
// first opaque, the second transparent; (2, 0) is almost black.
Picture SamplePicture() {
    Picture picture;
    picture.width = 4;
    picture.height = 3;
    for (std::uint8_t i = 0; i < 12; ++i) {
        picture.colors.push_back(
            {static_cast<std::uint8_t>(10 + i), static_cast<std::uint8_t>(50 + i),
             static_cast<std::uint8_t>(90 + i), static_cast<std::uint8_t>(i * 20)});
    }
    picture.At(1, 1) = {0, 0, 0, 255};
    picture.At(3, 2) = {0, 0, 0, 0};
    picture.At(2, 0) = {0, 0, 1, 255};
    return picture;
}

class MapTest : public testing::Test {
protected:
    Picture picture = SamplePicture();
    std::unique_ptr<Image> image = picture.MakeImage();
    MemorySurface view;
    Map map{image.get(), &view};

    const MapCell& Cell(std::int32_t x, std::int32_t y) const {
        return map.GetCells()[static_cast<std::size_t>(y) * 4 + x];
    }
};

TEST_F(MapTest, CellsKeepPositionColourAndBlacknessOfTheirPixels) {
    std::int32_t width = 0;
    std::int32_t height = 0;
    map.GetSize(width, height);
    EXPECT_EQ(width, 4);
    EXPECT_EQ(height, 3);
    for (std::int32_t y = 0; y < 3; ++y) {
        for (std::int32_t x = 0; x < 4; ++x) {
            SCOPED_TRACE(testing::Message() << "cell " << x << "," << y);
            const MapCell& cell = Cell(x, y);
            EXPECT_EQ(cell.x, x);
            EXPECT_EQ(cell.y, y);
            EXPECT_EQ(cell.color, picture.At(x, y));
            EXPECT_FALSE(cell.filled);
            // Black whatever the alpha; 0,0,1 is not black.
            const bool black = (x == 1 && y == 1) || (x == 3 && y == 2);
            EXPECT_EQ(cell.border, black);
            EXPECT_EQ(map.IsBorder(x, y), black);
        }
    }
    std::int32_t count = -1;
    EXPECT_TRUE(map.GetZoneCount(count));
    EXPECT_EQ(count, 0);
}

// Under a border rule with a threshold, a pixel is a border when every
// channel is at most the threshold, whatever its alpha; the cells keep their
// pixels' colours either way.
TEST(MapBorderRuleTest, AThresholdTakesDarkPixelsAsBorders) {
    const Picture picture = SamplePicture();  // 0,0,0 at (1,1) and (3,2); 0,0,1 at (2,0)
    const auto image = picture.MakeImage();
    struct Case {
        std::uint8_t threshold;
        std::vector<std::pair<int, int>> borders;
    };
    const Case cases[] = {
        {0, {{1, 1}, {3, 2}}},
        {1, {{1, 1}, {3, 2}, {2, 0}}},
        // Blue, the largest channel, is 90 + i for pixel i (row-major): at 99
        // every pixel but the one of blue 100, (2, 2), is dark enough.
        {99,
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {1, 1}, {2, 1}, {3, 1}, {0, 2}, {1, 2}, {3, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "threshold " << int{c.threshold});
        const Map map(image.get(), nullptr, Orvo::Tessel::BorderRule{c.threshold});
        for (std::int32_t y = 0; y < 3; ++y) {
            for (std::int32_t x = 0; x < 4; ++x) {
                const bool expected = std::find(c.borders.begin(), c.borders.end(),
                                                std::pair{x, y}) != c.borders.end();
                EXPECT_EQ(map.IsBorder(x, y), expected) << x << "," << y;
                EXPECT_EQ(map.GetCells()[y * 4 + x].color, picture.At(x, y));
            }
        }
    }
}

TEST_F(MapTest, IsInsideAcceptsExactlyTheGrid) {
    const struct {
        std::int32_t x, y;
        bool inside;
    } cases[] = {{0, 0, true},  {3, 2, true},  {-1, 0, false},        {0, -1, false},
                 {4, 0, false}, {0, 3, false}, {INT32_MIN, 0, false}, {0, INT32_MAX, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(map.IsInside(c.x, c.y), c.inside) << c.x << "," << c.y;
    }
}

// Every checked operation outside the grid: the box it shows (if any), its
// answer, and no cell changed.
TEST_F(MapTest, OperationsOutsideTheGridShowTheirBoxAndChangeNothing) {
    const RecordedBox coordinateBox{BadCoordinates, EditCaption, ErrorBoxFlags};
    const struct {
        const char* name;
        std::function<bool(Map&)> call;  // the answer (true for void operations)
        bool answer;
        bool showsBox;
    } cases[] = {
        {"SetBorder",
         [](Map& m) {
             m.SetBorder(4, 0);
             return true;
         },
         true, true},
        {"ClearBorder",
         [](Map& m) {
             m.ClearBorder(-1, 1);
             return true;
         },
         true, true},
        {"SetFilled", [](Map& m) { return m.SetFilled(0, 3); }, false, true},
        {"SetColor",
         [](Map& m) {
             return m.SetColor(0, -1, Color{1, 2, 3, 4});
         },
         false, true},
        {"IsBorder", [](Map& m) { return m.IsBorder(-1, 0); }, false, false},
        {"IsFilled", [](Map& m) { return m.IsFilled(4, 2); }, false, false},
    };
    const std::vector<MapCell> before(map.GetCells(), map.GetCells() + 12);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingPresenter presenter;
        EXPECT_EQ(c.call(map), c.answer);
        if (c.showsBox) {
            EXPECT_EQ(presenter.boxes, std::vector<RecordedBox>{coordinateBox});
        } else {
            EXPECT_TRUE(presenter.boxes.empty());
        }
        for (std::size_t i = 0; i < 12; ++i) {
            EXPECT_EQ(map.GetCells()[i].border, before[i].border);
            EXPECT_EQ(map.GetCells()[i].filled, before[i].filled);
            EXPECT_EQ(map.GetCells()[i].color, before[i].color);
        }
    }
}

TEST_F(MapTest, SettersChangeOnlyTheirCellAndField) {
    RecordingPresenter presenter;
    EXPECT_TRUE(map.SetColor(2, 1, Color{7, 8, 9, 10}));
    EXPECT_TRUE(map.SetFilled(0, 2));
    map.SetBorder(3, 0);
    map.ClearBorder(1, 1);
    EXPECT_TRUE(presenter.boxes.empty());

    EXPECT_EQ(Cell(2, 1).color, (Color{7, 8, 9, 10}));
    EXPECT_FALSE(Cell(2, 1).filled);
    EXPECT_TRUE(map.IsFilled(0, 2));
    EXPECT_EQ(Cell(0, 2).color, picture.At(0, 2));
    EXPECT_TRUE(map.IsBorder(3, 0));
    EXPECT_EQ(Cell(3, 0).color, picture.At(3, 0));
    EXPECT_FALSE(map.IsBorder(1, 1));
    EXPECT_EQ(Cell(1, 1).color, (Color{0, 0, 0, 255}));
}

TEST_F(MapTest, ZoneCountAcceptsZeroAndRefusesNegativeCounts) {
    RecordingPresenter presenter;
    std::int32_t count = -1;
    EXPECT_TRUE(map.SetZoneCount(7));
    EXPECT_TRUE(map.GetZoneCount(count));
    EXPECT_EQ(count, 7);
    EXPECT_FALSE(map.SetZoneCount(-1));
    EXPECT_TRUE(map.GetZoneCount(count));
    EXPECT_EQ(count, 7);
    EXPECT_TRUE(map.SetZoneCount(0));
    EXPECT_TRUE(map.GetZoneCount(count));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(presenter.boxes, (std::vector<RecordedBox>{{u"Harita alan sayısı geçerli değil!",
                                                          EditCaption, ErrorBoxFlags}}));
}

TEST(MapResizeTest, KeepsBorderFlagsWhereTheGridsOverlapAndStartsEveryCellAfresh) {
    // 3 x 2 with borders at (0, 0) and (2, 1); resized to 2 x 3.
    const Picture picture = HalvoraTest::Draw({"#..", "..#"});
    auto image = picture.MakeImage();
    MemorySurface view;
    Map map(image.get(), &view);
    map.SetFilled(1, 0);
    map.SetZoneCount(5);

    RecordingPresenter presenter;
    map.Resize(2, 3);
    EXPECT_TRUE(presenter.boxes.empty());
    std::int32_t width = 0;
    std::int32_t height = 0;
    map.GetSize(width, height);
    ASSERT_EQ(width, 2);
    ASSERT_EQ(height, 3);
    for (std::int32_t y = 0; y < 3; ++y) {
        for (std::int32_t x = 0; x < 2; ++x) {
            SCOPED_TRACE(testing::Message() << "cell " << x << "," << y);
            const MapCell& cell = map.GetCells()[static_cast<std::size_t>(y) * 2 + x];
            EXPECT_EQ(cell.x, x);
            EXPECT_EQ(cell.y, y);
            EXPECT_EQ(cell.border, x == 0 && y == 0);
            EXPECT_FALSE(cell.filled);
            EXPECT_EQ(cell.color, Color{});
        }
    }
    std::int32_t count = 0;
    map.GetZoneCount(count);
    EXPECT_EQ(count, 5);
}

TEST(MapResizeTest, RefusesSidesOfZeroOrLessAndKeepsTheGrid) {
    const Picture picture = HalvoraTest::Draw({"#..", "..#"});
    auto image = picture.MakeImage();
    MemorySurface view;
    Map map(image.get(), &view);
    const std::vector<MapCell> before(map.GetCells(), map.GetCells() + 6);
    const std::pair<std::int32_t, std::int32_t> sizes[] = {{0, 5}, {5, 0}, {-3, 2}, {2, INT32_MIN}};
    for (auto [w, h] : sizes) {
        RecordingPresenter presenter;
        map.Resize(w, h);
        EXPECT_EQ(presenter.boxes,
                  (std::vector<RecordedBox>{{u"Harita boyutlandırma değerleri geçerli değil!",
                                             EditCaption, ErrorBoxFlags}}))
            << w << " x " << h;
    }
    std::int32_t width = 0;
    std::int32_t height = 0;
    map.GetSize(width, height);
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 2);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(map.GetCells()[i].border, before[i].border);
        EXPECT_EQ(map.GetCells()[i].color, before[i].color);
    }
}

// An image left empty by a failed load, or given a size but no pixels: no
// map can be built, and the constructor says so with the allocation failure
// (one box in the caller, not one per pixel).
TEST(MapConstructionTest, AnImageWithoutPixelsThrowsTheAllocationFailure) {
    RecordingPresenter presenter;
    const std::pair<std::int32_t, std::int32_t> sizes[] = {{0, 0}, {3, 2}, {0, 5}};
    for (auto [w, h] : sizes) {
        Image empty(u"Harita Dosyası", nullptr, w, h);
        MemorySurface view;
        EXPECT_THROW(Map(&empty, &view), std::bad_alloc) << w << " x " << h;
    }
    EXPECT_TRUE(presenter.boxes.empty());
}

TEST(MapConstructionTest, DestroyingTheMapLeavesImageAndViewUsable) {
    const Picture picture = HalvoraTest::Draw({"#.", ".."});
    auto image = picture.MakeImage();
    MemorySurface view;
    { Map map(image.get(), &view); }
    Color color;
    ASSERT_TRUE(image->GetPixel(1, 1, color));
    EXPECT_EQ(color, HalvoraTest::Light);
    view.SetPixel(3, 4, 0x123456);
    EXPECT_EQ(view.GetPixel(3, 4), 0x123456u);
}

// A grid of more than 4 MiB of cells takes the huge-page path: the same
// cells as a small one would have.
TEST(MapConstructionTest, ALargeGridHoldsEveryPixel) {
    const std::int32_t width = 1000;
    const std::int32_t height = 700;
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < bits.size(); ++i) {
        bits[i] = static_cast<std::uint8_t>((i * 7) % 13 == 0 ? 0 : i * 31);
    }
    Image image(u"Büyük", bits.data(), width, height);
    MemorySurface view;
    Map map(&image, &view);
    for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; i += 997) {
        const MapCell& cell = map.GetCells()[i];
        const std::uint8_t* pixel = &bits[i * 4];
        ASSERT_EQ(cell.x, static_cast<std::int32_t>(i % width));
        ASSERT_EQ(cell.y, static_cast<std::int32_t>(i / width));
        ASSERT_EQ(cell.color, (Color{pixel[2], pixel[1], pixel[0], pixel[3]}));
        ASSERT_EQ(cell.border, pixel[0] == 0 && pixel[1] == 0 && pixel[2] == 0);
    }
}

// Building reports its rows as it goes and at the end; a cancel stops it at
// the next report with WorkCancelled out of the constructor, no box shown
// and the cells released (the sanitizer build checks for leaks).
TEST(MapBuildTest, ReportsRowsAndStopsWhenCancelled) {
    auto image = HalvoraTest::Draw(std::vector<std::string>(200, "#..")).MakeImage();
    MemorySurface view;
    RecordingPresenter presenter;
    {
        HalvoraTest::RecordingMonitor monitor;
        Orvo::Error::ScopedWorkMonitor scope(&monitor);
        Map map(image.get(), &view);
        std::vector<std::uint64_t> done;
        for (const auto& entry : monitor.Of(Orvo::Error::WorkStage::Building)) {
            EXPECT_EQ(entry.total, 200u);
            done.push_back(entry.done);
        }
        EXPECT_EQ(done, (std::vector<std::uint64_t>{0, 64, 128, 192, 200}));
    }
    {
        HalvoraTest::RecordingMonitor monitor;
        monitor.cancelStage = Orvo::Error::WorkStage::Building;
        monitor.cancelAt = 64;
        Orvo::Error::ScopedWorkMonitor scope(&monitor);
        EXPECT_THROW(Map(image.get(), &view), Orvo::Error::WorkCancelled);
        EXPECT_EQ(monitor.Of(Orvo::Error::WorkStage::Building).back().done, 64u);
    }
    EXPECT_TRUE(presenter.boxes.empty());
    EXPECT_EQ(image->GetWidth(), 3);
}

// A grid too large for one step of its memory (16 MiB; here 69 MB of cells) is
// made ready in steps, each reported before the first row is built; a
// cancel while it is made ready stops the construction there.
TEST(MapBuildTest, ALargeGridsMemoryIsReportedAsItIsMadeReady) {
    constexpr std::int32_t Width = 1024;
    constexpr std::int32_t Height = 4200;
    const std::vector<std::uint8_t> pixels(std::size_t{Width} * Height * 4, 0xFF);
    Image image(u"büyük", pixels.data(), Width, Height);
    ASSERT_EQ(image.GetWidth(), Width);
    MemorySurface view;
    const std::uint64_t gridBytes = std::uint64_t{Width} * Height * (sizeof(MapCell) + 1);
    {
        HalvoraTest::RecordingMonitor monitor;
        Orvo::Error::ScopedWorkMonitor scope(&monitor);
        Map map(&image, &view);
        std::vector<std::uint64_t> ready;
        bool built = false;
        for (const auto& entry : monitor.reports) {
            if (entry.stage == Orvo::Error::WorkStage::Building) {
                built = true;
            } else if (entry.stage == Orvo::Error::WorkStage::Preparing) {
                EXPECT_FALSE(built) << "memory reported after the first row";
                EXPECT_EQ(entry.total, gridBytes);
                ready.push_back(entry.done);
            }
        }
        ASSERT_GE(ready.size(), 2u);
        EXPECT_TRUE(std::is_sorted(ready.begin(), ready.end()));
        EXPECT_LT(ready.front(), ready.back());
        EXPECT_EQ(ready.back(), gridBytes);
    }
    {
        HalvoraTest::RecordingMonitor monitor;
        monitor.cancelStage = Orvo::Error::WorkStage::Preparing;
        Orvo::Error::ScopedWorkMonitor scope(&monitor);
        EXPECT_THROW(Map(&image, &view), Orvo::Error::WorkCancelled);
        EXPECT_TRUE(monitor.Of(Orvo::Error::WorkStage::Building).empty());
    }
}

}  // namespace

// After a count the map keeps its zone labels: they can be written out per
// cell, and the zones repainted in other colours without touching the
// borders, the labels or the count; without labels nothing changes.
TEST(MapZoneLabelsTest, LabelsAreWrittenAndZonesRepaintedUntilABorderChanges) {
    const Picture picture = HalvoraTest::Draw({
        "..#..",
        "..###",
        "..#..",
    });
    const auto image = picture.MakeImage();
    Map map(image.get(), nullptr);
    Orvo::Tessel::RandomZoneColors colours(7u);
    colours.Begin();
    ASSERT_EQ(map.PaintZones(colours), 3);

    std::vector<std::uint32_t> labels(15, 99);
    ASSERT_TRUE(map.WriteZoneLabels(labels.data()));
    EXPECT_EQ(labels, (std::vector<std::uint32_t>{1, 1, 0, 2, 2,  //
                                                  1, 1, 0, 0, 0,  //
                                                  1, 1, 0, 3, 3}));

    // The colours the count gave, from each zone's first cell.
    std::vector<Color> counted;
    ASSERT_TRUE(map.GetZoneColours(counted));
    EXPECT_EQ(counted, (std::vector<Color>{map.GetCells()[0].color, map.GetCells()[3].color,
                                           map.GetCells()[13].color}));
    EXPECT_NE(counted[0], counted[1]);

    const std::vector<Color> zoneColours = {{1, 2, 3, 255}, {4, 5, 6, 255}, {7, 8, 9, 255}};
    EXPECT_FALSE(map.RepaintZones(std::span(zoneColours).first(2)));  // fewer colours than zones
    ASSERT_TRUE(map.RepaintZones(zoneColours));
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const Color expected = labels[i] == 0 ? picture.colors[i] : zoneColours[labels[i] - 1];
        EXPECT_EQ(map.GetCells()[i].color, expected) << "cell " << i;
    }
    EXPECT_EQ(map.GetZoneAt(4, 2), 3u);
    ASSERT_TRUE(map.GetZoneColours(counted));
    EXPECT_EQ(counted, zoneColours);
    EXPECT_EQ(map.GetZoneArea(1), 6u);

    map.SetBorder(0, 0);
    EXPECT_FALSE(map.WriteZoneLabels(labels.data()));
    EXPECT_FALSE(map.RepaintZones(zoneColours));
    EXPECT_FALSE(map.GetZoneColours(counted));
    EXPECT_EQ(map.GetCells()[1].color, zoneColours[0]);
}
