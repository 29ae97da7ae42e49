// The zone counter: colours from the seeded generator, the stored count, a
// second count, the guard against a fill that never fills its seed, and the
// count compared with a plain labelling on random maps.
#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <random>
#include <vector>

#include "error/TextConversion.h"
#include "graphics/Image.h"
#include "map/Map.h"
#include "map/MapCell.h"
#include "map/MapZoneCounter.h"
#include "map/MemorySurface.h"
#include "map/RandomZoneColors.h"
#include "support/RecordingPresenter.h"
#include "tests/map/MapPictures.h"

namespace {

using HalvoraTest::ErrorBoxFlags;
using HalvoraTest::Picture;
using HalvoraTest::RandomShape;
using HalvoraTest::RecordedBox;
using HalvoraTest::RecordingPresenter;
using Orvo::Graphics::Color;
using Orvo::Graphics::Image;
using Orvo::Kelsa::MapInterface;
using Orvo::Tessel::Map;
using Orvo::Tessel::MapCell;
using Orvo::Tessel::MapZoneCounter;
using Orvo::Tessel::MemorySurface;
using Orvo::Tessel::RandomZoneColors;

const std::u16string ProcessCaption = u"Harita İşleme Hatası";

// The program's colours with a fixed seed.
constexpr unsigned int FixedSeed = 1700000000;

// The colours of the first zones of a count with the fixed seed.
std::vector<Color> ExpectedColors(int zones) {
    RandomZoneColors source(FixedSeed);
    source.Begin();
    std::vector<Color> colors;
    for (int i = 0; i < zones; ++i) {
        colors.push_back(source.NextColor());
    }
    return colors;
}

struct CountedMap {
    explicit CountedMap(const Picture& picture)
        : image(picture.MakeImage()), map(image.get(), &view), counter(&map) {
        counter.SetColorSource(&colors);
    }
    std::unique_ptr<Image> image;
    MemorySurface view;
    Map map;
    MapZoneCounter counter;
    RandomZoneColors colors{FixedSeed};

    std::vector<MapCell> Cells() const {
        std::int32_t w = 0;
        std::int32_t h = 0;
        map.GetSize(w, h);
        return {map.GetCells(), map.GetCells() + static_cast<std::size_t>(w) * h};
    }
};

TEST(MapZoneCounterTest, AntiDiagonalGivesTwoZonesInTheFirstDrawnColours) {
    CountedMap counted(HalvoraTest::Draw({"..#", ".#.", "#.."}));
    RecordingPresenter presenter;
    EXPECT_EQ(counted.counter.CountZones(), 2);
    EXPECT_TRUE(presenter.boxes.empty());

    const std::vector<Color> colors = ExpectedColors(2);
    // Zone 0 upper left, zone 1 lower right, -1 the wall.
    const int zone[9] = {0, 0, -1, 0, -1, 1, -1, 1, 1};
    const auto cells = counted.Cells();
    for (std::size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(cells[i].color, zone[i] < 0 ? HalvoraTest::Black : colors[zone[i]]) << i;
        EXPECT_EQ(cells[i].filled, zone[i] >= 0) << i;
    }
    std::int32_t stored = -1;
    EXPECT_TRUE(counted.map.GetZoneCount(stored));
    EXPECT_EQ(stored, 2);
    std::int32_t x = 0;
    std::int32_t y = 0;
    EXPECT_FALSE(counted.map.FindUnfilledCell(x, y));
}

TEST(MapZoneCounterTest, ASecondCountFindsNothingAndStoresZero) {
    CountedMap counted(HalvoraTest::Draw({".#..", "#..#", "..#."}));
    EXPECT_EQ(counted.counter.CountZones(), 3);
    const auto afterFirst = counted.Cells();
    EXPECT_EQ(counted.counter.CountZones(), 0);
    std::int32_t stored = -1;
    counted.map.GetZoneCount(stored);
    EXPECT_EQ(stored, 0);
    const auto afterSecond = counted.Cells();
    for (std::size_t i = 0; i < afterFirst.size(); ++i) {
        EXPECT_EQ(afterSecond[i].color, afterFirst[i].color);
    }
}

TEST(MapZoneCounterTest, BorderOnlyAndBorderFreeMaps) {
    {
        CountedMap walls(HalvoraTest::Draw({"###", "###"}));
        EXPECT_EQ(walls.counter.CountZones(), 0);
        for (const MapCell& cell : walls.Cells()) {
            EXPECT_EQ(cell.color, HalvoraTest::Black);
            EXPECT_FALSE(cell.filled);
        }
    }
    {
        CountedMap open(HalvoraTest::Draw({".....", ".....", "....."}));
        EXPECT_EQ(open.counter.CountZones(), 1);
        const Color color = ExpectedColors(1)[0];
        for (const MapCell& cell : open.Cells()) {
            EXPECT_EQ(cell.color, color);
        }
        EXPECT_LE(color.red, 254);
        EXPECT_LE(color.green, 254);
        EXPECT_LE(color.blue, 254);
    }
}

// Without a source of its own the counter uses the program's colours seeded
// with the time: two counts in one second colour alike, and like the
// program's source seeded with that second.
TEST(MapZoneCounterTest, WithoutASourceTheColoursAreSeededWithTheTime) {
    const Picture picture = HalvoraTest::Draw({"..#.", ".#..", "#..."});
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::time_t before = std::time(nullptr);
        auto first = picture.MakeImage();
        auto second = picture.MakeImage();
        MemorySurface view;
        Map a(first.get(), &view);
        Map b(second.get(), &view);
        MapZoneCounter(&a).CountZones();
        MapZoneCounter(&b).CountZones();
        if (std::time(nullptr) != before) {
            continue;  // the second changed in between; try again
        }
        for (std::size_t i = 0; i < 12; ++i) {
            EXPECT_EQ(a.GetCells()[i].color, b.GetCells()[i].color);
        }
        RandomZoneColors seeded(static_cast<unsigned int>(before));
        seeded.Begin();
        EXPECT_EQ(a.GetCells()[0].color, seeded.NextColor());
        EXPECT_EQ(a.GetCells()[11].color, seeded.NextColor());
        return;
    }
}

