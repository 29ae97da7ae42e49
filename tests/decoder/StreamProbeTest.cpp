// What the decoder reads from a picture's bytes itself: the JPEG metadata it
// removes, the GIF frame size it reads, the icon directory it checks. Each
// must stay inside the bytes it is given, whatever they hold.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "decoder/StreamProbe.h"

namespace {

using Orvo::Decoder::StreamProbe;

std::vector<std::uint8_t> Bytes(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// A marker segment: 0xFF, the code, the big-endian length (counting itself)
// and the payload.
std::string Segment(unsigned char code, const std::string& payload) {
    std::string segment = "\xff";
    segment += static_cast<char>(code);
    segment += static_cast<char>((payload.size() + 2) >> 8);
    segment += static_cast<char>((payload.size() + 2) & 0xFF);
    return segment + payload;
}

const std::string Soi = "\xff\xd8";
// A scan whose entropy-coded data happens to hold the bytes of an APP1 marker.
const std::string Scan =
    Segment(0xDA, "scan-header") + std::string("\x12\xff\x00\xff\xe1\x34", 6) + "\xff\xd9";

TEST(StreamProbeTest, JpegLosesItsMetadataSegmentsAndKeepsEverythingElse) {
    const std::string jfif = Segment(0xE0, std::string("JFIF\0", 5));
    const std::string adobe = Segment(0xEE, "Adobe");
    const std::string tables = Segment(0xDB, "quantisation") + Segment(0xC0, "frame");
    const std::string input = Soi + jfif + Segment(0xE1, std::string("Exif\0\0", 6)) +
                              Segment(0xE2, "ICC_PROFILE") + adobe +
                              Segment(0xED, "Photoshop 3.0") + Segment(0xFE, "a comment") +
                              Segment(0xEF, "app15") + tables + Scan;
    const std::vector<std::uint8_t> in = Bytes(input);

    EXPECT_EQ(StreamProbe::StripJpegMetadata(in.data(), in.size()),
              Bytes(Soi + jfif + adobe + tables + Scan));
}

TEST(StreamProbeTest, JpegFillBytesAndStandaloneMarkersAreKeptInOrder) {
    const std::string input =
        Soi + std::string("\xff\xff\xff", 3) + Segment(0xE1, "x").substr(1) + "\xff\xd0" + Scan;
    const std::vector<std::uint8_t> in = Bytes(input);

    EXPECT_EQ(StreamProbe::StripJpegMetadata(in.data(), in.size()), Bytes(Soi + "\xff\xd0" + Scan));
}

TEST(StreamProbeTest, MalformedJpegKeepsItsRemainingBytes) {
    const std::vector<std::string> inputs = {
        Soi + "\xff\xe1\x40\x00" + "too short",   // a length beyond the end
        Soi + "\xff\xe1\x00\x01" + "length one",  // a length below its own size
        Soi + "\xff",                             // cut inside a marker
        Soi + "junk before any marker",
        "not a jpeg at all",
    };
    for (const std::string& input : inputs) {
        const std::vector<std::uint8_t> in = Bytes(input);
        EXPECT_EQ(StreamProbe::StripJpegMetadata(in.data(), in.size()), in) << input;
    }
}

std::string Little16(unsigned value) {
    return std::string{static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

// A GIF: screen 10 x 10 with a 4-colour table, a graphic control extension,
// then a frame of the given size.
std::string Gif(unsigned frameWidth, unsigned frameHeight) {
    return "GIF89a" + Little16(10) + Little16(10) + std::string("\x81\x00\x00", 3) +
           std::string(12, '\x7f') + std::string("\x21\xf9\x04\x01\x00\x00\x00\x00", 8) + "\x2c" +
           Little16(0) + Little16(0) + Little16(frameWidth) + Little16(frameHeight) +
           std::string("\x00\x02\x01\x44\x00\x3b", 6);
}

TEST(StreamProbeTest, GifFrameSizeComesFromTheFirstImageDescriptor) {
    const std::vector<std::uint8_t> gif = Bytes(Gif(60000, 321));
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    ASSERT_TRUE(StreamProbe::ReadGifFrameSize(gif.data(), gif.size(), width, height));
    EXPECT_EQ(width, 60000u);
    EXPECT_EQ(height, 321u);
}

TEST(StreamProbeTest, GifWithoutAWholeImageDescriptorHasNoSize) {
    const std::string whole = Gif(5, 5);
    const std::size_t descriptor = whole.find('\x2c', 13 + 12 + 8);
    const std::vector<std::string> inputs = {
        whole.substr(0, descriptor + 5),    // cut inside the descriptor
        whole.substr(0, 13 + 12 + 4),       // cut inside the extension
        whole.substr(0, 13 + 12) + "\x3b",  // the trailer before any frame
        whole.substr(0, 13 + 12) + "\x99",  // not a block
        "GIF88a" + whole.substr(6),         // not a GIF signature
        "GIF89a" + Little16(10),            // no whole screen descriptor
    };
    for (const std::string& input : inputs) {
        const std::vector<std::uint8_t> in = Bytes(input);
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        EXPECT_FALSE(StreamProbe::ReadGifFrameSize(in.data(), in.size(), width, height))
            << testing::PrintToString(in);
    }
}

std::string Little32(unsigned value) {
    return Little16(value & 0xFFFF) + Little16(value >> 16);
}

// An icon file: the directory with `count` announced entries (only the first
// written), the first image `size` bytes at `offset`, the file padded to
// `fileSize`.
std::string Icon(unsigned type, unsigned count, unsigned size, unsigned offset,
                 std::size_t fileSize) {
    std::string ico = Little16(0) + Little16(type) + Little16(count) +
                      std::string("\x10\x10\x00\x00\x01\x00\x20\x00", 8) + Little32(size) +
                      Little32(offset);
    ico.resize(fileSize, '\0');
    return ico;
}

TEST(StreamProbeTest, IconDirectoryMustFitTheFile) {
    struct Case {
        const char* what;
        std::string bytes;
        bool sound;
    };
    const std::vector<Case> cases = {
        {"one entry, image inside", Icon(1, 1, 100, 22, 122), true},
        {"huge entry count", Icon(1, 65535, 100, 22, 122), false},
        {"no entries", Icon(1, 0, 100, 22, 122), false},
        {"a cursor, not an icon", Icon(2, 1, 100, 22, 122), false},
        {"image past the end", Icon(1, 1, 101, 22, 122), false},
        {"image inside the directory", Icon(1, 1, 100, 10, 122), false},
        {"empty image", Icon(1, 1, 0, 22, 122), false},
        {"offset wrapping 32 bits", Icon(1, 1, 0x100, 0xFFFFFF80u, 122), false},
        {"cut header", Icon(1, 1, 100, 22, 122).substr(0, 5), false},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> in = Bytes(c.bytes);
        EXPECT_EQ(StreamProbe::IsIconDirectorySound(in.data(), in.size()), c.sound) << c.what;
    }
}

}  // namespace

namespace {

std::string Big32(std::uint32_t value) {
    std::string out;
    for (int i = 3; i >= 0; --i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    return out;
}

TEST(StreamProbeTest, Jpeg2000SizeComesFromTheCodeStreamOrTheFilesHeaderBox) {
    // A code stream whose grid is 5000 x 4000 with the image at (1000, 500).
    const std::string stream = std::string("\xff\x4f\xff\x51\x00\x29\x00\x00", 8) + Big32(5000) +
                               Big32(4000) + Big32(1000) + Big32(500);
    // A JP2 file: signature box, then "jp2h" holding "ihdr" (height, width).
    const std::string file = std::string("\x00\x00\x00\x0cjP  \r\n\x87\n", 12) + Big32(8 + 8 + 14) +
                             "jp2h" + Big32(22) + "ihdr" + Big32(300) + Big32(700) +
                             std::string("\x00\x03\x07\x07\x00\x00", 6);
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    ASSERT_TRUE(StreamProbe::ReadJpeg2000Size(reinterpret_cast<const std::uint8_t*>(stream.data()),
                                              stream.size(), width, height));
    EXPECT_EQ(width, 4000u);
    EXPECT_EQ(height, 3500u);
    ASSERT_TRUE(StreamProbe::ReadJpeg2000Size(reinterpret_cast<const std::uint8_t*>(file.data()),
                                              file.size(), width, height));
    EXPECT_EQ(width, 700u);
    EXPECT_EQ(height, 300u);
    // Offsets past the grid, or a cut stream, give no size.
    const std::string beyond = stream.substr(0, 16) + Big32(6000) + Big32(0);
    EXPECT_FALSE(StreamProbe::ReadJpeg2000Size(reinterpret_cast<const std::uint8_t*>(beyond.data()),
                                               beyond.size(), width, height));
    EXPECT_FALSE(StreamProbe::ReadJpeg2000Size(reinterpret_cast<const std::uint8_t*>(stream.data()),
                                               20, width, height));
}

}  // namespace
