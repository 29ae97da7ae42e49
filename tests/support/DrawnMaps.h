// Small zone maps for the tests of every folder: drawn as text or at random,
// and the plain reference labelling of their non-black pixels to compare
// with (support/ReferenceLabeller.h).
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "graphics/Color.h"
#include "graphics/Image.h"
#include "support/ReferenceLabeller.h"

namespace HalvoraTest {

// A picture as its creator sees it: colours row-major, top row first.
struct Picture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<Orvo::Graphics::Color> colors;

    Orvo::Graphics::Color& At(std::int32_t x, std::int32_t y) {
        return colors[static_cast<std::size_t>(y) * width + x];
    }
    const Orvo::Graphics::Color& At(std::int32_t x, std::int32_t y) const {
        return colors[static_cast<std::size_t>(y) * width + x];
    }
    bool IsBlack(std::int32_t x, std::int32_t y) const {
        const auto& c = At(x, y);
        return c.red == 0 && c.green == 0 && c.blue == 0;
    }

    // The raster's byte order: blue, green, red, alpha.
    std::vector<std::uint8_t> Bits() const {
        std::vector<std::uint8_t> bits;
        bits.reserve(colors.size() * 4);
        for (const auto& c : colors) {
            bits.insert(bits.end(), {c.blue, c.green, c.red, c.alpha});
        }
        return bits;
    }

    std::unique_ptr<Orvo::Graphics::Image> MakeImage() const {
        std::vector<std::uint8_t> bits = Bits();
        return std::make_unique<Orvo::Graphics::Image>(u"Test Haritası", bits.data(), width,
                                                       height);
    }
};

inline constexpr Orvo::Graphics::Color Light{200, 180, 160, 255};
inline constexpr Orvo::Graphics::Color Black{0, 0, 0, 255};
// Dark, but not a border under the exact rule.
inline constexpr Orvo::Graphics::Color DarkGrey{20, 20, 20, 255};

// Rows of equal length; '#' is black (alpha 255), '+' DarkGrey, everything
// else Light.
inline Picture Draw(const std::vector<std::string>& rows) {
    Picture picture;
    picture.height = static_cast<std::int32_t>(rows.size());
    picture.width = rows.empty() ? 0 : static_cast<std::int32_t>(rows[0].size());
    for (const std::string& row : rows) {
        for (char c : row) {
            picture.colors.push_back(c == '#' ? Black : c == '+' ? DarkGrey : Light);
        }
    }
    return picture;
}

// The shapes of random test maps.
enum class RandomShape { Noise, DiagonalLines, Checkerboard, GappedWalls };

// A random picture of the given shape. Border pixels are black with alpha 0
// or 255; other pixels have random colours that are never black, alpha any.
inline Picture RandomPicture(std::mt19937& random, RandomShape shape, std::int32_t width,
                             std::int32_t height) {
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.colors.resize(static_cast<std::size_t>(width) * height);
    std::uniform_int_distribution<int> byte(0, 255);
    for (auto& c : picture.colors) {
        c = {static_cast<std::uint8_t>(byte(random)), static_cast<std::uint8_t>(byte(random)),
             static_cast<std::uint8_t>(byte(random) | 1), static_cast<std::uint8_t>(byte(random))};
    }
    auto wall = [&](std::int32_t x, std::int32_t y) {
        if (x >= 0 && y >= 0 && x < width && y < height) {
            picture.At(x, y) = {0, 0, 0, static_cast<std::uint8_t>(random() % 2 ? 255 : 0)};
        }
    };
    switch (shape) {
        case RandomShape::Noise: {
            std::uniform_int_distribution<int> percent(0, 99);
            const int density = 20 + static_cast<int>(random() % 45);
            for (std::int32_t y = 0; y < height; ++y) {
                for (std::int32_t x = 0; x < width; ++x) {
                    if (percent(random) < density) {
                        wall(x, y);
                    }
                }
            }
            break;
        }
        case RandomShape::DiagonalLines: {
            // One-pixel lines at 45 degrees both ways, some with a gap.
            const int lines = 1 + static_cast<int>(random() % 5);
            for (int line = 0; line < lines; ++line) {
                const std::int32_t start =
                    static_cast<std::int32_t>(random() % (width + height)) - height;
                const bool falling = random() % 2 != 0;
                const std::int32_t gap =
                    random() % 3 == 0 ? static_cast<std::int32_t>(random() % height) : -1;
                for (std::int32_t y = 0; y < height; ++y) {
                    if (y != gap) {
                        wall(falling ? start + y : start + height - 1 - y, y);
                    }
                }
            }
            break;
        }
        case RandomShape::Checkerboard: {
            const std::int32_t cell = 1 + static_cast<std::int32_t>(random() % 2);
            for (std::int32_t y = 0; y < height; ++y) {
                for (std::int32_t x = 0; x < width; ++x) {
                    if ((x / cell + y / cell) % 2 == 0) {
                        wall(x, y);
                    }
                }
            }
            break;
        }
        case RandomShape::GappedWalls: {
            // Straight walls with single-pixel gaps and single-pixel zones.
            for (std::int32_t y = 1; y < height; y += 2 + static_cast<std::int32_t>(random() % 3)) {
                for (std::int32_t x = 0; x < width; ++x) {
                    if (random() % 7 != 0) {
                        wall(x, y);
                    }
                }
            }
            for (std::int32_t x = 2; x < width; x += 2 + static_cast<std::int32_t>(random() % 4)) {
                for (std::int32_t y = 0; y < height; ++y) {
                    if (random() % 6 != 0) {
                        wall(x, y);
                    }
                }
            }
            break;
        }
    }
    return picture;
}

// The reference labelling of the picture's non-black pixels in the form the
// zone-fill tests compare with: -1 for black pixels, zones numbered from 0 in
// the row-major order of their first pixels. Answers the number of zones.
inline std::int32_t LabelZones(const Picture& picture, std::vector<std::int32_t>& labels) {
    const std::vector<std::uint8_t> bits = picture.Bits();
    std::uint32_t zones = 0;
    const std::vector<std::uint32_t> reference =
        LabelPixels(bits.data(), picture.width, picture.height, {}, zones);
    labels.assign(reference.begin(), reference.end());
    for (std::int32_t& label : labels) {
        --label;
    }
    return static_cast<std::int32_t>(zones);
}

}  // namespace HalvoraTest
