// The zone counter: colours from the seeded generator, the stored count, a
// second count, the guard against a fill that never fills its seed, and the
// count compared with a plain labelling on random maps.
#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "error/TextConversion.h"
#include "graphics/Image.h"
#include "map/Map.h"
#include "map/MapCell.h"
#include "map/MapZoneCounter.h"
#include "map/MemorySurface.h"
#include "map/RandomZoneColors.h"
#include "support/DrawnMaps.h"
#include "support/RecordingMonitor.h"
#include "support/RecordingPresenter.h"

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
    ADD_FAILURE() << "the clock's second changed during each of three attempts of a few "
                     "microseconds; nothing was compared";
}

// The program's colours for a fixed seed stay what they were (the first
// colours for two seeds), come again at every Begin, and do not depend on
// another source drawing in between.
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
    // Two sources draw apart: taking turns, each gives its own sequence.
    RandomZoneColors first(cases[0].seed);
    RandomZoneColors second(cases[1].seed);
    first.Begin();
    second.Begin();
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(first.NextColor(), cases[0].colors[i]);
        EXPECT_EQ(second.NextColor(), cases[1].colors[i]);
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

// The program's map seen through another MapInterface: the counter then
// runs its find-and-fill loop on the map's cells.
class ForwardingMap final : public MapInterface {
public:
    explicit ForwardingMap(Map& target) : inner(target) {}
    void Resize(std::int32_t w, std::int32_t h) override { inner.Resize(w, h); }
    void GetSize(std::int32_t& w, std::int32_t& h) const override { inner.GetSize(w, h); }
    void SetBorder(std::int32_t x, std::int32_t y) override { inner.SetBorder(x, y); }
    void ClearBorder(std::int32_t x, std::int32_t y) override { inner.ClearBorder(x, y); }
    bool IsBorder(std::int32_t x, std::int32_t y) const override { return inner.IsBorder(x, y); }
    void Render() override { inner.Render(); }
    bool IsInside(std::int32_t x, std::int32_t y) const override { return inner.IsInside(x, y); }
    bool IsFilled(std::int32_t x, std::int32_t y) const override { return inner.IsFilled(x, y); }
    bool SetFilled(std::int32_t x, std::int32_t y) override { return inner.SetFilled(x, y); }
    bool SetColor(std::int32_t x, std::int32_t y, const Color& color) override {
        return inner.SetColor(x, y, color);
    }
    bool IsDiagonalBlocked(std::int32_t x1, std::int32_t y1, std::int32_t x2,
                           std::int32_t y2) const override {
        return inner.IsDiagonalBlocked(x1, y1, x2, y2);
    }
    bool FillZone(std::int32_t x, std::int32_t y, Color color) override {
        return inner.FillZone(x, y, color);
    }
    bool FindUnfilledCell(std::int32_t& x, std::int32_t& y) override {
        return inner.FindUnfilledCell(x, y);
    }
    bool GetZoneCount(std::int32_t& count) const override { return inner.GetZoneCount(count); }
    bool SetZoneCount(std::int32_t count) override { return inner.SetZoneCount(count); }

private:
    Map& inner;
};

