// The zone fill, the diagonal rule and the search for the next seed.
//
// The fill's walk is compared, cell by cell and in order, with the walk as
// documented (every neighbour pushed, every check made when a position is
// taken) written here on top of the map's checked interface; the resumed
// seed search is compared with a full scan.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <utility>
#include <vector>

#include "graphics/Image.h"
#include "map/Map.h"
#include "map/MapCell.h"
#include "map/MemorySurface.h"
#include "map/Rect.h"
#include "map/ZoneFill.h"
#include "support/DrawnMaps.h"
#include "support/RecordingPresenter.h"

namespace {

using HalvoraTest::Picture;
using HalvoraTest::RandomShape;
using HalvoraTest::RecordedBox;
using HalvoraTest::RecordingPresenter;
using Orvo::Graphics::Color;
using Orvo::Graphics::Image;
using Orvo::Kelsa::MapInterface;
using Orvo::Tessel::Map;
using Orvo::Tessel::MapCell;
using Orvo::Tessel::MemorySurface;
using Orvo::Tessel::Rect;
using Orvo::Tessel::ZoneFill;
using Position = std::pair<std::int32_t, std::int32_t>;

// A map with the image and view it needs.
struct TestMap {
    // The map gets raw pointers to the image and the view, so both have to exist before it is
    // built. Initialisation follows the declaration order below, not the order of this list, and
    // destruction runs the other way round, so the map goes first. Keep map as the last member.
    explicit TestMap(const Picture& picture)
        : image(picture.MakeImage()), map(image.get(), &view) {}
    std::unique_ptr<Image> image;
    MemorySurface view;
    Map map;

    // Cells lie row by row: in a map three wide, (2, 1) is cell 1 * 3 + 2 = 5. Nothing here checks
    // the range, so the position must be inside the map.
    const MapCell& Cell(std::int32_t x, std::int32_t y) const {
        std::int32_t width = 0;
        std::int32_t height = 0;
        map.GetSize(width, height);
        return map.GetCells()[static_cast<std::size_t>(y) * width + x];
    }
    // A copy, not a view into the map: the tests keep it as the state before a fill and compare it
    // with the state after.
    std::vector<MapCell> Cells() const {
        std::int32_t width = 0;
        std::int32_t height = 0;
        map.GetSize(width, height);
        return {map.GetCells(), map.GetCells() + static_cast<std::size_t>(width) * height};
    }
};

// The fill as documented, through the interface only. Answers the cells it
// filled, in order.
std::vector<Position> DocumentedFill(MapInterface& map, std::int32_t seedX, std::int32_t seedY,
                                     Color color) {
    std::vector<Position> filled;
    // A stack, so the position pushed last is taken first. This decides the order of the answer,
    // which the walk test compares.
    std::vector<Position> stack{{seedX, seedY}};
    while (!stack.empty()) {
        const auto [x, y] = stack.back();
        stack.pop_back();
        // The same cell can wait on the stack several times, pushed by different neighbours; the
        // filled check drops it on the later visits. The inside check comes first so that
        // positions off the grid never reach the other two.
        if (!map.IsInside(x, y) || map.IsBorder(x, y) || map.IsFilled(x, y)) {
            continue;
        }
        map.SetColor(x, y, color);
        // Neighbours push each other back, so without this mark the loop would not end.
        map.SetFilled(x, y);
        filled.push_back({x, y});
        // The order of this list is part of what is compared. The last entry is taken first, so on
        // an open 3 x 3 map a fill from (0, 0) goes on to (1, 1) and then (2, 2).
        const Position neighbours[8] = {{x - 1, y - 1}, {x, y - 1},    {x + 1, y - 1},
                                        {x - 1, y},     {x + 1, y},    {x - 1, y + 1},
                                        {x, y + 1},     {x + 1, y + 1}};
        for (const auto& [nx, ny] : neighbours) {
            // Positions off the grid are pushed too and dropped when taken. Straight steps pass,
            // since the rule only blocks diagonal ones.
            if (!map.IsDiagonalBlocked(x, y, nx, ny)) {
                stack.push_back({nx, ny});
            }
        }
    }
    return filled;
}

// The first cell that is neither border nor filled, by a full scan.
bool ScanForUnfilled(const std::vector<MapCell>& cells, Position& found) {
    // The cells are in row order, so the answer is the leftmost open cell of the topmost row that
    // has one. When there is none, found keeps its value.
    for (const MapCell& cell : cells) {
        if (!cell.border && !cell.filled) {
            found = {cell.x, cell.y};
            return true;
        }
    }
    return false;
}

// A failed ASSERT leaves only this helper; the calling test goes on. The sizes are compared first
// because the loop indexes both vectors by the same i.
void ExpectSameCells(const std::vector<MapCell>& actual, const std::vector<MapCell>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        ASSERT_EQ(actual[i].border, expected[i].border) << "cell " << i;
        ASSERT_EQ(actual[i].filled, expected[i].filled) << "cell " << i;
        ASSERT_EQ(actual[i].color, expected[i].color) << "cell " << i;
    }
}

