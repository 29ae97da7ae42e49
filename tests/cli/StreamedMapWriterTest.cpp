// The processed map written from a second reading of the file: the same
// bytes as the picture written from the zone labeller's runs, and nothing
// written, the output left as it was and a box saying why, when the second
// reading does not give the rows of the first (the file changed, was cut,
// or has another size).
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "CountToolSupport.h"
#include "cli/BoxCapture.h"
#include "cli/ProcessedMapWriter.h"
#include "cli/StreamedMapWriter.h"
#include "loader/DecoderClient.h"
#include "zones/StreamedLabeller.h"
#include "zones/ZoneLabeller.h"

namespace {

using namespace CountToolTest;
using Orvo::Count::BoxCapture;
using Orvo::Count::ProcessedMapWriter;
using Orvo::Count::StreamedMapWriter;
using Orvo::Graphics::Color;
using Orvo::Tessel::StreamedLabeller;

// Blue, green, red, alpha rows of the picture, as the decoder hands them on.
std::vector<std::uint8_t> Bgra(const Picture& picture) {
    std::vector<std::uint8_t> bits;
    for (const Rgb& pixel : picture.pixels) {
        bits.insert(bits.end(), {std::uint8_t(pixel.blue), std::uint8_t(pixel.green),
                                 std::uint8_t(pixel.red), 255});
    }
    return bits;
}

// Zone k's colour: few colours (a palette picture) or many (RGB).
Color ColourOf(std::uint32_t zone, bool many) {
    if (!many) {
        return Color{std::uint8_t(40 * (zone % 5)), 200, std::uint8_t(zone % 3), 255};
    }
    return Color{std::uint8_t(zone), std::uint8_t(zone >> 8), 77, 255};
}

// What a first reading of the picture learns, the border found from the
// pixels here rather than as the count job finds it.
StreamedMapWriter::FirstReading FirstReadingOf(const Picture& picture, const fs::path& file,
                                               bool many) {
    StreamedMapWriter::FirstReading first;
    first.width = picture.width;
    first.height = picture.height;
    std::optional<std::pair<int, int>> border;
    for (int y = 0; y < picture.height && !border; ++y) {
        for (int x = 0; x < picture.width && !border; ++x) {
            if (picture.IsBlack(x, y)) {
                border.emplace(y, x);
            }
        }
    }
    std::uint32_t before = 0;
    first.colours.push_back(Color{0, 0, 0, 255});
    StreamedLabeller labeller(picture.width, [&](const StreamedLabeller::Zone& zone) {
        first.colours.push_back(ColourOf(static_cast<std::uint32_t>(zone.number), many));
        before += border && std::pair(zone.firstY, zone.firstX) < *border ? 1 : 0;
    });
    labeller.KeepBirthZones();
    const std::vector<std::uint8_t> bits = Bgra(picture);
    for (int y = 0; y < picture.height; ++y) {
        labeller.AddPixelRow(bits.data() + std::size_t(y) * picture.width * 4);
    }
    labeller.Finish();
    first.birthZones = labeller.TakeBirthZones();
    if (border) {
        first.zonesBeforeBorder = before;
    }
    first.stamp = *StreamedMapWriter::FileStamp::Of(file.string());
    return first;
}

class StreamedMapWriterTest : public testing::Test {
protected:
    void SetUp() override {
        Orvo::Loader::DecoderClient::SetDecoderPath(HALVORA_DECODER_PATH);
        presenter = BoxCapture::Install();
    }
    void TearDown() override {
        BoxCapture::Uninstall(presenter);
        Orvo::Loader::DecoderClient::SetDecoderPath({});
    }
    Orvo::Error::MessagePresenter presenter;
    HalvoraTest::TemporaryFolder temporary{"halvora-second-reading"};
    const fs::path& folder = temporary.path;
};

// Maps whose border starts at the first cell, after some zones, or nowhere;
// with few colours and with more than a palette holds.
TEST_F(StreamedMapWriterTest, WritesThePictureOfTheZoneRuns) {
    const std::vector<std::vector<std::string>> maps = {
        ThreeZones,       {"#....", "..#..", ".###.", "....."}, {"....", "....", "...."},
        GridRows(20, 15), {".#.#.", ".#.#.", ".###.", "....."},
    };
    int index = 0;
    for (const auto& rows : maps) {
        for (bool many : {false, true}) {
            SCOPED_TRACE(testing::Message() << "map " << index << (many ? ", many" : ", few"));
            const Picture picture = FromRows(rows);
            const fs::path file = folder / ("map" + std::to_string(index) + ".png");
            WritePicture(file, picture);
            StreamedMapWriter::FirstReading first = FirstReadingOf(picture, file, many);

            Orvo::Tessel::ZoneLabeller labeller;
            const std::vector<std::uint8_t> bits = Bgra(picture);
            labeller.LabelPixels(bits.data(), picture.width, picture.height,
                                 std::size_t(picture.width) * 4);
            const fs::path expected = folder / "expected.png";
            ASSERT_TRUE(ProcessedMapWriter::Write(labeller, first.colours, expected.string()));

            std::vector<std::string> boxes;
            const fs::path written = folder / "written.png";
            {
                BoxCapture capture(boxes);
                EXPECT_TRUE(
                    StreamedMapWriter::Write(file.string(), std::move(first), written.string()));
            }
            EXPECT_TRUE(boxes.empty()) << boxes.front();
            EXPECT_EQ(ReadFile(written), ReadFile(expected));
        }
        ++index;
    }
}

// A second reading that does not give the first reading's rows writes
// nothing and leaves what was at the output.
TEST_F(StreamedMapWriterTest, ASecondReadingOfOtherRowsWritesNothing) {
    const Picture picture = FromRows(GridRows(12, 9));
    struct Case {
        const char* name;
        std::function<void(StreamedMapWriter::FirstReading&, const fs::path& file)> spoil;
        const char* box;
    };
    const char* const changed = "Dosya okunurken değişti";
    const std::vector<Case> cases = {
        {"file rewritten in between",
         [&](StreamedMapWriter::FirstReading&, const fs::path& file) {
             Picture other = picture;
             other.pixels[0] = Rgb{1, 2, 3};
             fs::remove(file);
             WritePicture(file, other);
         },
         changed},
        {"a birth fewer", [](auto& first, const fs::path&) { first.birthZones.pop_back(); },
         changed},
        {"a birth more", [](auto& first, const fs::path&) { first.birthZones.push_back(1); },
         changed},
        {"another height", [](auto& first, const fs::path&) { ++first.height; }, changed},
        {"cut short",
         [](auto&, const fs::path& file) { fs::resize_file(file, fs::file_size(file) * 2 / 3); },
         "Resim dosyası yüklenemedi"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const fs::path file = folder / "map.bmp";
        fs::remove(file);
        WritePicture(file, picture);
        StreamedMapWriter::FirstReading first = FirstReadingOf(picture, file, true);
        test.spoil(first, file);
        const fs::path output = folder / "out.png";
        { std::ofstream(output) << "kept"; }
        std::vector<std::string> boxes;
        {
            BoxCapture capture(boxes);
            EXPECT_FALSE(
                StreamedMapWriter::Write(file.string(), std::move(first), output.string()));
        }
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes.front().find(test.box), std::string::npos) << boxes.front();
        EXPECT_EQ(ReadFile(output), "kept");
        std::size_t entries = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) {
            ++entries;
        }
        EXPECT_EQ(entries, 2u) << "a temporary file left behind";
    }
}

}  // namespace
