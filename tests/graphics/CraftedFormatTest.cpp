// Crafted files, format by format: small files made here byte by byte, each
// whole or wrong in one way a real file can be (cut, a corrupt code, a missing
// strip, missing icon data, a few bytes declaring a huge picture), loaded
// through the decoder as the program loads them. A whole file loads; every
// other one is refused with the reason given, never counted from padding or
// from memory the library did not fill. With HALVORA_WRITE_CRAFTED set to a
// folder the files are also written there, one folder per extension, the
// refused ones named "refused-..." (the fuzz corpus in tests/data/fuzz is
// made so).
#include <FreeImage.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "error/TextConversion.h"
#include "graphics/Image.h"
#include "graphics/PictureFiles.h"
#include "support/RecordingPresenter.h"

namespace {

using HalvoraTest::RecordingPresenter;
using HalvoraTest::TemporaryFolder;
using HalvoraTest::Wide;
using HalvoraTest::WriteBytes;
using Orvo::Graphics::Image;
namespace fs = std::filesystem;

const std::u16string NotLoaded = u"Resim dosyası yüklenemedi!\n\n";
const std::u16string Incomplete =
    NotLoaded + u"Dosya eksik: başlığında bildirilen piksel verisinin tamamı dosyada yok.";
const std::u16string Damaged = NotLoaded + u"Dosya bozuk ya da eksik; resim verisi okunamadı.";
const std::u16string Unsupported = NotLoaded + u"Bu biçim desteklenmiyor";

void PutLittle(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

void PutBig(std::string& out, std::uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// The crafted pictures are stripes: every fourth row black, the rest white.
bool BlackRow(std::uint32_t y) {
    return y % 4 == 0;
}

// --- TIFF ------------------------------------------------------------------------

// A 24-bit TIFF of Width x Height in strips of 8 rows, made here entry by
// entry, in the classic or the large (8-byte offsets) form. `stored` may
// change a strip's bytes (cut it, empty it); the byte count follows them.
struct TiffShape {
    bool large = false;
    std::uint16_t compression = 1;  // 1 none, 8 deflate
    std::uint32_t width = 16;
    std::uint32_t height = 32;
    std::uint32_t rowsPerStrip = 8;
    std::uint32_t listedStrips = 0;  // 0: every strip listed
    std::function<std::string(std::uint32_t strip, std::string bytes)> stored;
    // When set, every strip holds these bytes (nothing is coded).
    std::optional<std::string> every;
    // The samples: bits each, how many a pixel, what 0 means, and the bytes
    // of a black and of a white pixel.
    std::uint16_t bits = 8;
    std::uint16_t samples = 3;
    std::uint16_t photometric = 2;
    std::string black = std::string(3, '\0');
    std::string white = std::string(3, '\xff');
};

std::string Deflated(const std::string& raw) {
    std::string out(raw.size() + raw.size() / 100 + 64, '\0');
    const DWORD size = FreeImage_ZLibCompress(
        reinterpret_cast<BYTE*>(out.data()), static_cast<DWORD>(out.size()),
        reinterpret_cast<BYTE*>(const_cast<char*>(raw.data())), static_cast<DWORD>(raw.size()));
    out.resize(size);
    return out;
}

std::string Tiff(const TiffShape& shape) {
    const TiffShape& t = shape;
    const std::uint32_t strips = (t.height + t.rowsPerStrip - 1) / t.rowsPerStrip;
    std::vector<std::string> data;
    for (std::uint32_t s = 0; s < strips; ++s) {
        if (shape.every) {
            data.push_back(*shape.every);
            continue;
        }
        std::string raw;
        for (std::uint32_t y = s * t.rowsPerStrip; y < std::min(t.height, (s + 1) * t.rowsPerStrip);
             ++y) {
            for (std::uint32_t x = 0; x < t.width; ++x) {
                raw += BlackRow(y) ? t.black : t.white;
            }
        }
        std::string bytes = t.compression == 8 ? Deflated(raw) : raw;
        data.push_back(t.stored ? t.stored(s, bytes) : bytes);
    }
    const std::uint32_t listed = t.listedStrips != 0 ? t.listedStrips : strips;
    struct Entry {
        std::uint16_t tag, type;
        std::vector<std::uint64_t> values;
    };
    const std::uint16_t longType = t.large ? 16 : 4;
    std::vector<Entry> entries = {{256, 4, {t.width}},
                                  {257, 4, {t.height}},
                                  {258, 3, std::vector<std::uint64_t>(t.samples, t.bits)},
                                  {259, 3, {t.compression}},
                                  {262, 3, {t.photometric}},
                                  {273, longType, {}},
                                  {277, 3, {t.samples}},
                                  {278, 4, {t.rowsPerStrip}},
                                  {279, longType, {}},
                                  {284, 3, {1}}};
    const int offsetBytes = t.large ? 8 : 4;
    const std::uint64_t header = t.large ? 16 : 8;
    const std::uint64_t entryBytes = t.large ? 20 : 12;
    const std::uint64_t directoryBytes =
        (t.large ? 8 : 2) + entries.size() * entryBytes + offsetBytes;
    auto width = [](std::uint16_t type) { return type == 3 ? 2 : type == 4 ? 4 : 8; };
    auto count = [&](const Entry& e) {
        return e.tag == 273 || e.tag == 279 ? std::uint64_t{listed} : e.values.size();
    };
    std::uint64_t external = 0;
    for (const Entry& e : entries) {
        const std::uint64_t bytes = count(e) * width(e.type);
        external += bytes > static_cast<std::uint64_t>(offsetBytes) ? bytes : 0;
    }
    std::uint64_t at = header + directoryBytes + external;
    for (std::uint32_t s = 0; s < listed; ++s) {
        entries[5].values.push_back(at);
        entries[8].values.push_back(data[s].size());
        at += data[s].size();
    }
    std::string tiff = "II";
    if (t.large) {
        PutLittle(tiff, 43, 2);
        PutLittle(tiff, 8, 2);
        PutLittle(tiff, 0, 2);
        PutLittle(tiff, header, 8);
        PutLittle(tiff, entries.size(), 8);
    } else {
        PutLittle(tiff, 42, 2);
        PutLittle(tiff, header, 4);
        PutLittle(tiff, entries.size(), 2);
    }
    std::string outside;
    const std::uint64_t outsideAt = header + directoryBytes;
    for (const Entry& e : entries) {
        PutLittle(tiff, e.tag, 2);
        PutLittle(tiff, e.type, 2);
        PutLittle(tiff, count(e), t.large ? 8 : 4);
        std::string values;
        for (std::uint64_t v : e.values) {
            PutLittle(values, v, width(e.type));
        }
        if (values.size() > static_cast<std::size_t>(offsetBytes)) {
            PutLittle(tiff, outsideAt + outside.size(), offsetBytes);
            outside += values;
        } else {
            values.resize(offsetBytes, '\0');
            tiff += values;
        }
    }
    PutLittle(tiff, 0, offsetBytes);
    tiff += outside;
    for (const std::string& strip : data) {
        tiff += strip;
    }
    return tiff;
}

std::string TiffWith(const std::function<void(TiffShape&)>& change) {
    TiffShape shape;
    change(shape);
    return Tiff(shape);
}

std::string CutHalf(std::uint32_t, std::string bytes) {
    return bytes.substr(0, bytes.size() / 2);
}

// --- GIF -------------------------------------------------------------------------

// A 4-colour GIF of width x height whose LZW stream codes every pixel by
// itself (the table grows, unused, and is cleared before it fills).
// `badCodeAt`: the pixel whose code is replaced by one the table lacks;
// `keepCodes`: the stream ends (end code, closed sub-blocks) after so many.
std::string Gif(std::uint32_t width, std::uint32_t height, std::int64_t badCodeAt = -1,
                std::int64_t keepCodes = -1) {
    std::string gif = "GIF89a";
    PutLittle(gif, width, 2);
    PutLittle(gif, height, 2);
    gif += std::string("\x81\x00\x00", 3);
    gif += std::string("\x00\x00\x00\xff\xff\xff\x80\x80\x80\xff\x00\x00", 12);
    gif += std::string("\x2c\x00\x00\x00\x00", 5);
    PutLittle(gif, width, 2);
    PutLittle(gif, height, 2);
    gif += '\0';
    constexpr unsigned Minimum = 2;
    constexpr unsigned Clear = 1u << Minimum;
    gif += static_cast<char>(Minimum);
    std::string stream;
    std::uint32_t buffer = 0;
    unsigned buffered = 0;
    unsigned codeWidth = Minimum + 1;
    unsigned next = Clear + 2;
    auto put = [&](unsigned code) {
        buffer |= code << buffered;
        buffered += codeWidth;
        while (buffered >= 8) {
            stream += static_cast<char>(buffer & 0xFF);
            buffer >>= 8;
            buffered -= 8;
        }
    };
    put(Clear);
    bool first = true;
    const std::uint64_t pixels = std::uint64_t{width} * height;
    for (std::uint64_t i = 0; i < pixels; ++i) {
        if (keepCodes >= 0 && static_cast<std::int64_t>(i) >= keepCodes) {
            break;
        }
        const unsigned y = static_cast<unsigned>(i / width);
        unsigned code = BlackRow(y) ? 0 : 1;
        if (static_cast<std::int64_t>(i) == badCodeAt) {
            code = next + 1;
        }
        put(code);
        if (!first) {
            ++next;
            if (next == (1u << codeWidth) && codeWidth < 12) {
                ++codeWidth;
            }
        }
        first = false;
        if (next >= 4000) {
            put(Clear);
            codeWidth = Minimum + 1;
            next = Clear + 2;
            first = true;
        }
    }
    put(Clear + 1);
    if (buffered > 0) {
        stream += static_cast<char>(buffer & 0xFF);
    }
    for (std::size_t at = 0; at < stream.size(); at += 255) {
        const std::string block = stream.substr(at, 255);
        gif += static_cast<char>(block.size());
        gif += block;
    }
    return gif + std::string("\x00\x3b", 2);
}

// --- JPEG ------------------------------------------------------------------------

// The stripes written by the image library as a JPEG with the given flags.
std::string LibraryJpeg(int flags) {
    FIBITMAP* bitmap = FreeImage_Allocate(64, 64, 24);
    for (unsigned y = 0; y < 64; ++y) {
        BYTE* row = FreeImage_GetScanLine(bitmap, static_cast<int>(63 - y));
        std::memset(row, BlackRow(y / 4) ? 0 : 255, 64 * 3);
    }
    FIMEMORY* memory = FreeImage_OpenMemory();
    const bool saved = FreeImage_SaveToMemory(FIF_JPEG, bitmap, memory, flags) != FALSE;
    BYTE* data = nullptr;
    DWORD size = 0;
    std::string jpeg;
    if (saved && FreeImage_AcquireMemory(memory, &data, &size)) {
        jpeg.assign(reinterpret_cast<const char*>(data), size);
    }
    FreeImage_CloseMemory(memory);
    FreeImage_Unload(bitmap);
    return jpeg;
}

// The stripes written by the image library in `format` with the given flags;
// `floats`: as a float RGB picture (EXR).
std::string LibraryFile(FREE_IMAGE_FORMAT format, int flags, bool floats = false) {
    FIBITMAP* bitmap = FreeImage_Allocate(64, 64, 24);
    for (unsigned y = 0; y < 64; ++y) {
        BYTE* row = FreeImage_GetScanLine(bitmap, static_cast<int>(63 - y));
        std::memset(row, BlackRow(y / 4) ? 0 : 255, 64 * 3);
    }
    if (floats) {
        FIBITMAP* converted = FreeImage_ConvertToRGBF(bitmap);
        FreeImage_Unload(bitmap);
        bitmap = converted;
    }
    FIMEMORY* memory = FreeImage_OpenMemory();
    const bool saved =
        bitmap != nullptr && FreeImage_SaveToMemory(format, bitmap, memory, flags) != FALSE;
    BYTE* data = nullptr;
    DWORD size = 0;
    std::string bytes;
    if (saved && FreeImage_AcquireMemory(memory, &data, &size)) {
        bytes.assign(reinterpret_cast<const char*>(data), size);
    }
    FreeImage_CloseMemory(memory);
    FreeImage_Unload(bitmap);
    return bytes;
}

// A progressive JPEG cut just before its last scan, with its end marker.
std::string ProgressiveCutBetweenScans() {
    std::string jpeg = LibraryJpeg(JPEG_PROGRESSIVE);
    const std::size_t last = jpeg.rfind("\xff\xda");
    if (last == std::string::npos) {
        return {};
    }
    return jpeg.substr(0, last) + "\xff\xd9";
}

// --- PCX, Sun raster, SGI, PFM, DDS ----------------------------------------------

// A version 5 PCX of 16 x 16 at 8 bits in one plane, each row one run, with
// its palette (black, white); `rows` of the rows present.
std::string Pcx(std::uint32_t rows) {
    std::string pcx(128, '\0');
    pcx[0] = 0x0A;
    pcx[1] = 5;
    pcx[2] = 1;
    pcx[3] = 8;
    pcx[8] = 15;
    pcx[10] = 15;
    pcx[65] = 1;
    pcx[66] = 16;
    for (std::uint32_t y = 0; y < rows; ++y) {
        pcx += static_cast<char>(0xC0 | 16);
        pcx += BlackRow(y) ? '\0' : '\1';
    }
    pcx += '\x0c';
    std::string palette(768, '\0');
    palette[3] = palette[4] = palette[5] = '\xff';
    return pcx + palette;
}

// A 16 x 16 Sun raster of 24 bits, raw (type 1) or run-length (type 2), with
// `rows` of its rows present.
std::string Ras(std::uint32_t type, std::uint32_t rows) {
    std::string ras;
    PutBig(ras, 0x59A66A95u, 4);
    PutBig(ras, 16, 4);
    PutBig(ras, 16, 4);
    PutBig(ras, 24, 4);
    std::string body;
    for (std::uint32_t y = 0; y < rows; ++y) {
        const char value = BlackRow(y) ? '\0' : '\xff';
        if (type == 1) {
            body += std::string(48, value);
        } else {
            body += std::string("\x80\x2f", 2);
            body += value;
        }
    }
    PutBig(ras, body.size(), 4);
    PutBig(ras, type, 4);
    PutBig(ras, 0, 4);
    PutBig(ras, 0, 4);
    return ras + body;
}

// A 16 x 16 grey SGI, verbatim, with `rows` of its rows present.
std::string Sgi(std::uint32_t rows) {
    std::string sgi;
    PutBig(sgi, 474, 2);
    sgi += '\0';
    sgi += '\1';
    PutBig(sgi, 2, 2);
    PutBig(sgi, 16, 2);
    PutBig(sgi, 16, 2);
    PutBig(sgi, 1, 2);
    PutBig(sgi, 0, 4);
    PutBig(sgi, 255, 4);
    sgi.resize(512, '\0');
    for (std::uint32_t y = 0; y < rows; ++y) {
        sgi += std::string(16, BlackRow(15 - y) ? '\0' : '\xff');
    }
    return sgi;
}

// A 16 x 16 grey PFM, with `rows` of its rows present.
std::string Pfm(std::uint32_t rows) {
    std::string pfm = "Pf\n16 16\n-1.0\n";
    for (std::uint32_t y = 0; y < rows; ++y) {
        for (int x = 0; x < 16; ++x) {
            const float value = BlackRow(15 - y) ? 0.0f : 1.0f;
            pfm.append(reinterpret_cast<const char*>(&value), sizeof value);
        }
    }
    return pfm;
}

// A DDS header of 16 x 16 uncompressed 32-bit pixels, and the pixels.
std::string Dds() {
    std::string dds = "DDS ";
    PutLittle(dds, 124, 4);
    PutLittle(dds, 0x100F, 4);
    PutLittle(dds, 16, 4);
    PutLittle(dds, 16, 4);
    PutLittle(dds, 64, 4);
    dds.resize(4 + 72, '\0');
    PutLittle(dds, 32, 4);
    PutLittle(dds, 0x41, 4);
    PutLittle(dds, 0, 4);
    PutLittle(dds, 32, 4);
    PutLittle(dds, 0x00FF0000, 4);
    PutLittle(dds, 0x0000FF00, 4);
    PutLittle(dds, 0x000000FF, 4);
    PutLittle(dds, 0xFF000000, 4);
    PutLittle(dds, 0x1000, 4);
    dds.resize(128, '\0');
    return dds + std::string(16 * 16 * 4, '\x7f');
}

// --- PNG -------------------------------------------------------------------------

std::string PngChunk(const std::string& type, const std::string& data) {
    std::string chunk;
    PutBig(chunk, data.size(), 4);
    chunk += type + data;
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : type + data) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    PutBig(chunk, ~crc, 4);
    return chunk;
}

// A PNG declaring 60000 x 60000 true-colour pixels over a few bytes of data.
std::string HugePng() {
    std::string header;
    PutBig(header, 60000, 4);
    PutBig(header, 60000, 4);
    header += std::string("\x08\x02\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) +
           PngChunk("IDAT", std::string("\x78\x9c\x63\x00\x00\x00\x01\x00\x01", 9)) +
           PngChunk("IEND", "");
}

// --- WebP ------------------------------------------------------------------------

// A simple WebP (one image chunk) whose RIFF and chunk sizes are set again to
// the bytes kept: a file cut and closed, whose container is sound.
std::string WebpCutAndClosed(std::string webp, std::size_t kept) {
    webp.resize(kept);
    std::string size;
    PutLittle(size, kept - 8, 4);
    PutLittle(size, kept - 20, 4);
    webp.replace(4, 4, size.substr(0, 4));
    webp.replace(16, 4, size.substr(4));
    return webp;
}

// A lossy key frame declaring 16000 x 16000 pixels whose first partition (the
// macroblocks' modes) is 100 bytes: far less than a bit a macroblock.
std::string WebpLossyBomb() {
    std::string frame;
    const std::uint32_t tag = 100u << 5 | 1u << 4;  // key frame, shown, partition of 100
    PutLittle(frame, tag, 3);
    frame += std::string("\x9d\x01\x2a", 3);
    PutLittle(frame, 16000, 2);
    PutLittle(frame, 16000, 2);
    frame += std::string(200, '\0');
    std::string webp = "RIFF";
    PutLittle(webp, 4 + 8 + frame.size(), 4);
    webp += "WEBPVP8 ";
    PutLittle(webp, frame.size(), 4);
    return webp + frame;
}

// --- EXR -------------------------------------------------------------------------

// The offset of the table of chunk offsets in a scan-line EXR: past the
// attributes, which end with an empty name.
std::size_t ExrTableAt(const std::string& exr) {
    std::size_t at = 8;
    while (at < exr.size() && exr[at] != '\0') {
        at = exr.find('\0', at) + 1;  // name
        at = exr.find('\0', at) + 1;  // type
        std::uint32_t length = 0;
        std::memcpy(&length, exr.data() + at, 4);  // little-endian machine
        at += 4 + length;
    }
    return at + 1;
}

// The library's EXR with its `chunk`-th offset replaced by 0 (a chunk the
// writer never wrote).
std::string ExrChunkMissing(std::size_t chunk) {
    std::string exr = LibraryFile(FIF_EXR, EXR_NONE, true);
    const std::size_t at = ExrTableAt(exr) + 8 * chunk;
    exr.replace(at, 8, std::string(8, '\0'));
    return exr;
}

// The library's EXR with flags in its version field (tiled: 0x200).
std::string ExrWithFlags(std::uint32_t flags) {
    std::string exr = LibraryFile(FIF_EXR, EXR_NONE, true);
    exr[5] = static_cast<char>(exr[5] | (flags >> 8));
    return exr;
}

// A header of a scan-line EXR of one half channel of 200000 x 200000 pixels,
// deflate in 16-row chunks, and a few bytes: its table of offsets alone
// would take 100 KB.
std::string ExrBomb() {
    std::string exr;
    PutLittle(exr, 20000630u, 4);
    PutLittle(exr, 2, 4);
    auto attribute = [&exr](const std::string& name, const std::string& type,
                            const std::string& value) {
        exr += name + '\0' + type + '\0';
        PutLittle(exr, value.size(), 4);
        exr += value;
    };
    std::string channels = std::string("Y") + '\0';
    PutLittle(channels, 1, 4);
    PutLittle(channels, 0, 4);
    PutLittle(channels, 1, 4);
    PutLittle(channels, 1, 4);
    channels += '\0';
    attribute("channels", "chlist", channels);
    attribute("compression", "compression", std::string(1, '\3'));
    std::string box;
    for (std::uint32_t value : {0u, 0u, 199999u, 199999u}) {
        PutLittle(box, value, 4);
    }
    attribute("dataWindow", "box2i", box);
    attribute("displayWindow", "box2i", box);
    attribute("lineOrder", "lineOrder", std::string(1, '\0'));
    std::string aspect;
    PutLittle(aspect, 0x3F800000u, 4);
    attribute("pixelAspectRatio", "float", aspect);
    attribute("screenWindowCenter", "v2f", std::string(8, '\0'));
    attribute("screenWindowWidth", "float", aspect);
    exr += '\0';
    return exr + std::string(64, '\0');
}

// --- XPM, XBM --------------------------------------------------------------------

// An XPM of width x height in two colours with `rows` of its pixel rows.
std::string Xpm(std::uint32_t width, std::uint32_t height, std::uint32_t rows) {
    std::string xpm = "/* XPM */\nstatic char *stripes[] = {\n\"" + std::to_string(width) + " " +
                      std::to_string(height) + " 2 1\",\n\"a c #000000\",\n\"b c #FFFFFF\",\n";
    for (std::uint32_t y = 0; y < rows; ++y) {
        xpm += "\"" + std::string(width, BlackRow(y) ? 'a' : 'b') + "\",\n";
    }
    return xpm + "};\n";
}

// An XBM of width x height (a set bit is black) with `values` of its bytes,
// closed by its brace when `closed`.
std::string Xbm(std::uint32_t width, std::uint32_t height, std::uint32_t values,
                bool closed = true) {
    std::string xbm = "#define s_width " + std::to_string(width) + "\n#define s_height " +
                      std::to_string(height) + "\nstatic unsigned char s_bits[] = {\n";
    const std::uint32_t perRow = (width + 7) / 8;
    for (std::uint32_t i = 0; i < values; ++i) {
        xbm += BlackRow(i / perRow) ? "0xff, " : "0x00, ";
    }
    return closed ? xbm + "};\n" : xbm;
}

// --- ICO -------------------------------------------------------------------------

// An icon of one 24-bit entry of width x height whose image holds `present`
// bytes after its 40-byte header (a whole one needs the colour rows and the
// mask rows).
std::string Icon(std::uint32_t width, std::uint32_t height, std::uint32_t present) {
    std::string ico;
    PutLittle(ico, 0, 2);
    PutLittle(ico, 1, 2);
    PutLittle(ico, 1, 2);
    ico += static_cast<char>(width & 0xFF);
    ico += static_cast<char>(height & 0xFF);
    ico += std::string("\x00\x00\x01\x00\x18\x00", 6);
    PutLittle(ico, 40 + present, 4);
    PutLittle(ico, 22, 4);
    PutLittle(ico, 40, 4);
    PutLittle(ico, width, 4);
    PutLittle(ico, 2 * height, 4);
    PutLittle(ico, 1, 2);
    PutLittle(ico, 24, 2);
    ico += std::string(24, '\0');
    // Rows of black and white stripes, then an opaque mask.
    std::string body;
    const std::uint32_t stride = (width * 24 + 31) / 32 * 4;
    for (std::uint32_t y = 0; y < height && body.size() < present; ++y) {
        body += std::string(stride, (y / 4) % 2 == 0 ? '\0' : '\xff');
    }
    body.resize(present, '\0');  // the mask: opaque
    return ico + body;
}

std::uint32_t WholeIconBytes(std::uint32_t width, std::uint32_t height) {
    return (width * 24 + 31) / 32 * 4 * height + (width + 31) / 32 * 4 * height;
}

// --- The table ---------------------------------------------------------------------

struct CraftedCase {
    const char* name;
    const char* fileName;
    std::function<std::string()> bytes;
    // Empty: the file loads whole. Otherwise the one refusal expected.
    std::u16string refusal;
};

void PrintTo(const CraftedCase& c, std::ostream* out) {
    *out << c.name;
}

class CraftedFormatTest : public testing::TestWithParam<CraftedCase> {
protected:
    TemporaryFolder folder;
};

TEST_P(CraftedFormatTest, LoadsWholeOrIsRefusedWithItsReason) {
    const CraftedCase& c = GetParam();
    const std::string bytes = c.bytes();
    ASSERT_FALSE(bytes.empty());
    const fs::path file = folder.path / c.fileName;
    WriteBytes(file, bytes);
    if (const char* corpus = std::getenv("HALVORA_WRITE_CRAFTED"); corpus != nullptr) {
        const fs::path kept = fs::path(corpus) / file.extension().string().substr(1);
        fs::create_directories(kept);
        const std::string prefix = c.refusal.empty() ? "crafted-" : "refused-crafted-";
        WriteBytes(kept / (prefix + c.name + file.extension().string()), bytes);
    }

    // Each refusal comes at once, whatever the file declares.
    const auto started = std::chrono::steady_clock::now();
    RecordingPresenter presenter;
    const Image image(Wide(file), u"Harita Dosyası");
    const auto took = std::chrono::steady_clock::now() - started;

    if (c.refusal.empty()) {
        EXPECT_TRUE(presenter.boxes.empty())
            << Orvo::Error::ToUtf8(presenter.boxes.empty() ? u"" : presenter.boxes[0].text);
        EXPECT_GT(image.GetWidth(), 0);
        EXPECT_NE(image.GetBits(), nullptr);
        return;
    }
    ASSERT_EQ(presenter.boxes.size(), 1u);
    EXPECT_EQ(Orvo::Error::ToUtf8(presenter.boxes[0].text), Orvo::Error::ToUtf8(c.refusal));
    EXPECT_EQ(image.GetBits(), nullptr);
    EXPECT_LT(std::chrono::duration_cast<std::chrono::seconds>(took).count(), 5) << c.name;
}

// The refusal of the same file, loaded five times, is the same each time: no
// decoding from memory the library did not fill.
TEST(CraftedIconTest, AnIconWithoutItsImageDataIsRefusedEveryTime) {
    TemporaryFolder folder;
    const fs::path file = folder.path / "short.ico";
    const std::string bytes = Icon(32, 32, 72);
    ASSERT_EQ(bytes.size(), 134u);
    WriteBytes(file, bytes);
    for (int run = 0; run < 5; ++run) {
        RecordingPresenter presenter;
        const Image image(Wide(file), u"Harita Dosyası");
        ASSERT_EQ(presenter.boxes.size(), 1u);
        EXPECT_EQ(Orvo::Error::ToUtf8(presenter.boxes[0].text), Orvo::Error::ToUtf8(Incomplete));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, CraftedFormatTest,
    testing::Values(
        CraftedCase{"IcoWhole", "a.ico", [] { return Icon(32, 32, WholeIconBytes(32, 32)); }, {}},
        CraftedCase{"IcoWithoutImageData", "a.ico", [] { return Icon(32, 32, 72); }, Incomplete},
        CraftedCase{"IcoWithoutMask", "a.ico",
                    [] { return Icon(32, 32, WholeIconBytes(32, 32) - 128); }, Incomplete},
        CraftedCase{"IcoHugeWithoutData", "a.ico", [] { return Icon(30000, 30000, 72); },
                    Incomplete},
        CraftedCase{"TiffWhole", "a.tif", [] { return Tiff({}); }, {}},
        CraftedCase{"TiffDeflateWhole",
                    "a.tif",
                    [] { return TiffWith([](TiffShape& shape) { shape.compression = 8; }); },
                    {}},
        CraftedCase{"TiffDeflateShortStrip", "a.tif",
                    [] {
                        return TiffWith([](TiffShape& shape) {
                            shape.compression = 8;
                            shape.stored = [](std::uint32_t s, std::string b) {
                                return s == 2 ? CutHalf(s, b) : b;
                            };
                        });
                    },
                    Incomplete},
        CraftedCase{"TiffUncompressedShortStrip", "a.tif",
                    [] {
                        return TiffWith([](TiffShape& shape) {
                            shape.stored = [](std::uint32_t s, std::string b) {
                                return s == 3 ? b.substr(1) : b;
                            };
                        });
                    },
                    Incomplete},
        CraftedCase{"TiffFewerOffsetsThanStrips", "a.tif",
                    [] { return TiffWith([](TiffShape& shape) { shape.listedStrips = 3; }); },
                    Incomplete},
        CraftedCase{"TiffOneByteStripsAt100Megapixels", "a.tif",
                    [] {
                        return TiffWith([](TiffShape& shape) {
                            shape.compression = 8;
                            shape.width = 10000;
                            shape.height = 10000;
                            shape.rowsPerStrip = 1000;
                            shape.every = std::string("x");
                        });
                    },
                    Incomplete},
        CraftedCase{"BigTiffWhole",
                    "a.tif",
                    [] { return TiffWith([](TiffShape& shape) { shape.large = true; }); },
                    {}},
        CraftedCase{"BigTiffEmptyStrip", "a.tif",
                    [] {
                        return TiffWith([](TiffShape& shape) {
                            shape.large = true;
                            shape.stored = [](std::uint32_t s, std::string b) {
                                return s == 1 ? std::string() : b;
                            };
                        });
                    },
                    Incomplete},
        CraftedCase{"GifWhole", "a.gif", [] { return Gif(64, 64); }, {}},
        CraftedCase{"GifCutButClosed", "a.gif", [] { return Gif(64, 64, -1, 64 * 40); },
                    Incomplete},
        CraftedCase{"GifOneBadCode", "a.gif", [] { return Gif(64, 64, 64 * 20); }, Damaged},
        CraftedCase{"GifHugeInAFewBytes", "a.gif", [] { return Gif(65535, 65535, -1, 10); },
                    Incomplete},
        CraftedCase{
            "JpegProgressiveWhole", "a.jpg", [] { return LibraryJpeg(JPEG_PROGRESSIVE); }, {}},
        CraftedCase{"JpegProgressiveCutBetweenScans", "a.jpg", ProgressiveCutBetweenScans,
                    Incomplete},
        CraftedCase{"PcxWhole", "a.pcx", [] { return Pcx(16); }, {}},
        CraftedCase{"PcxCut", "a.pcx", [] { return Pcx(12); }, Incomplete},
        CraftedCase{"RasWhole", "a.ras", [] { return Ras(1, 16); }, {}},
        CraftedCase{"RasCut", "a.ras", [] { return Ras(1, 15); }, Incomplete},
        CraftedCase{"RasRunLengthWhole", "a.ras", [] { return Ras(2, 16); }, {}},
        CraftedCase{"RasRunLengthCut", "a.ras", [] { return Ras(2, 10); }, Incomplete},
        CraftedCase{"SgiWhole", "a.sgi", [] { return Sgi(16); }, {}},
        CraftedCase{"SgiCut", "a.sgi", [] { return Sgi(15); }, Incomplete},
        CraftedCase{"PfmWhole", "a.pfm", [] { return Pfm(16); }, {}},
        CraftedCase{"PfmCut", "a.pfm", [] { return Pfm(15); }, Incomplete},
        CraftedCase{"DdsRefused", "a.dds", Dds, Unsupported},
        CraftedCase{"HdrHugeInAFewBytes", "a.hdr",
                    [] {
                        return std::string(
                            "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n"
                            "-Y 60000 +X 60000\n\x02\x02\xea\x60\xff\x00");
                    },
                    Incomplete},
        CraftedCase{"PngHugeInAFewBytes", "a.png", HugePng, Incomplete},
        CraftedCase{"WebpLossyWhole", "a.webp", [] { return LibraryFile(FIF_WEBP, 90); }, {}},
        CraftedCase{
            "WebpLosslessWhole", "a.webp", [] { return LibraryFile(FIF_WEBP, WEBP_LOSSLESS); }, {}},
        CraftedCase{"WebpLossyCut", "a.webp",
                    [] {
                        const std::string webp = LibraryFile(FIF_WEBP, 90);
                        return webp.substr(0, webp.size() - 10);
                    },
                    Incomplete},
        CraftedCase{"WebpLosslessCut", "a.webp",
                    [] {
                        const std::string webp = LibraryFile(FIF_WEBP, WEBP_LOSSLESS);
                        return webp.substr(0, webp.size() / 2);
                    },
                    Incomplete},
        CraftedCase{"WebpLosslessCutAndClosed", "a.webp",
                    [] {
                        const std::string webp = LibraryFile(FIF_WEBP, WEBP_LOSSLESS);
                        return WebpCutAndClosed(webp, webp.size() / 2 & ~std::size_t{1});
                    },
                    Damaged},
        CraftedCase{"WebpLossyHugeInAFewBytes", "a.webp", WebpLossyBomb, Incomplete},
        CraftedCase{"ExrWhole", "a.exr", [] { return LibraryFile(FIF_EXR, EXR_NONE, true); }, {}},
        CraftedCase{
            "ExrDeflateWhole", "a.exr", [] { return LibraryFile(FIF_EXR, EXR_ZIP, true); }, {}},
        CraftedCase{"ExrPizWhole", "a.exr", [] { return LibraryFile(FIF_EXR, EXR_PIZ, true); }, {}},
        CraftedCase{"ExrChunkMissing", "a.exr", [] { return ExrChunkMissing(5); }, Incomplete},
        CraftedCase{"ExrCut", "a.exr",
                    [] {
                        const std::string exr = LibraryFile(FIF_EXR, EXR_NONE, true);
                        return exr.substr(0, exr.size() - 100);
                    },
                    Incomplete},
        CraftedCase{"ExrTiledRefused", "a.exr", [] { return ExrWithFlags(0x200); }, Unsupported},
        CraftedCase{"ExrHugeInAFewBytes", "a.exr", ExrBomb, Incomplete},
        CraftedCase{"XpmWhole", "a.xpm", [] { return Xpm(16, 16, 16); }, {}},
        CraftedCase{"XpmLibraryWhole", "a.xpm", [] { return LibraryFile(FIF_XPM, 0); }, {}},
        CraftedCase{"XpmCut", "a.xpm", [] { return Xpm(16, 16, 12); }, Incomplete},
        CraftedCase{"XpmHugeInAFewBytes", "a.xpm", [] { return Xpm(60000, 60000, 0); }, Incomplete},
        CraftedCase{"XbmWhole", "a.xbm", [] { return Xbm(16, 16, 32); }, {}},
        CraftedCase{"XbmCut", "a.xbm", [] { return Xbm(16, 16, 20, false); }, Incomplete},
        CraftedCase{"XbmTooFewValues", "a.xbm", [] { return Xbm(16, 16, 30); }, Incomplete},
        CraftedCase{"XbmHugeInAFewBytes", "a.xbm", [] { return Xbm(60000, 60000, 4); }, Incomplete},
        CraftedCase{"Jpeg2000StreamRefused", "a.j2k", [] { return LibraryFile(FIF_J2K, 0); },
                    Unsupported},
        CraftedCase{"Jpeg2000FileRefused", "a.jp2", [] { return LibraryFile(FIF_JP2, 0); },
                    Unsupported}),
    [](const testing::TestParamInfo<CraftedCase>& testCase) { return testCase.param.name; });

}  // namespace

namespace {

// A PNM-family float map stores its bottom row first: a PFM whose top four
// rows are black shows them at the top, as every other reader of the format
// does.
TEST(CraftedPfmTest, ThePicturesFirstStoredRowIsItsBottomRow) {
    TemporaryFolder folder;
    std::string pfm = "Pf\n16 16\n-1.0\n";
    for (int stored = 0; stored < 16; ++stored) {
        const int y = 15 - stored;
        const float value = y < 4 ? 0.0f : 1.0f;
        for (int x = 0; x < 16; ++x) {
            pfm.append(reinterpret_cast<const char*>(&value), sizeof value);
        }
    }
    const fs::path file = folder.path / "top.pfm";
    WriteBytes(file, pfm);
    RecordingPresenter presenter;
    const Image image(Wide(file), u"Harita Dosyası");
    ASSERT_TRUE(presenter.boxes.empty());
    ASSERT_EQ(image.GetHeight(), 16);
    const std::uint8_t* bits = image.GetBits();
    for (int y = 0; y < 16; ++y) {
        EXPECT_EQ(bits[y * 16 * 4], y < 4 ? 0 : 255) << "row " << y;
    }
}

}  // namespace

namespace {

// A grey TIFF whose 0 is white, at 8 and at 16 bits: its black rows are the
// largest sample, and they load black.
TEST(CraftedTiffTest, AGreyTiffWhoseZeroIsWhiteLoadsTheRightWayRound) {
    for (const std::uint16_t bits : {8, 16}) {
        TemporaryFolder folder;
        TiffShape shape;
        shape.bits = bits;
        shape.samples = 1;
        shape.photometric = 0;
        shape.black = std::string(bits / 8, '\xff');
        shape.white = std::string(bits / 8, '\0');
        const fs::path file = folder.path / "white-is-zero.tif";
        WriteBytes(file, Tiff(shape));
        RecordingPresenter presenter;
        const Image image(Wide(file), u"Harita Dosyası");
        ASSERT_TRUE(presenter.boxes.empty()) << bits;
        const std::uint8_t* row = image.GetBits();
        for (int y = 0; y < 8; ++y) {
            EXPECT_EQ(row[y * 16 * 4], BlackRow(static_cast<std::uint32_t>(y)) ? 0 : 255)
                << bits << " bits, row " << y;
        }
    }
}

}  // namespace

namespace {

// A whole float picture whose decoding needs more than the memory limit
// although its raster would fit: the file's bytes (3 MB), the library's
// bitmap (12 bytes a pixel, 3 MB) and the pixels handed over (4 bytes a
// pixel, 1 MB) count, and the message gives that need, rounded up.
TEST(CraftedPfmTest, AFloatPictureIsRefusedForWhatItsDecodingNeeds) {
    TemporaryFolder folder;
    std::string pfm = "PF\n512 512\n-1.0\n";
    const float white = 1.0f;
    for (int i = 0; i < 512 * 512 * 3; ++i) {
        pfm.append(reinterpret_cast<const char*>(&white), sizeof white);
    }
    const fs::path file = folder.path / "float.pfm";
    WriteBytes(file, pfm);
    Orvo::Graphics::SetImageMemoryLimit(std::uint64_t{3} << 20);
    RecordingPresenter presenter;
    const Image image(Wide(file), u"Harita Dosyası");
    Orvo::Graphics::SetImageMemoryLimit(0);
    ASSERT_EQ(presenter.boxes.size(), 1u);
    EXPECT_EQ(
        Orvo::Error::ToUtf8(presenter.boxes[0].text),
        Orvo::Error::ToUtf8(NotLoaded + u"Resim çok büyük: 512 x 512 piksel, yaklaşık 8 MB bellek "
                                        u"gerekiyor; kullanılabilecek bellek 3 MB."));
}

}  // namespace