// Border cells (2, 0), (1, 1), (0, 2): a diagonal wall.
const std::vector<std::string> AntiDiagonal = {"..#", ".#.", "#.."};

TEST(ZoneFillTest, TheAntiDiagonalWallSeparatesTwoZones) {
    TestMap test(HalvoraTest::Draw(AntiDiagonal));
    Map& map = test.map;
    const Color first{1, 2, 3, 255};
    const Color second{4, 5, 6, 255};

    Position seed;
    ASSERT_TRUE(map.FindUnfilledCell(seed.first, seed.second));
    EXPECT_EQ(seed, Position(0, 0));
    EXPECT_TRUE(map.FillZone(seed.first, seed.second, first));
    ASSERT_TRUE(map.FindUnfilledCell(seed.first, seed.second));
    // The first fill took (0, 0), (1, 0) and (0, 1). The step from (1, 0) to (2, 1) passes between
    // the border cells (2, 0) and (1, 1), so (2, 1) stays open and is the next cell in row order.
    EXPECT_EQ(seed, Position(2, 1));
    EXPECT_TRUE(map.FillZone(seed.first, seed.second, second));
    EXPECT_FALSE(map.FindUnfilledCell(seed.first, seed.second));
    EXPECT_EQ(seed, Position(2, 1));  // untouched when nothing is found

    // Read as expected[y][x]: 1 and 2 name the fill that reached the cell, and # is a border cell,
    // which keeps its drawn colour and is not marked filled.
    const char* expected[3] = {"11#", "1#2", "#22"};
    for (std::int32_t y = 0; y < 3; ++y) {
        for (std::int32_t x = 0; x < 3; ++x) {
            const MapCell& cell = test.Cell(x, y);
            switch (expected[y][x]) {
                case '1':
                    EXPECT_EQ(cell.color, first) << x << "," << y;
                    EXPECT_TRUE(cell.filled);
                    break;
                case '2':
                    EXPECT_EQ(cell.color, second) << x << "," << y;
                    EXPECT_TRUE(cell.filled);
                    break;
                default:
                    EXPECT_EQ(cell.color, HalvoraTest::Black) << x << "," << y;
                    EXPECT_FALSE(cell.filled);
            }
        }
    }
}

// For a step from (x1, y1) to (x2, y2) the cells that count are the other two corners of the
// square, (x2, y1) and (x1, y2). From (1, 0) to (2, 1) these are (2, 0) and (1, 1).
TEST(ZoneFillTest, DiagonalStepIsBlockedOnlyBetweenTwoBorderCells) {
    const struct {
        std::vector<std::string> rows;
        std::int32_t x1, y1, x2, y2;
        bool blocked;
    } cases[] = {
        {AntiDiagonal, 1, 0, 2, 1, true},            // (1, 1) and (2, 0) are border cells
        {AntiDiagonal, 2, 1, 1, 0, true},            // the same step the other way
        {AntiDiagonal, 0, 1, 1, 2, true},            // (0, 2) and (1, 1)
        {AntiDiagonal, 0, 0, 1, 1, false},           // (1, 0), (0, 1) are open
        {{".#.", "...", "..."}, 0, 0, 1, 1, false},  // only (1, 0) is border
        {{"...", ".#.", "..."}, 0, 0, 2, 2, false},  // not neighbours
        {{"##.", "##.", "..."}, 0, 0, 0, 1, false},  // same column
        {{"##.", "##.", "..."}, 0, 0, 1, 0, false},  // same row
        {{"##.", "##.", "..."}, 1, 0, 2, 1, false},  // (1, 1) border, (2, 0) not
        {{"#..", "...", "..."}, 0, 0, 1, 1, false},  // the cells themselves do not count
        {{"#.", ".#"}, -1, 0, 0, -1, false},         // outside counts as not border
        {{"#.", ".#"}, 1, 0, 0, 1, true},            // (0, 0) and (1, 1) border
        {{"#.", ".#"}, 0, 1, 1, 0, true},
        {{"#.", ".#"}, INT32_MAX, INT32_MAX, INT32_MAX - 1, INT32_MIN, false},
        {{"#.", ".#"}, INT32_MIN, INT32_MIN, INT32_MIN + 1, INT32_MIN + 1, false},
    };
    // The cases at the ends of the integer range guard the neighbour check: INT32_MIN - INT32_MAX
    // does not fit in 32 bits and, wrapped around, would be 1, the distance of a real neighbour.
    for (const auto& c : cases) {
        TestMap test(HalvoraTest::Draw(c.rows));
        // Made before the call so that a box shown by it would be recorded; asking about positions
        // off the grid must stay silent.
        RecordingPresenter presenter;
        EXPECT_EQ(test.map.IsDiagonalBlocked(c.x1, c.y1, c.x2, c.y2), c.blocked)
            << c.rows[0] << " (" << c.x1 << "," << c.y1 << ") to (" << c.x2 << "," << c.y2 << ")";
        EXPECT_TRUE(presenter.boxes.empty());
    }
}