// Counts two maps of one image with the same colours: one directly (one
// labelling pass, unless `prepare` filled a cell) and one through
// ForwardingMap (the find-and-fill loop). Answers, stored counts and every
// cell must be equal. Answers the number of zones.
std::int32_t ExpectTheLoopsResult(Image& image,
                                  const std::function<void(Map&)>& prepare = nullptr) {
    MemorySurface view;
    Map labelled(&image, &view);
    Map looped(&image, &view);
    if (prepare) {
        prepare(labelled);
        prepare(looped);
    }
    const bool labelling = !labelled.HasFilledCell();
    RandomZoneColors labelledColors(FixedSeed);
    RandomZoneColors loopedColors(FixedSeed);
    MapZoneCounter direct(&labelled);
    direct.SetColorSource(&labelledColors);
    ForwardingMap forwarding(looped);
    MapZoneCounter loop(&forwarding);
    loop.SetColorSource(&loopedColors);

    const std::int32_t zones = loop.CountZones();
    EXPECT_EQ(direct.CountZones(), zones);
    EXPECT_TRUE(direct.IsCountComplete());
    EXPECT_TRUE(loop.IsCountComplete());
    EXPECT_EQ(labelled.HasZoneLabels(), labelling);
    EXPECT_FALSE(looped.HasZoneLabels());
    std::int32_t storedLabelled = -1;
    std::int32_t storedLooped = -2;
    labelled.GetZoneCount(storedLabelled);
    looped.GetZoneCount(storedLooped);
    EXPECT_EQ(storedLabelled, storedLooped);

    std::int32_t width = 0;
    std::int32_t height = 0;
    labelled.GetSize(width, height);
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::size_t differing = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const MapCell& a = labelled.GetCells()[i];
        const MapCell& b = looped.GetCells()[i];
        if (a.x != b.x || a.y != b.y || a.border != b.border || a.filled != b.filled ||
            a.color != b.color) {
            if (differing++ < 5) {
                ADD_FAILURE() << "cell " << b.x << "," << b.y << " differs";
            }
        }
    }
    EXPECT_EQ(differing, 0u);
    std::int32_t x = 0;
    std::int32_t y = 0;
    EXPECT_FALSE(labelled.FindUnfilledCell(x, y));
    return zones;
}

// The one labelling pass paints the cells exactly as the find-and-fill loop
// does, on random maps of every shape (one-pixel diagonal walls among them,
// which the loop's fill must not cross), on the sample maps, and on maps
// whose borders were edited before the count. A map with a filled cell is
// counted by the loop.
TEST(MapZoneCounterTest, LabellingPaintsTheCellsAsTheFillLoopDoes) {
    RecordingPresenter presenter;
    std::mt19937 random(31);
    std::int64_t zonesSeen = 0;
    for (int round = 0; round < 240; ++round) {
        const std::int32_t width = 1 + static_cast<std::int32_t>(random() % 60);
        const std::int32_t height = 1 + static_cast<std::int32_t>(random() % 40);
        const Picture picture =
            HalvoraTest::RandomPicture(random, static_cast<RandomShape>(round % 4), width, height);
        SCOPED_TRACE(testing::Message() << "round " << round << ": " << width << " x " << height);
        auto image = picture.MakeImage();
        zonesSeen += ExpectTheLoopsResult(*image);
        const std::int32_t x = static_cast<std::int32_t>(random() % width);
        const std::int32_t y = static_cast<std::int32_t>(random() % height);
        switch (round % 3) {
            case 0:
                ExpectTheLoopsResult(*image, [&](Map& map) { map.ClearBorder(x, y); });
                break;
            case 1:
                ExpectTheLoopsResult(*image, [&](Map& map) { map.SetBorder(x, y); });
                break;
            default:
                ExpectTheLoopsResult(*image, [&](Map& map) {
                    map.FillZone(x, y, Color{1, 2, 3, 4});
                    map.SetFilled(width - 1 - x, height - 1 - y);
                });
                break;
        }
    }
    EXPECT_GT(zonesSeen, 3000);

    // Diagonal walls both ways, one pixel wide, every other one with a gap.
    for (std::int32_t size : {5, 16, 33}) {
        Picture picture = HalvoraTest::Draw(std::vector<std::string>(size, std::string(size, '.')));
        for (std::int32_t i = 0; i < size; ++i) {
            for (std::int32_t line = -size; line < size; line += 4) {
                if (line + i >= 0 && line + i < size && !(line % 8 == 0 && i == size / 2)) {
                    picture.At(line + i, i) = HalvoraTest::Black;
                }
                const std::int32_t back = size - 1 - i + line + 2;
                if (back >= 0 && back < size && i % 5 != 0) {
                    picture.At(back, i) = HalvoraTest::Black;
                }
            }
        }
        SCOPED_TRACE(testing::Message() << "diagonal walls " << size);
        auto image = picture.MakeImage();
        EXPECT_GT(ExpectTheLoopsResult(*image), 1);
    }

    for (const char* sample : {"harita_12_bolge.png", "harita_capraz_sinirlar.bmp",
                               "harita_halkalar.gif", "harita_buyuk_3840x2160.png"}) {
        SCOPED_TRACE(sample);
        Image image(Orvo::Error::FromUtf8(std::string(HALVORA_SAMPLES_DIR "/") + sample),
                    u"Harita Dosyası");
        ASSERT_GT(image.GetWidth(), 0);
        EXPECT_GT(ExpectTheLoopsResult(image), 1);
    }
    EXPECT_TRUE(presenter.boxes.empty());
}