// The program's colours for a fixed seed stay what they were: the first
// colours for two seeds, and the same colours again at every Begin.
TEST(MapZoneCounterTest, TheProgramsColoursForAFixedSeedAreUnchanged) {
    const struct {
        unsigned int seed;
        std::vector<Color> colors;
    } cases[] = {
        {7, {{102, 174, 104, 255}, {226, 215, 213, 255}, {176, 7, 180, 255}}},
        {1700000000, {{228, 154, 15, 255}, {179, 29, 185, 255}, {188, 84, 227, 255}}},
    };
    for (const auto& c : cases) {
        RandomZoneColors source(c.seed);
        for (int count = 0; count < 2; ++count) {
            source.Begin();
            for (const Color& expected : c.colors) {
                EXPECT_EQ(source.NextColor(), expected) << "seed " << c.seed;
            }
        }
    }
}

// A map that answers through a script: after the first `goodFills` its
// fills answer `fillAnswer` and fill their seed or nothing, and GetZoneCount
// may refuse.
class ScriptedMap final : public MapInterface {
public:
    int goodFills = 0;
    bool fillAnswer = false;
    bool failingFillFillsSeed = false;
    bool countReadable = true;
    int fills = 0;
    std::int32_t stored = -1;
    std::vector<bool> filled = std::vector<bool>(10, false);

    void Resize(std::int32_t, std::int32_t) override {}
    void GetSize(std::int32_t& w, std::int32_t& h) const override {
        w = 10;
        h = 1;
    }
    void SetBorder(std::int32_t, std::int32_t) override {}
    void ClearBorder(std::int32_t, std::int32_t) override {}
    bool IsBorder(std::int32_t, std::int32_t) const override { return false; }
    void Render() override {}
    bool IsInside(std::int32_t x, std::int32_t y) const override {
        return x >= 0 && x < 10 && y == 0;
    }
    bool IsFilled(std::int32_t x, std::int32_t y) const override {
        return IsInside(x, y) && filled[x];
    }
    bool SetFilled(std::int32_t x, std::int32_t) override {
        filled[x] = true;
        return true;
    }
    bool SetColor(std::int32_t, std::int32_t, const Color&) override { return true; }
    bool IsDiagonalBlocked(std::int32_t, std::int32_t, std::int32_t, std::int32_t) const override {
        return false;
    }
    bool FillZone(std::int32_t x, std::int32_t, Color) override {
        if (++fills > 1000) {
            throw std::runtime_error("the counter does not stop");
        }
        if (fills <= goodFills) {
            filled[x] = true;
            return true;
        }
        if (failingFillFillsSeed) {
            filled[x] = true;
        }
        return fillAnswer;
    }
    bool FindUnfilledCell(std::int32_t& x, std::int32_t& y) override {
        for (std::int32_t i = 0; i < 10; ++i) {
            if (!filled[i]) {
                x = i;
                y = 0;
                return true;
            }
        }
        return false;
    }
    bool GetZoneCount(std::int32_t& count) const override {
        count = stored;
        return countReadable;
    }
    bool SetZoneCount(std::int32_t count) override {
        stored = count;
        return true;
    }
};