// The right and bottom edges are not part of a rectangle. {0, 0, 2, 2} ends at column 1, so it
// shares nothing with one that starts at column 2.
TEST(ZoneFillTest, RectanglesIntersectHalfOpen) {
    const struct {
        Rect a, b, expected;
        bool overlap;
    } cases[] = {
        {{0, 0, 2, 2}, {1, 1, 3, 3}, {1, 1, 2, 2}, true},
        {{0, 0, 2, 2}, {2, 0, 4, 2}, {}, false},  // touching edges share nothing
        {{0, 0, 2, 2}, {2, 2, 4, 4}, {}, false},  // touching corners neither
        {{-5, -5, 5, 5}, {-1, -2, 1, 2}, {-1, -2, 1, 2}, true},
        {{0, 0, 0, 3}, {0, 0, 3, 3}, {}, false},  // an empty rectangle
    };
    for (const auto& c : cases) {
        // Starts with a value no case expects, so an Intersect that left the result alone would be
        // noticed. Without overlap the result has to become the empty rectangle.
        Rect result{9, 9, 9, 9};
        EXPECT_EQ(Rect::Intersect(result, c.a, c.b), c.overlap);
        EXPECT_EQ(result, c.expected);
    }
}

TEST(ZoneFillTest, SeedsThatAreBorderOrFilledChangeNothing) {
    TestMap test(HalvoraTest::Draw({"...", ".#.", "..."}));
    Map& map = test.map;
    RecordingPresenter presenter;
    const auto before = test.Cells();
    // A border seed is not an error: the answer is true, no box is shown and no cell changes.
    // False is the answer for a seed off the grid.
    EXPECT_TRUE(map.FillZone(1, 1, Color{9, 9, 9, 255}));
    ExpectSameCells(test.Cells(), before);

    // The ring around the single border cell is one zone of eight cells.
    EXPECT_TRUE(map.FillZone(2, 2, Color{1, 1, 1, 255}));
    const auto ring = test.Cells();
    for (const MapCell& cell : ring) {
        EXPECT_EQ(cell.filled, !cell.border);
    }
    // The fill from (2, 2) already reached (0, 0), so this colour must not land anywhere.
    EXPECT_TRUE(map.FillZone(0, 0, Color{7, 7, 7, 255}));
    ExpectSameCells(test.Cells(), ring);
    EXPECT_TRUE(presenter.boxes.empty());
}

TEST(ZoneFillTest, SeedOutsideTheGridShowsTheAccessBoxAndChangesNothing) {
    TestMap test(HalvoraTest::Draw({"..", ".."}));
    const auto before = test.Cells();
    // One seed past each side, then the extremes. Each coordinate has to be checked by itself: (2,
    // 0) would give the index 0 * 2 + 2 = 2, which is the valid cell (0, 1).
    const Position seeds[] = {{-1, 0}, {0, -1}, {2, 0}, {0, 2}, {INT32_MIN, INT32_MAX}};
    for (const auto& [x, y] : seeds) {
        // A new presenter for each seed, so that the comparison sees exactly one box per call.
        RecordingPresenter presenter;
        EXPECT_FALSE(test.map.FillZone(x, y, Color{1, 2, 3, 255}));
        EXPECT_EQ(presenter.boxes, (std::vector<RecordedBox>{{u"Harita koordinatlari doğru değil!",
                                                              u"Harita Erişim Hatası",
                                                              HalvoraTest::ErrorBoxFlags}}));
    }
    ExpectSameCells(test.Cells(), before);
}

