// FindPixelRuns: a row cut into its runs of zone pixels, on drawn rows whose
// runs meet the edges of its 64-pixel words, and against the rule pixel by
// pixel on random rows of every width up to a few words.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "zones/PixelRuns.h"

namespace {

using Orvo::Tessel::BorderRule;
using Orvo::Tessel::FindPixelRuns;
using Runs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

Runs RunsOf(const std::vector<std::uint8_t>& bgra, BorderRule rule) {
    Runs runs;
    FindPixelRuns(
        bgra.data(), static_cast<std::uint32_t>(bgra.size() / 4), rule,
        [&runs](std::uint32_t start, std::uint32_t end) { runs.emplace_back(start, end); });
    return runs;
}

// The runs by the rule's definition, pixel by pixel.
Runs RunsByDefinition(const std::vector<std::uint8_t>& bgra, BorderRule rule) {
    Runs runs;
    const std::size_t width = bgra.size() / 4;
    for (std::size_t x = 0; x < width; ++x) {
        if (rule.IsBorder(bgra.data() + 4 * x)) {
            continue;
        }
        if (!runs.empty() && runs.back().second == x) {
            ++runs.back().second;
        } else {
            runs.emplace_back(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(x + 1));
        }
    }
    return runs;
}

// A row drawn as text: '#' black, 'd' dark grey (20), 'a' black with an
// opaque alpha, '.' light.
std::vector<std::uint8_t> Row(const std::string& text) {
    std::vector<std::uint8_t> bgra;
    for (char c : text) {
        const std::uint8_t v = c == '#' || c == 'a' ? 0 : c == 'd' ? 20 : 200;
        bgra.insert(bgra.end(), {v, v, v, static_cast<std::uint8_t>(c == 'a' ? 255 : 0)});
    }
    return bgra;
}

TEST(PixelRuns, RunsAcrossTheWordsOfSixtyFourPixels) {
    struct Case {
        std::string row;
        BorderRule rule;
        Runs expected;
    };
    const std::string light64(64, '.');
    const std::string light63(63, '.');
    const Case cases[] = {
        {"", {}, {}},
        {".", {}, {{0, 1}}},
        {"#", {}, {}},
        {"a.a", {}, {{1, 2}}},
        // A dark grey is a zone pixel under the exact rule, a border under 30.
        {".d#.", {}, {{0, 2}, {3, 4}}},
        {".d#.", {30}, {{0, 1}, {3, 4}}},
        // Exactly one word, one word and a pixel, a run over the word's edge.
        {light64, {}, {{0, 64}}},
        {light64 + ".", {}, {{0, 65}}},
        {light63 + "#" + ".", {}, {{0, 63}, {64, 65}}},
        {light63 + "." + "#", {}, {{0, 64}}},
        {"#" + light63 + light64 + "#", {}, {{1, 128}}},
        {std::string(64, '#') + "." + std::string(64, '#'), {}, {{64, 65}}},
        {std::string(127, '#') + ".", {}, {{127, 128}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(RunsOf(Row(c.row), c.rule), c.expected);
    }
}

TEST(PixelRuns, MatchesTheRuleOnRandomRows) {
    std::mt19937 random(640);
    const std::uint8_t levels[] = {0, 1, 19, 20, 21, 255};
    for (int round = 0; round < 2000; ++round) {
        const std::size_t width = random() % 300;
        // Long runs and short ones: a pixel changes with probability 1/k.
        const unsigned k = 1 + random() % 40;
        std::vector<std::uint8_t> bgra(width * 4);
        std::uint8_t channel[4] = {0, 0, 0, 0};
        for (std::size_t x = 0; x < width; ++x) {
            if (random() % k == 0) {
                for (std::uint8_t& value : channel) {
                    value = levels[random() % 6];
                }
            }
            std::copy(channel, channel + 4, bgra.begin() + static_cast<std::ptrdiff_t>(4 * x));
        }
        for (BorderRule rule : {BorderRule{0}, BorderRule{20}, BorderRule{255}}) {
            ASSERT_EQ(RunsOf(bgra, rule), RunsByDefinition(bgra, rule))
                << "round " << round << ", width " << width << ", threshold "
                << int(rule.threshold);
        }
    }
}

}  // namespace
