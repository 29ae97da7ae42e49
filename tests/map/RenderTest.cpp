// Rendering the processed map: the fit into the 1280 x 720 view, the
// centring, the screen colour's byte order, the processed image the map
// keeps, and the failure when the picture cannot be scaled.
#include <gtest/gtest.h>

#include <vector>

#include "error/ToolkitException.h"
#include "graphics/Image.h"
#include "map/Map.h"
#include "map/MemorySurface.h"
#include "support/DrawnMaps.h"
#include "support/RecordingPresenter.h"

namespace {

using HalvoraTest::Picture;
using HalvoraTest::RecordedBox;
using HalvoraTest::RecordingPresenter;
using Orvo::Graphics::Color;
using Orvo::Graphics::Image;
using Orvo::Tessel::Map;
using Orvo::Tessel::MemorySurface;

// What the view showed before: a colour Render never writes in these tests.
constexpr std::uint32_t Before = 0xABCDEF;

void Paint(MemorySurface& view, std::uint32_t color) {
    for (std::int32_t y = 0; y < 720; ++y) {
        for (std::int32_t x = 0; x < 1280; ++x) {
            view.SetPixel(x, y, color);
        }
    }
}

Picture Uniform(std::int32_t width, std::int32_t height, Color color) {
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.colors.assign(static_cast<std::size_t>(width) * height, color);
    return picture;
}

struct FitCase {
    std::int32_t width, height;
    std::int32_t drawnWidth, drawnHeight, left, top;
};

class RenderFitTest : public testing::TestWithParam<FitCase> {};

// The drawn rectangle holds the map's colour, everything around it keeps
// what was there, and the processed image has the drawn size.
TEST_P(RenderFitTest, DrawsTheScaledPictureCentredAndLeavesTheRestAlone) {
    const FitCase& c = GetParam();
    const Color color{10, 20, 30, 255};
    auto image = Uniform(c.width, c.height, color).MakeImage();
    MemorySurface view;
    Paint(view, Before);
    Map map(image.get(), &view);
    RecordingPresenter presenter;
    EXPECT_FALSE(map.IsRendered());
    map.Render();
    EXPECT_TRUE(presenter.boxes.empty());
    EXPECT_TRUE(map.IsRendered());

    ASSERT_NE(map.GetProcessedImage(), nullptr);
    EXPECT_EQ(map.GetProcessedImage()->GetWidth(), c.drawnWidth);
    EXPECT_EQ(map.GetProcessedImage()->GetHeight(), c.drawnHeight);
    EXPECT_EQ(map.GetProcessedImage()->GetName(), u"İşlenmiş Harita Resmi");
    std::size_t wrong = 0;
    for (std::int32_t y = 0; y < 720; ++y) {
        for (std::int32_t x = 0; x < 1280; ++x) {
            const bool inside =
                x >= c.left && x < c.left + c.drawnWidth && y >= c.top && y < c.top + c.drawnHeight;
            const std::uint32_t expected = inside ? 10u + 20u * 256u + 30u * 65536u : Before;
            if (view.GetPixel(x, y) != expected && wrong++ < 5) {
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex
                              << view.GetPixel(x, y) << ", expected " << expected;
            }
        }
    }
    EXPECT_EQ(wrong, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, RenderFitTest,
    testing::Values(FitCase{640, 360, 1280, 720, 0, 0}, FitCase{2560, 1440, 1280, 720, 0, 0},
                    FitCase{1000, 1000, 720, 720, 280, 0}, FitCase{1024, 768, 960, 720, 160, 0},
                    FitCase{37, 10, 1279, 345, 0, 187}, FitCase{1, 1, 720, 720, 280, 0},
                    FitCase{1280, 1, 1280, 1, 0, 359},
                    // Thinner than the view: the short side would scale to
                    // less than a pixel and is drawn one pixel wide.
                    FitCase{1, 800, 1, 720, 639, 0}, FitCase{1400, 1, 1280, 1, 0, 359},
                    FitCase{10, 7300, 1, 720, 639, 0}));

// Red lands in the low byte, blue in the third; alpha is dropped. Each
// quarter of a 2 x 2 map fills one 360 x 360 block of the view.
TEST(RenderTest, ScreenColoursAreRedPlusGreenTimes256PlusBlueTimes65536) {
    Picture picture = Uniform(2, 2, Color{});
    picture.At(0, 0) = {10, 20, 30, 0};
    picture.At(1, 0) = {255, 0, 0, 255};
    picture.At(0, 1) = {0, 255, 0, 7};
    picture.At(1, 1) = {0, 0, 255, 255};
    auto image = picture.MakeImage();
    MemorySurface view;
    Map map(image.get(), &view);
    map.Render();
    // Drawn 720 x 720 at (280, 0): quarter (i, j) covers 280 + 360 i, 360 j.
    EXPECT_EQ(view.GetPixel(280, 0), 0x1E140Au);
    EXPECT_EQ(view.GetPixel(280 + 359, 359), 0x1E140Au);
    EXPECT_EQ(view.GetPixel(640, 0), 0x0000FFu);
    EXPECT_EQ(view.GetPixel(280, 360), 0x00FF00u);
    EXPECT_EQ(view.GetPixel(999, 719), 0xFF0000u);
    EXPECT_EQ(view.GetPixel(279, 0), Orvo::Tessel::MemorySurface::White);
    EXPECT_EQ(view.GetPixel(1000, 0), Orvo::Tessel::MemorySurface::White);
}

// A second Render makes a fresh processed image from the cells as they are
// now (the previous one released) and draws it the same way.
TEST(RenderTest, RenderingTwiceKeepsOneProcessedImageOfTheCurrentCells) {
    auto image = Uniform(64, 36, Color{1, 2, 3, 255}).MakeImage();
    MemorySurface view;
    Map map(image.get(), &view);
    map.Render();
    ASSERT_NE(map.GetProcessedImage(), nullptr);
    EXPECT_EQ(view.GetPixel(0, 0), 0x030201u);
    EXPECT_EQ(view.GetPixel(1279, 719), 0x030201u);

    map.SetColor(63, 35, Color{9, 8, 7, 255});
    map.Render();
    ASSERT_NE(map.GetProcessedImage(), nullptr);
    EXPECT_EQ(map.GetProcessedImage()->GetWidth(), 1280);
    EXPECT_EQ(map.GetProcessedImage()->GetHeight(), 720);
    EXPECT_EQ(view.GetPixel(0, 0), 0x030201u);
    EXPECT_EQ(view.GetPixel(1279, 719), 0x070809u);
    // The source image is not the processed one and is left as it was.
    EXPECT_EQ(image->GetWidth(), 64);
    Color source;
    image->GetPixel(63, 35, source);
    EXPECT_EQ(source, (Color{1, 2, 3, 255}));
}

// A surface that refuses to be drawn on after a number of pixels, as a
// view whose picture cannot be drawn on does.
class FailingSurface final : public Orvo::Kelsa::DrawingSurface {
public:
    std::int64_t pixelsLeft = 0;
    void FillRect(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
    void SetPixel(std::int32_t, std::int32_t, Orvo::Kelsa::ScreenColor) override {
        if (pixelsLeft-- <= 0) {
            throw Orvo::Error::ToolkitException(u"Tuval çizilemiyor");
        }
    }
};

// A render that fails part way is shown under the display caption and is not
// a rendered map; one without a view draws nothing and is not either; the
// next render that draws the picture is.
TEST(RenderTest, OnlyARenderThatDrewThePictureCountsAsRendered) {
    auto image = Uniform(64, 36, Color{1, 2, 3, 255}).MakeImage();
    FailingSurface view;
    view.pixelsLeft = 1000;
    Map map(image.get(), &view);
    RecordingPresenter presenter;
    map.Render();
    EXPECT_FALSE(map.IsRendered());
    EXPECT_EQ(presenter.boxes,
              (std::vector<RecordedBox>{{u"Tuval çizilemiyor", u"Harita Görüntüleme Hatası",
                                         HalvoraTest::ErrorBoxFlags}}));

    view.pixelsLeft = 1280 * 720;
    map.Render();
    EXPECT_TRUE(map.IsRendered());
    view.pixelsLeft = 0;
    map.Render();
    EXPECT_FALSE(map.IsRendered());

    Map unseen(image.get(), nullptr);
    unseen.Render();
    EXPECT_FALSE(unseen.IsRendered());
    ASSERT_NE(unseen.GetProcessedImage(), nullptr);
}

}  // namespace