// Zones touching the picture's edges: the fill pushes nothing outside and
// shows no box; every cell of the zone takes the colour with its alpha.
TEST(ZoneFillTest, ZonesOnThePicturesEdgesFillToTheEdge) {
    Picture picture = HalvoraTest::Draw({".#..#.", "##.##.", "...#..", "#..#.."});
    for (auto& c : picture.colors) {
        // Unlike the alpha of the fill colours, 255, so the check below can tell a border cell
        // left alone from one that was painted.
        c.alpha = 17;
    }
    TestMap test(picture);
    RecordingPresenter presenter;
    std::vector<std::int32_t> labels;
    const std::int32_t zones = HalvoraTest::LabelZones(picture, labels);
    ASSERT_EQ(zones, 3);
    const Color colors[3] = {{10, 0, 0, 255}, {0, 20, 0, 255}, {0, 0, 30, 255}};
    Position seed;
    // The labels index this array, so they must number the zones in the order the search finds
    // them. The seeds come as (0, 0), (2, 0) and (5, 0).
    for (const Color& color : colors) {
        ASSERT_TRUE(test.map.FindUnfilledCell(seed.first, seed.second));
        EXPECT_TRUE(test.map.FillZone(seed.first, seed.second, color));
    }
    EXPECT_FALSE(test.map.FindUnfilledCell(seed.first, seed.second));
    EXPECT_TRUE(presenter.boxes.empty());
    const auto cells = test.Cells();
    for (std::size_t i = 0; i < cells.size(); ++i) {
        // A negative label marks a border cell, which no fill may touch.
        if (labels[i] < 0) {
            EXPECT_EQ(cells[i].color, (Color{0, 0, 0, 17}));
        } else {
            EXPECT_EQ(cells[i].color, colors[labels[i]]) << "cell " << i;
        }
    }
}

// The walk visits the same cells in the same order as the documented one on
// random maps of every shape, zone after zone, and leaves the same cells.
TEST(ZoneFillTest, WalkMatchesTheDocumentedFillCellByCell) {
    // A fixed seed makes a failing round repeatable.
    std::mt19937 random(4242);
    const RandomShape shapes[] = {RandomShape::Noise, RandomShape::DiagonalLines,
                                  RandomShape::Checkerboard, RandomShape::GappedWalls};
    std::size_t comparedCells = 0;
    for (int round = 0; round < 200; ++round) {
        const RandomShape shape = shapes[round % 4];
        // From 1 to 24 wide and 1 to 18 high, so single rows and columns occur and empty maps do
        // not.
        const std::int32_t width = 1 + static_cast<std::int32_t>(random() % 24);
        const std::int32_t height = 1 + static_cast<std::int32_t>(random() % 18);
        const Picture picture = HalvoraTest::RandomPicture(random, shape, width, height);
        // Three copies of one picture are filled side by side: this one by the documented walk,
        // real through FillZone, and walked by calling ZoneFill directly, which alone can report
        // its order.
        TestMap documented(picture);
        TestMap real(picture);
        std::vector<MapCell> walked = real.Cells();
        // One byte per cell, in the same order as the cells. The border flags are set here, before
        // the first Run, to agree with the cells.
        std::vector<std::uint8_t> states;
        for (const MapCell& cell : walked) {
            states.push_back(cell.border ? ZoneFill::BorderFlag : 0);
        }
        // Shared by all zones of the round, so anything a Run leaves behind that changes the next
        // walk would show.
        ZoneFill walk;
        Position seed;
        int zone = 0;
        // Each pass fills at least its seed, so the loop ends.
        while (ScanForUnfilled(documented.Cells(), seed)) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", zone " << zone);
            // Differs from zone to zone, so a cell filled by the wrong zone shows. The cast loses
            // nothing: a 2 x 2 block touches at most two zones, so a 24 x 18 map has at most 216.
            const Color color{static_cast<std::uint8_t>(zone), static_cast<std::uint8_t>(round), 7,
                              255};
            const auto expected = DocumentedFill(documented.map, seed.first, seed.second, color);
            std::vector<Position> order;
            walk.Run(walked.data(), states.data(), width, height,
                     static_cast<std::size_t>(seed.second) * width + seed.first, color,
                     [&](std::size_t i) {
                         order.push_back({walked[i].x, walked[i].y});
                     });
            ASSERT_EQ(order, expected);
            ASSERT_TRUE(real.map.FillZone(seed.first, seed.second, color));
            ExpectSameCells(real.Cells(), documented.Cells());
            ExpectSameCells(walked, documented.Cells());
            for (std::size_t i = 0; i < walked.size(); ++i) {
                // Run records a filled cell twice, in the cell and in its state byte, and the two
                // have to agree after every zone.
                ASSERT_EQ(states[i], (walked[i].border ? ZoneFill::BorderFlag : 0) |
                                         (walked[i].filled ? ZoneFill::FilledFlag : 0));
            }
            comparedCells += order.size();
            ++zone;
        }
    }
    // Keeps the test from passing on maps that had hardly anything to fill.
    EXPECT_GT(comparedCells, 10000u);
}

