// The GeoJSON and SVG writers: drawn and random maps written, read back and
// checked (support/OutlineFiles.h, support/OutlineChecker.h), their
// properties and colours compared, and failed writes that leave nothing.
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "output/GeoJsonWriter.h"
#include "output/OutputTestFolder.h"
#include "output/SvgWriter.h"
#include "support/DrawnMaps.h"
#include "support/OutlineFiles.h"
#include "zones/ZoneLabeller.h"
#include "zones/ZoneOutlines.h"

namespace {

using HalvoraTest::JsonReader;
using HalvoraTest::JsonValue;
using HalvoraTest::OutlineFeature;
using Orvo::Graphics::Color;
using Orvo::Output::GeoJsonWriter;
using Orvo::Output::SvgWriter;
using Orvo::Output::WriteFailure;
using Orvo::Tessel::ZoneOutlines;

// Traces label maps into outlines, writes them as GeoJSON and SVG, and turns both files back into
// features that are checked against the labels. WriteAndCheck does this for one map; the drawn and
// the random tests differ only in where their labels come from. Both formats end in the same
// CheckOutlines, so they are held to one standard of geometry, while colours, boxes and the fixed
// text around them are compared separately. The last test makes both writers fail and looks at the
// error and at what stays on disk.
class OutlineWritersTest : public HalvoraTest::OutputTestFolder {};

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    // The empty braces stand for the end-of-stream iterator. A missing file reads as an empty
    // string, which the later checks then reject.
    return std::string(std::istreambuf_iterator<char>(file), {});
}

struct LabelMap {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t zones = 0;
    std::vector<std::uint32_t> labels;
};

// Digits 1 to 9 are zones and any other character is 0, so "1.2" becomes 1, 0, 2. The width comes
// from the first row: there must be one, and the others must be as long.
LabelMap DrawLabels(const std::vector<std::string>& rows) {
    LabelMap map;
    map.height = static_cast<std::int32_t>(rows.size());
    map.width = static_cast<std::int32_t>(rows.front().size());
    for (const std::string& row : rows) {
        for (char c : row) {
            const auto zone = c >= '1' && c <= '9' ? static_cast<std::uint32_t>(c - '0') : 0u;
            map.labels.push_back(zone);
            // Keeps the highest number drawn, not how many different ones there are; it is the
            // bound that Trace and the colour table go by.
            map.zones = std::max(map.zones, zone);
        }
    }
    return map;
}

// Colours as the count gives them: one per zone, index 0 black.
std::vector<Color> ColoursFor(std::uint32_t zones, std::mt19937& random) {
    // One more than the zones, so that a zone's number is its index and 0 stays free for what
    // belongs to no zone.
    std::vector<Color> colours(zones + 1, Color{0, 0, 0, 255});
    for (std::uint32_t zone = 1; zone <= zones; ++zone) {
        // Elements in braces are evaluated from left to right, so a given seed yields the same
        // colours with every compiler.
        colours[zone] =
            Color{static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                  static_cast<std::uint8_t>(random()), 255};
    }
    return colours;
}

std::string Hex(Color colour) {
    // Room for the hash sign, six digits and the closing zero. Alpha is left out: red 255, green 0
    // and blue 10 give "#ff000a".
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", colour.red, colour.green, colour.blue);
    return text;
}