// After a count the map answers the zone of every cell and the area of every
// zone without a search; a changed border drops the answers.
TEST(MapZoneCounterTest, TheMapAnswersZonesAndAreasAfterACount) {
    std::mt19937 random(5);
    for (int round = 0; round < 40; ++round) {
        const Picture picture =
            HalvoraTest::RandomPicture(random, static_cast<RandomShape>(round % 4), 31, 17);
        std::vector<std::int32_t> labels;
        const std::int32_t zones = HalvoraTest::LabelZones(picture, labels);
        CountedMap counted(picture);
        ASSERT_EQ(counted.counter.CountZones(), zones);
        ASSERT_TRUE(counted.map.HasZoneLabels());
        std::vector<std::uint64_t> areas(static_cast<std::size_t>(zones) + 1, 0);
        for (std::int32_t y = 0; y < 17; ++y) {
            for (std::int32_t x = 0; x < 31; ++x) {
                const std::int32_t label = labels[static_cast<std::size_t>(y) * 31 + x];
                ASSERT_EQ(counted.map.GetZoneAt(x, y), static_cast<std::uint32_t>(label + 1));
                ++areas[static_cast<std::size_t>(label + 1)];
            }
        }
        for (std::int32_t zone = 1; zone <= zones; ++zone) {
            ASSERT_EQ(counted.map.GetZoneArea(static_cast<std::uint32_t>(zone)), areas[zone]);
        }
        EXPECT_GT(counted.map.GetZoneLabelBytes(), 0u);
    }
    CountedMap counted(HalvoraTest::Draw({"..#..", "..#.."}));
    ASSERT_EQ(counted.counter.CountZones(), 2);
    EXPECT_EQ(counted.map.GetZoneAt(4, 1), 2u);
    counted.map.SetBorder(0, 0);
    EXPECT_FALSE(counted.map.HasZoneLabels());
    EXPECT_EQ(counted.map.GetZoneAt(4, 1), 0u);
    EXPECT_EQ(counted.map.GetZoneArea(2), 0u);
}

// Counting reports its rows; a cancel leaves CountZones as WorkCancelled,
// without a box, and the count is not complete.
TEST(MapZoneCounterTest, ACancelledCountLeavesWithoutABoxAndIsNotComplete) {
    CountedMap counted(HalvoraTest::Draw(std::vector<std::string>(300, "..#..")));
    RecordingPresenter presenter;
    HalvoraTest::RecordingMonitor monitor;
    monitor.cancelStage = Orvo::Error::WorkStage::Counting;
    monitor.cancelAt = 100;
    Orvo::Error::ScopedWorkMonitor scope(&monitor);
    EXPECT_THROW(counted.counter.CountZones(), Orvo::Error::WorkCancelled);
    EXPECT_FALSE(counted.counter.IsCountComplete());
    EXPECT_TRUE(presenter.boxes.empty());
    const auto reports = monitor.Of(Orvo::Error::WorkStage::Counting);
    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ(reports.back().total, 300u);
    EXPECT_GE(reports.back().done, 100u);
    EXPECT_LT(reports.back().done, 300u);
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
