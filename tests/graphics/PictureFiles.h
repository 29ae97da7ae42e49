// Picture files for the image loading tests (in a support/TemporaryFolder):
// the test picture written by the image library in any format, raw bytes.
#pragma once

#include <FreeImage.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "error/TextConversion.h"
#include "support/TemporaryFolder.h"

namespace HalvoraTest {

namespace fs = std::filesystem;

// The test picture: 32 x 32 pixels in four 16 x 16 quadrants as seen on
// screen: red top-left, green top-right, blue bottom-left, white bottom-right.
// With alpha, the quadrants are 255, 170, 85 and 0 opaque.
constexpr int PictureSize = 32;

struct Bgra {
    std::uint8_t blue, green, red, alpha;
};

inline Bgra ExpectedPixel(int x, int y, bool withAlpha) {
    const bool right = x >= PictureSize / 2;
    const bool bottom = y >= PictureSize / 2;
    const int quadrant = (bottom ? 2 : 0) + (right ? 1 : 0);
    static const Bgra colours[4] = {
        {0, 0, 255, 255}, {0, 255, 0, 170}, {255, 0, 0, 85}, {255, 255, 255, 0}};
    Bgra pixel = colours[quadrant];
    if (!withAlpha) {
        pixel.alpha = 255;
    }
    return pixel;
}

// Makes the test picture with the library at the given depth (8: palette of
// the four colours, 24, or 32 with alpha) and saves it.
inline void WritePicture(const fs::path& path, FREE_IMAGE_FORMAT format, unsigned depth) {
    FIBITMAP* bitmap = FreeImage_Allocate(PictureSize, PictureSize, depth);
    ASSERT_NE(bitmap, nullptr);
    if (depth == 8) {
        RGBQUAD* palette = FreeImage_GetPalette(bitmap);
        for (int i = 0; i < 4; ++i) {
            Bgra c = ExpectedPixel((i % 2) * PictureSize / 2, (i / 2) * PictureSize / 2, false);
            palette[i] = {c.blue, c.green, c.red, 0};
        }
    }
    for (int y = 0; y < PictureSize; ++y) {
        for (int x = 0; x < PictureSize; ++x) {
            // The library's rows run from the bottom of the picture.
            const unsigned row = static_cast<unsigned>(PictureSize - 1 - y);
            if (depth == 8) {
                BYTE index = static_cast<BYTE>((y >= PictureSize / 2 ? 2 : 0) +
                                               (x >= PictureSize / 2 ? 1 : 0));
                FreeImage_SetPixelIndex(bitmap, static_cast<unsigned>(x), row, &index);
            } else {
                Bgra c = ExpectedPixel(x, y, depth == 32);
                RGBQUAD value = {c.blue, c.green, c.red, c.alpha};
                FreeImage_SetPixelColor(bitmap, static_cast<unsigned>(x), row, &value);
            }
        }
    }
    const int flags = format == FIF_JPEG ? JPEG_QUALITYSUPERB : 0;
    const bool saved = FreeImage_Save(format, bitmap, path.c_str(), flags) != FALSE;
    FreeImage_Unload(bitmap);
    ASSERT_TRUE(saved) << path;
}

inline void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

inline std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::u16string Wide(const fs::path& path) {
    return Orvo::Error::FromUtf8(path.string());
}

}  // namespace HalvoraTest