// Writes both files of the map, reads them back, and checks them against
// the labels and the colours.
void WriteAndCheck(const std::string& folder, const LabelMap& map, std::mt19937& random) {
    ZoneOutlines outlines;
    // The row stride equals the width because the labels are packed without gaps.
    outlines.Trace(map.labels.data(), map.width, map.height, std::size_t(map.width), map.zones);
    const std::vector<Color> colours = ColoursFor(map.zones, random);
    WriteFailure failure;
    const std::string json = folder + "/zones.geojson";
    const std::string svg = folder + "/zones.svg";
    ASSERT_TRUE(GeoJsonWriter::WriteFile(json, outlines, colours, failure)) << failure.Reason();
    ASSERT_TRUE(SvgWriter::WriteFile(svg, outlines, colours, failure)) << failure.Reason();

    const JsonValue collection = JsonReader::Read(ReadFile(json));
    EXPECT_EQ(collection["type"].text, "FeatureCollection");
    ASSERT_EQ(collection["bbox"].items.size(), 4u);
    // The collection's box must span the whole picture, even where no zone touches its edge.
    EXPECT_EQ(collection["bbox"].items[2].number, map.width);
    EXPECT_EQ(collection["bbox"].items[3].number, map.height);
    std::uint32_t present = 0;
    for (std::uint32_t zone = 1; zone <= map.zones; ++zone) {
        // A number up to the highest may have no cells at all; such a zone must have no feature
        // and no path, so only the others are counted.
        present += outlines.GetZoneCells(zone) != 0 ? 1 : 0;
    }
    ASSERT_EQ(collection["features"].items.size(), present);
    for (const JsonValue& feature : collection["features"].items) {
        // The zone is taken from the feature itself, so the checks below do not depend on the
        // order in which features are written.
        const auto zone = static_cast<std::uint32_t>(feature["properties"]["zone"].number);
        SCOPED_TRACE("zone " + std::to_string(zone));
        EXPECT_EQ(feature["type"].text, "Feature");
        EXPECT_EQ(feature["id"].number, zone);
        EXPECT_EQ(feature["properties"]["colour"].text, Hex(colours[zone]));
        const ZoneOutlines::Box box = outlines.GetZoneBox(zone);
        const std::vector<double> expected = {double(box.minX), double(box.minY), double(box.maxX),
                                              double(box.maxY)};
        ASSERT_EQ(feature["bbox"].items.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(feature["bbox"].items[i].number, expected[i]);
        }
        EXPECT_EQ(feature["geometry"]["type"].text,
                  outlines.GetZonePartCount(zone) > 1 ? "MultiPolygon" : "Polygon");
    }
    EXPECT_EQ(HalvoraTest::CheckOutlines(HalvoraTest::ReadGeoJsonFeatures(collection), map.labels,
                                         map.width, map.height),
              "")
        << "GeoJSON";

    const std::string drawing = ReadFile(svg);
    // Reused for the background rectangle below, which has to cover the same area as the drawing.
    const std::string size =
        "width=\"" + std::to_string(map.width) + "\" height=\"" + std::to_string(map.height) + "\"";
    EXPECT_NE(drawing.find("<svg xmlns=\"http://www.w3.org/2000/svg\" " + size + " viewBox=\"0 0 " +
                           std::to_string(map.width) + " " + std::to_string(map.height) + "\""),
              std::string::npos);
    // The background is the black of colour index 0, so pixels of no zone show that colour where
    // no path covers them.
    EXPECT_NE(drawing.find("<rect " + size + " fill=\"#000000\"/>"), std::string::npos);
    // The last 7 characters are the closing tag and its newline, which shows that the drawing was
    // written to its end.
    EXPECT_EQ(drawing.substr(drawing.size() - 7), "</svg>\n");
    const std::vector<HalvoraTest::SvgPath> paths = HalvoraTest::ReadSvgPaths(drawing);
    ASSERT_EQ(paths.size(), present);
    std::vector<OutlineFeature> features;
    for (const HalvoraTest::SvgPath& path : paths) {
        EXPECT_EQ(path.fill, Hex(colours[path.zone]));
        EXPECT_EQ(path.fillRule, "evenodd");
        // The cell count comes from the traced outlines, so the checker can hold the path's shape
        // against it.
        OutlineFeature feature{path.zone, outlines.GetZoneCells(path.zone), {}};
        // The path's rings in order: an outer ring starts a polygon.
        for (const HalvoraTest::OutlineRing& ring : path.rings) {
            // The sign of the area tells an outer ring from a hole, and a hole joins the latest
            // polygon. The first ring starts one whatever its sign, so back() below never meets an
            // empty list.
            if (HalvoraTest::OutlineCheckDetail::DoubledArea(ring) > 0 ||
                feature.polygons.empty()) {
                feature.polygons.emplace_back();
            }
            feature.polygons.back().push_back(ring);
        }
        features.push_back(feature);
    }
    EXPECT_EQ(HalvoraTest::CheckOutlines(features, map.labels, map.width, map.height), "") << "SVG";
}

