// The decoder's own test of declared against present pixel data, on headers
// made here: each case is whole or short by a byte, in the layouts a reader
// of the format meets (top-down BMP rows, a TGA colour map, big-endian TIFF,
// 16-bit PNM samples, arithmetic-coded JPEG that cannot be bounded).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "decoder/DataCompleteness.h"

namespace {

using Orvo::Decoder::DataCompleteness;

void PutLittle(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

void PutBig(std::string& out, std::uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// A BMP of width x height at `bits`, rows padded to 4 bytes; height may be
// negative (rows from the top).
std::string Bmp(std::int32_t width, std::int32_t height, int bits) {
    const std::uint32_t rows = static_cast<std::uint32_t>(height < 0 ? -height : height);
    const std::uint32_t stride = (static_cast<std::uint32_t>(width) * bits + 31) / 32 * 4;
    std::string bmp = "BM";
    PutLittle(bmp, 54 + stride * rows, 4);
    PutLittle(bmp, 0, 4);
    PutLittle(bmp, 54, 4);
    PutLittle(bmp, 40, 4);
    PutLittle(bmp, static_cast<std::uint32_t>(width), 4);
    PutLittle(bmp, static_cast<std::uint32_t>(height), 4);
    PutLittle(bmp, 1, 2);
    PutLittle(bmp, static_cast<std::uint32_t>(bits), 2);
    bmp += std::string(24, '\0');
    return bmp + std::string(stride * rows, '\x11');
}

// A colour-mapped TGA (type 1): a map of 4 entries of 24 bits, 8-bit indices.
std::string MappedTga(int width, int height) {
    std::string tga;
    tga += '\x03';  // an identifier of 3 bytes
    tga += '\x01';
    tga += '\x01';
    PutLittle(tga, 0, 2);
    PutLittle(tga, 4, 2);
    tga += '\x18';
    PutLittle(tga, 0, 4);
    PutLittle(tga, static_cast<std::uint32_t>(width), 2);
    PutLittle(tga, static_cast<std::uint32_t>(height), 2);
    tga += '\x08';
    tga += '\x00';
    return tga + "abc" + std::string(12, '\x22') + std::string(width * height, '\x01');
}

// A big-endian TIFF with one strip of `bytes` bytes declared and present.
std::string BigEndianTiff(std::uint32_t declared, std::uint32_t present) {
    std::string tiff = "MM";
    PutBig(tiff, 42, 2);
    PutBig(tiff, 8, 4);
    PutBig(tiff, 2, 2);
    const std::uint32_t data = 8 + 2 + 2 * 12 + 4;
    PutBig(tiff, 273, 2);
    PutBig(tiff, 4, 2);
    PutBig(tiff, 1, 4);
    PutBig(tiff, data, 4);
    PutBig(tiff, 279, 2);
    PutBig(tiff, 4, 2);
    PutBig(tiff, 1, 4);
    PutBig(tiff, declared, 4);
    PutBig(tiff, 0, 4);
    return tiff + std::string(present, '\x33');
}

// A JPEG's markers up to its scan, then `scanBytes` bytes: a 256 x 256 frame
// (1024 blocks, so at least 128 bytes of Huffman-coded scan).
std::string Jpeg(std::uint8_t frameMarker, std::size_t scanBytes) {
    std::string jpeg("\xff\xd8", 2);
    jpeg += '\xff';
    jpeg += static_cast<char>(frameMarker);
    PutBig(jpeg, 11, 2);
    jpeg += '\x08';
    PutBig(jpeg, 256, 2);
    PutBig(jpeg, 256, 2);
    jpeg += std::string("\x01\x01\x11\x00", 4);
    jpeg += std::string("\xff\xda", 2);
    PutBig(jpeg, 8, 2);
    jpeg += std::string("\x01\x01\x00\x00\x3f\x00", 6);
    return jpeg + std::string(scanBytes, '\x55');
}

// A scan-line EXR of one half channel, width x 1, deflate one row a chunk,
// its one chunk `stored` bytes long, listed in the table of offsets or (not
// `listed`) left at 0 there.
std::string Exr(std::uint32_t width, std::uint32_t stored, bool listed = true) {
    std::string exr;
    PutLittle(exr, 20000630u, 4);
    PutLittle(exr, 2, 4);
    auto attribute = [&exr](const std::string& name, const std::string& type,
                            const std::string& value) {
        exr += name + '\0' + type + '\0';
        PutLittle(exr, static_cast<std::uint32_t>(value.size()), 4);
        exr += value;
    };
    std::string channels = std::string("Y") + '\0';
    for (std::uint32_t value : {1u, 0u, 1u, 1u}) {  // half, linear 0, sampling 1 x 1
        PutLittle(channels, value, 4);
    }
    attribute("channels", "chlist", channels + '\0');
    attribute("compression", "compression", std::string(1, '\2'));
    std::string box;
    for (std::uint32_t value : {0u, 0u, width - 1, 0u}) {
        PutLittle(box, value, 4);
    }
    attribute("dataWindow", "box2i", box);
    exr += '\0';
    const std::uint32_t chunkAt = static_cast<std::uint32_t>(exr.size()) + 8;
    PutLittle(exr, listed ? chunkAt : 0, 4);
    PutLittle(exr, 0, 4);
    PutLittle(exr, 0, 4);  // first row
    PutLittle(exr, stored, 4);
    return exr + std::string(stored, '\x01');
}

bool IsExrWhole(const std::uint8_t* data, std::size_t size) {
    return DataCompleteness::JudgeExr(data, size) == DataCompleteness::Coverage::Whole;
}

// A lossy WebP key frame of width x height whose first partition is
// `partition` bytes.
std::string LossyWebp(std::uint32_t width, std::uint32_t height, std::uint32_t partition) {
    std::string frame;
    PutLittle(frame, partition << 5 | 1u << 4, 3);
    frame += std::string("\x9d\x01\x2a", 3);
    PutLittle(frame, width, 2);
    PutLittle(frame, height, 2);
    frame += std::string(partition + 16, '\x55');
    std::string webp = "RIFF";
    PutLittle(webp, static_cast<std::uint32_t>(12 + frame.size()), 4);
    webp += "WEBPVP8 ";
    PutLittle(webp, static_cast<std::uint32_t>(frame.size()), 4);
    return webp + frame;
}

// An XBM of 16-bit words, 20 x 2 pixels (two words a row), with `values`.
std::string WordXbm(int values) {
    std::string xbm = "#define w_width 20\n#define w_height 2\nstatic short w_bits[] = {";
    for (int i = 0; i < values; ++i) {
        xbm += "0x1234, ";
    }
    return xbm + "};\n";
}

struct DataCase {
    const char* name;
    std::function<bool(const std::uint8_t*, std::size_t)> check;
    std::string bytes;
    bool whole;
};

void PrintTo(const DataCase& c, std::ostream* out) {
    *out << c.name;
}

class DataCompletenessTest : public testing::TestWithParam<DataCase> {};

TEST_P(DataCompletenessTest, TellsWholeDataFromShortData) {
    const DataCase& c = GetParam();
    EXPECT_EQ(c.check(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size()),
              c.whole);
}

std::string Short(std::string bytes) {
    bytes.pop_back();
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, DataCompletenessTest,
    testing::Values(
        DataCase{"BmpBottomUp", DataCompleteness::IsBmpWhole, Bmp(5, 3, 24), true},
        DataCase{"BmpTopDownShort", DataCompleteness::IsBmpWhole, Short(Short(Bmp(5, -3, 24))),
                 false},
        DataCase{"BmpOneBitWhole", DataCompleteness::IsBmpWhole, Bmp(9, 4, 1), true},
        // The last row's padding may be missing: its pixels are all there.
        DataCase{"BmpLastRowUnpadded", DataCompleteness::IsBmpWhole,
                 Bmp(5, 3, 24).substr(0, 54 + 16 * 2 + 15), true},
        DataCase{"TgaMappedWhole", DataCompleteness::IsTgaWhole, MappedTga(4, 3), true},
        DataCase{"TgaMappedShort", DataCompleteness::IsTgaWhole, Short(MappedTga(4, 3)), false},
        DataCase{"TiffBigEndianWhole", DataCompleteness::IsTiffWhole, BigEndianTiff(100, 100),
                 true},
        DataCase{"TiffBigEndianShort", DataCompleteness::IsTiffWhole, BigEndianTiff(100, 99),
                 false},
        DataCase{"TiffZeroCount", DataCompleteness::IsTiffWhole, BigEndianTiff(0, 10), false},
        // Without byte counts the strip must start inside the file.
        DataCase{"TiffNoCountsStripAfterTheEnd", DataCompleteness::IsTiffWhole,
                 [] {
                     std::string tiff = BigEndianTiff(100, 0);
                     tiff[8 + 2 + 12 + 1] = 0x01;  // the counts' tag becomes an unknown one
                     return tiff;
                 }(),
                 false},
        DataCase{"JpegHuffmanEnough", DataCompleteness::IsJpegPlausible, Jpeg(0xC0, 128), true},
        DataCase{"JpegHuffmanTooLittle", DataCompleteness::IsJpegPlausible, Jpeg(0xC0, 127), false},
        DataCase{"JpegArithmeticUnbounded", DataCompleteness::IsJpegPlausible, Jpeg(0xC9, 4), true},
        DataCase{"Pgm16Whole", DataCompleteness::IsPnmWhole,
                 "P5\n# comment\n3 2\n65535\n" + std::string(12, '\x01'), true},
        DataCase{"Pgm16Short", DataCompleteness::IsPnmWhole,
                 "P5\n3 2\n65535\n" + std::string(11, '\x01'), false},
        DataCase{"PbmWhole", DataCompleteness::IsPnmWhole, "P4\n9 2\n" + std::string(4, '\x01'),
                 true},
        DataCase{"WbmpShort", DataCompleteness::IsWbmpWhole,
                 std::string("\x00\x00\x09\x02", 4) + std::string(3, '\x01'), false},
        DataCase{"WbmpLargeWidthWhole", DataCompleteness::IsWbmpWhole,
                 std::string("\x00\x00\x81\x00\x01", 5) + std::string(16, '\x01'), true},
        // Deflate gives at most 1032 bytes from one: a row of 516 halves (1032
        // bytes) may be one byte, a row of 517 may not.
        DataCase{"ExrAtTheDeflateLimit", IsExrWhole, Exr(516, 1), true},
        DataCase{"ExrPastTheDeflateLimit", IsExrWhole, Exr(517, 1), false},
        DataCase{"ExrChunkNotListed", IsExrWhole, Exr(16, 32, false), false},
        DataCase{"ExrChunkCut", IsExrWhole, Short(Exr(16, 32)), false},
        // A bit a macroblock, less 64: 100 bytes cover 864 macroblocks.
        DataCase{"WebpLossyPartitionEnough", DataCompleteness::IsWebpWhole,
                 LossyWebp(16 * 864, 16, 100), true},
        DataCase{"WebpLossyPartitionTooShort", DataCompleteness::IsWebpWhole,
                 LossyWebp(16 * 864, 32, 100), false},
        DataCase{"WebpCut", DataCompleteness::IsWebpWhole, Short(LossyWebp(64, 64, 100)), false},
        DataCase{"XbmWordsWhole", DataCompleteness::IsXbmWhole, WordXbm(4), true},
        DataCase{"XbmWordsShort", DataCompleteness::IsXbmWhole, WordXbm(3), false},
        // A quote inside a comment is not a string.
        DataCase{"XpmCommentedQuote", DataCompleteness::IsXpmWhole,
                 "/* XPM */\nstatic char *x[] = {\n/* a \" quote */\n\"2 1 1 1\",\n"
                 "\"a c #000000\",\n\"aa\"};\n",
                 true}),
    [](const testing::TestParamInfo<DataCase>& testCase) { return testCase.param.name; });

}  // namespace
