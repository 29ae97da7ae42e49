// Zone maps for the zone graph tests: drawn as text with a letter per zone,
// labelled by the plain reference labelling, and random Voronoi maps.
#pragma once

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "support/DrawnMaps.h"
#include "support/ReferenceLabeller.h"
#include "zones/BorderRule.h"

namespace HalvoraTest {

// A labelled map and, when drawn with letters, the zone of each letter.
struct LabelledMap {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint32_t> labels;
    std::uint32_t zoneCount = 0;
    std::map<char, std::uint32_t> zoneOf;
};

inline LabelledMap LabelPicture(const Picture& picture,
                                Orvo::Tessel::BorderRule rule = Orvo::Tessel::BorderRule{}) {
    LabelledMap map;
    map.width = picture.width;
    map.height = picture.height;
    const std::vector<std::uint8_t> bits = picture.Bits();
    map.labels = LabelPixels(bits.data(), map.width, map.height, rule, map.zoneCount);
    return map;
}

// Rows of equal length: '#' a border pixel, a letter a pixel of that letter's
// zone. Fails the test when one letter lands in two zones or two letters in
// one.
inline LabelledMap LabelDrawing(const std::vector<std::string>& rows) {
    LabelledMap map = LabelPicture(Draw(rows));
    std::map<std::uint32_t, char> letterOf;
    for (std::int32_t y = 0; y < map.height; ++y) {
        for (std::int32_t x = 0; x < map.width; ++x) {
            const char c = rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
            if (c == '#') {
                continue;
            }
            const std::uint32_t zone = map.labels[static_cast<std::size_t>(y) * map.width + x];
            auto [zoneIt, newZone] = map.zoneOf.emplace(c, zone);
            auto [letterIt, newLetter] = letterOf.emplace(zone, c);
            EXPECT_EQ(zoneIt->second, zone) << "letter " << c << " spans two zones";
            EXPECT_EQ(letterIt->second, c) << "zone " << zone << " has two letters";
        }
    }
    return map;
}

// The picture saved as JPEG at the quality by the image library and decoded
// again (loadFlags: the library's load flags, e.g. JPEG_ACCURATE), as a
// user's map saved from a drawing program would come back.
inline Picture ThroughJpeg(const Picture& picture, int quality, int loadFlags = 0) {
    FIBITMAP* bitmap = FreeImage_Allocate(picture.width, picture.height, 24);
    EXPECT_NE(bitmap, nullptr);
    for (std::int32_t y = 0; y < picture.height; ++y) {
        for (std::int32_t x = 0; x < picture.width; ++x) {
            const Orvo::Graphics::Color& c = picture.At(x, y);
            RGBQUAD value = {c.blue, c.green, c.red, 0};
            // The library's rows run from the bottom of the picture.
            FreeImage_SetPixelColor(bitmap, static_cast<unsigned>(x),
                                    static_cast<unsigned>(picture.height - 1 - y), &value);
        }
    }
    FIMEMORY* memory = FreeImage_OpenMemory();
    EXPECT_TRUE(FreeImage_SaveToMemory(FIF_JPEG, bitmap, memory, quality));
    FreeImage_Unload(bitmap);
    FreeImage_SeekMemory(memory, 0, SEEK_SET);
    FIBITMAP* decoded = FreeImage_LoadFromMemory(FIF_JPEG, memory, loadFlags);
    FreeImage_CloseMemory(memory);
    EXPECT_NE(decoded, nullptr);
    Picture result;
    result.width = picture.width;
    result.height = picture.height;
    for (std::int32_t y = 0; y < picture.height; ++y) {
        for (std::int32_t x = 0; x < picture.width; ++x) {
            RGBQUAD value{};
            FreeImage_GetPixelColor(decoded, static_cast<unsigned>(x),
                                    static_cast<unsigned>(picture.height - 1 - y), &value);
            result.colors.push_back({value.rgbRed, value.rgbGreen, value.rgbBlue, 255});
        }
    }
    FreeImage_Unload(decoded);
    return result;
}

// A Voronoi map: seeds at random, a pixel black when its nearest seed differs
// from that of a pixel up to `thickness` to its right or below it.
inline Picture VoronoiPicture(std::mt19937& random, std::int32_t width, std::int32_t height,
                              int seeds, std::int32_t thickness = 1) {
    std::vector<std::pair<std::int32_t, std::int32_t>> points;
    for (int i = 0; i < seeds; ++i) {
        points.emplace_back(static_cast<std::int32_t>(random() % width),
                            static_cast<std::int32_t>(random() % height));
    }
    std::vector<int> nearest(static_cast<std::size_t>(width) * height);
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            int best = 0;
            std::int64_t bestDistance = INT64_MAX;
            for (int i = 0; i < seeds; ++i) {
                const std::int64_t dx = x - points[i].first;
                const std::int64_t dy = y - points[i].second;
                if (dx * dx + dy * dy < bestDistance) {
                    bestDistance = dx * dx + dy * dy;
                    best = i;
                }
            }
            nearest[static_cast<std::size_t>(y) * width + x] = best;
        }
    }
    Picture picture;
    picture.width = width;
    picture.height = height;
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            const int here = nearest[static_cast<std::size_t>(y) * width + x];
            bool edge = false;
            for (std::int32_t d = 1; d <= thickness; ++d) {
                edge = edge ||
                       (x + d < width &&
                        nearest[static_cast<std::size_t>(y) * width + x + d] != here) ||
                       (y + d < height &&
                        nearest[static_cast<std::size_t>(y + d) * width + x] != here);
            }
            picture.colors.push_back(edge ? Black : Light);
        }
    }
    return picture;
}

}  // namespace HalvoraTest