TEST_F(OutlineWritersTest, DrawnMapsReadBackValidWithTheirProperties) {
    const std::vector<std::vector<std::string>> drawn = {
        {"....", ".11.", ".11.", "...."},
        {"1111111", "1.....1", "1.222.1", "1.232.1", "1.222.1", "1.....1", "1111111"},
        {"111", "1.1", "11."},
        {"1.2", ".1.", "2.1"},
        {"11111", "1...1", "1.1.1", "1...1", "11111"},
        {"1"},
    };
    std::mt19937 random(3);
    for (const auto& rows : drawn) {
        // The map's first row names it in a failure message.
        SCOPED_TRACE(rows.front());
        // Each map writes to the same two names, so from the second map on the writers also
        // replace existing files.
        WriteAndCheck(folder.string(), DrawLabels(rows), random);
    }
}

TEST_F(OutlineWritersTest, RandomMapsReadBackValid) {
    std::mt19937 random(11);
    for (int trial = 0; trial < 8; ++trial) {
        // Sides run from 5 to 34 pixels, small enough to check in full.
        const std::int32_t width = 5 + static_cast<std::int32_t>(random() % 30);
        const std::int32_t height = 5 + static_cast<std::int32_t>(random() % 30);
        const HalvoraTest::Picture picture = HalvoraTest::RandomPicture(
            random,
            trial % 2 ? HalvoraTest::RandomShape::Noise : HalvoraTest::RandomShape::GappedWalls,
            width, height);
        const std::vector<std::uint8_t> bits = picture.Bits();
        Orvo::Tessel::ZoneLabeller labeller;
        // The third member is the zone count that LabelPixels returns; its last argument is the
        // row length in bytes, at 4 bytes a pixel. The labels start as zeros in a buffer of the
        // right size.
        LabelMap map{width, height,
                     labeller.LabelPixels(bits.data(), width, height, std::size_t(width) * 4),
                     std::vector<std::uint32_t>(std::size_t(width) * height)};
        // Needs the LabelPixels call above to have run, as it hands out the labels found there.
        labeller.WriteLabels(map.labels.data(), std::size_t(width));
        SCOPED_TRACE("trial " + std::to_string(trial));
        WriteAndCheck(folder.string(), map, random);
    }
}

TEST_F(OutlineWritersTest, FailedWritesAnswerFalseAndLeaveTheTargetAsItWas) {
    const LabelMap map = DrawLabels({"1.2", ".3."});
    ZoneOutlines outlines;
    outlines.Trace(map.labels.data(), map.width, map.height, 3, map.zones);
    std::mt19937 random(5);
    const std::vector<Color> colours = ColoursFor(map.zones, random);
    using Writer =
        bool (*)(const std::string&, const ZoneOutlines&, std::span<const Color>, WriteFailure&);
    // Taking both templates as plain function pointers of one type lets the two writers go through
    // the same checks.
    for (Writer write : {Writer(&GeoJsonWriter::WriteFile<ZoneOutlines>),
                         Writer(&SvgWriter::WriteFile<ZoneOutlines>)}) {
        WriteFailure failure;
        EXPECT_FALSE(write("/dev/full", outlines, colours, failure));
        EXPECT_EQ(failure.errorNumber, ENOSPC);
        EXPECT_FALSE(write(PathOf("missing/zones.out"), outlines, colours, failure));
        EXPECT_EQ(failure.stage, WriteFailure::Stage::Open);
        // A file already there keeps its bytes when the write fails.
        const std::string kept = PathOf("kept.out");
        // Written before the limit is set, so that only the writer's own output meets it.
        Put(kept, "before");
        {
            // 16 bytes are fewer than either format needs for its opening text alone. The block
            // lifts the limit again before the checks.
            HalvoraTest::FileSizeLimit limit(16);
            EXPECT_FALSE(write(kept, outlines, colours, failure));
        }
        EXPECT_EQ(failure.errorNumber, EFBIG);
        EXPECT_EQ(Read(kept), "before");
        // Also shows that the attempts before this one created neither the missing folder nor a
        // stray file.
        EXPECT_EQ(Listing(), std::set<std::string>{"kept.out"});
        // Too few colours is the caller's fault.
        EXPECT_THROW(write(kept, outlines, std::vector<Color>(map.zones), failure),
                     std::invalid_argument);
    }
}

}  // namespace