// A fill that answers false, or leaves its seed unfilled whatever it
// answers, stops the count: the zones completed until then are stored,
// answered and reported, and the count is not complete. A failure on the
// first zone answers 0, told apart from a map without zones only by
// IsCountComplete.
TEST(MapZoneCounterTest, AFailedFillStopsTheCount) {
    const struct {
        const char* name;
        int goodFills;
        bool answer;
        bool fillsSeed;
    } cases[] = {
        {"answers false, seed unfilled", 4, false, false},
        {"answers true, seed unfilled", 4, true, false},
        {"answers false after filling its seed", 4, false, true},
        {"the first fill fails", 0, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedMap map;
        map.goodFills = c.goodFills;
        map.fillAnswer = c.answer;
        map.failingFillFillsSeed = c.fillsSeed;
        MapZoneCounter counter(&map);
        RecordingPresenter presenter;
        EXPECT_EQ(counter.CountZones(), c.goodFills);
        EXPECT_FALSE(counter.IsCountComplete());
        EXPECT_EQ(map.fills, c.goodFills + 1);
        EXPECT_EQ(map.stored, c.goodFills);
        EXPECT_EQ(presenter.boxes,
                  (std::vector<RecordedBox>{
                      {u"Bir bölge doldurulamadığı için bölge sayımı durduruldu. Sayılan bölge "
                       u"sayısı: " +
                           Orvo::Error::ToDecimalText(c.goodFills),
                       ProcessCaption, ErrorBoxFlags}}));
    }
}

// A count that runs to its end is complete, also when it finds no zone;
// none is before the first count.
TEST(MapZoneCounterTest, ACountThatRunsToItsEndIsComplete) {
    ScriptedMap map;
    map.goodFills = 10;
    MapZoneCounter counter(&map);
    EXPECT_FALSE(counter.IsCountComplete());
    EXPECT_EQ(counter.CountZones(), 10);
    EXPECT_TRUE(counter.IsCountComplete());

    CountedMap walls(HalvoraTest::Draw({"###", "###"}));
    EXPECT_EQ(walls.counter.CountZones(), 0);
    EXPECT_TRUE(walls.counter.IsCountComplete());
}

TEST(MapZoneCounterTest, AnUnreadableCountShowsItsBoxAndAnswersZero) {
    ScriptedMap map;
    map.goodFills = 10;
    map.countReadable = false;
    MapZoneCounter counter(&map);
    RecordingPresenter presenter;
    EXPECT_EQ(counter.CountZones(), 0);
    EXPECT_EQ(map.stored, 10);
    EXPECT_EQ(presenter.boxes, (std::vector<RecordedBox>{{u"Harita bölge sayısı alınamadı!",
                                                          ProcessCaption, ErrorBoxFlags}}));
    EXPECT_FALSE(counter.IsCountComplete());
}

// On random maps the count equals a plain 4-connected labelling of the
// non-black pixels; each zone has one colour with alpha 255 and zones meet
// their colours in the order of their first pixels; border cells keep colour
// and alpha.
TEST(MapZoneCounterTest, CountMatchesAPlainLabellingOnRandomMaps) {
    std::mt19937 random(2024);
    RecordingPresenter presenter;
    std::int64_t zonesSeen = 0;
    for (int round = 0; round < 400; ++round) {
        const std::int32_t width = 1 + static_cast<std::int32_t>(random() % 40);
        const std::int32_t height = 1 + static_cast<std::int32_t>(random() % 30);
        const Picture picture =
            HalvoraTest::RandomPicture(random, static_cast<RandomShape>(round % 4), width, height);
        std::vector<std::int32_t> labels;
        const std::int32_t zones = HalvoraTest::LabelZones(picture, labels);
        CountedMap counted(picture);
        SCOPED_TRACE(testing::Message() << "round " << round << ": " << width << " x " << height);
        ASSERT_EQ(counted.counter.CountZones(), zones);
        const std::vector<Color> colors = ExpectedColors(zones);
        const auto cells = counted.Cells();
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (labels[i] < 0) {
                ASSERT_TRUE(cells[i].border);
                ASSERT_FALSE(cells[i].filled);
                ASSERT_EQ(cells[i].color, picture.colors[i]);
            } else {
                ASSERT_TRUE(cells[i].filled);
                ASSERT_EQ(cells[i].color, colors[labels[i]]) << "cell " << i;
            }
        }
        zonesSeen += zones;
    }
    EXPECT_TRUE(presenter.boxes.empty());
    EXPECT_GT(zonesSeen, 5000);
}

}  // namespace