// The resumed search answers what a full scan answers, also after cells are
// filled, set or cleared as borders one by one and after Resize.
TEST(ZoneFillTest, SeedSearchAgreesWithAFullScan) {
    std::mt19937 random(77);
    RecordingPresenter presenter;  // a few operations below hit border cells on purpose
    for (int round = 0; round < 150; ++round) {
        const std::int32_t width = 1 + static_cast<std::int32_t>(random() % 20);
        const std::int32_t height = 1 + static_cast<std::int32_t>(random() % 15);
        TestMap test(
            HalvoraTest::RandomPicture(random, static_cast<RandomShape>(round % 4), width, height));
        Map& map = test.map;
        // The search runs again after every single change, so a wrong resume point shows at the
        // step that caused it.
        for (int step = 0; step < 60; ++step) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", step " << step);
            Position expected;
            const bool any = ScanForUnfilled(test.Cells(), expected);
            Position found{-5, -5};
            ASSERT_EQ(map.FindUnfilledCell(found.first, found.second), any);
            if (any) {
                ASSERT_EQ(found, expected);
            }
            std::int32_t w = 0;
            std::int32_t h = 0;
            // Read anew at each step, since a Resize in the step before may have changed it and x
            // and y must lie inside.
            map.GetSize(w, h);
            const std::int32_t x = static_cast<std::int32_t>(random() % w);
            const std::int32_t y = static_cast<std::int32_t>(random() % h);
            switch (random() % 10) {
                case 0:
                    // This can open a cell that lies before the last answer, so a search that only
                    // moved forward would miss it.
                    map.ClearBorder(x, y);
                    break;
                case 1:
                    map.SetBorder(x, y);
                    break;
                case 2:
                    map.SetFilled(x, y);
                    break;
                case 3:
                    // Case 3 comes up once in ten steps and resizes once in four of those, about
                    // 1.5 times in 60 steps, which leaves runs of other changes between resizes.
                    if (random() % 4 == 0) {
                        map.Resize(1 + static_cast<std::int32_t>(random() % 20),
                                   1 + static_cast<std::int32_t>(random() % 15));
                    }
                    break;
                default:
                    // Most steps fill the zone just found, which moves the search forward; when
                    // nothing is open there is no seed to fill from.
                    if (any) {
                        map.FillZone(found.first, found.second, Color{1, 2, 3, 255});
                    }
            }
        }
    }
}

TEST(ZoneFillTest, AMapWithoutBordersIsOneZoneAndABorderOnlyMapHasNone) {
    TestMap open(HalvoraTest::Draw({"....", "....", "...."}));
    Position seed{-1, -1};
    ASSERT_TRUE(open.map.FindUnfilledCell(seed.first, seed.second));
    EXPECT_EQ(seed, Position(0, 0));
    EXPECT_TRUE(open.map.FillZone(0, 0, Color{5, 6, 7, 255}));
    for (const MapCell& cell : open.Cells()) {
        EXPECT_TRUE(cell.filled);
        EXPECT_EQ(cell.color, (Color{5, 6, 7, 255}));
    }
    EXPECT_FALSE(open.map.FindUnfilledCell(seed.first, seed.second));

    TestMap walls(HalvoraTest::Draw({"###", "###"}));
    // The earlier search left (0, 0) here. With a position no map has, the last check shows that a
    // failed search writes nothing.
    seed = {-1, -1};
    EXPECT_FALSE(walls.map.FindUnfilledCell(seed.first, seed.second));
    EXPECT_EQ(seed, Position(-1, -1));
}

}  // namespace
