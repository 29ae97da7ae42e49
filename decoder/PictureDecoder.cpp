#include "decoder/PictureDecoder.h"

#include <FreeImage.h>
#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "decoder/DataCompleteness.h"
#include "decoder/DeepConversion.h"
#include "decoder/FileBytes.h"
#include "decoder/StreamProbe.h"
#include "decoder/StreamedReader.h"

namespace Orvo::Decoder {

namespace {

using Loader::DecodeProtocol::Reply;
using Loader::DecodeProtocol::Stage;
using Bytes = PictureDecoder::Bytes;

// A library bitmap released when it leaves scope.
class Bitmap {
public:
    explicit Bitmap(FIBITMAP* held = nullptr) : bitmap(held) {}
    ~Bitmap() {
        if (bitmap != nullptr) {
            FreeImage_Unload(bitmap);
        }
    }
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;
    FIBITMAP* Get() const { return bitmap; }

private:
    FIBITMAP* bitmap;
};

// The library's read-only view of our byte buffer.
class MemoryStream {
public:
    // The library only reads a stream it is given for a load.
    explicit MemoryStream(Bytes bytes)
        : stream(FreeImage_OpenMemory(const_cast<BYTE*>(bytes.data()),
                                      static_cast<DWORD>(bytes.size()))) {}
    ~MemoryStream() {
        if (stream != nullptr) {
            FreeImage_CloseMemory(stream);
        }
    }
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;
    // The stream, rewound for the next reader.
    FIMEMORY* Rewound() const {
        FreeImage_SeekMemory(stream, 0, SEEK_SET);
        return stream;
    }

private:
    FIMEMORY* stream;
};

// The library's input over our byte buffer, with the furthest byte it has
// read so far told to the listener: the decoding's progress, as the readers
// consume their data while they decode. Reads and seeks behave as the C
// library's fread and fseek on a file of these bytes.
class CountedInput {
public:
    CountedInput(Bytes source, const PictureDecoder::ProgressListener& progressListener)
        : bytes(source), listener(progressListener) {
        io.read_proc = &Read;
        io.write_proc = &Write;
        io.seek_proc = &Seek;
        io.tell_proc = &Tell;
    }
    CountedInput(const CountedInput&) = delete;
    CountedInput& operator=(const CountedInput&) = delete;

    FIBITMAP* Load(FREE_IMAGE_FORMAT format, int flags) {
        position = 0;
        furthest = 0;
        return FreeImage_LoadFromHandle(format, &io, static_cast<fi_handle>(this), flags);
    }

private:
    static CountedInput& Of(fi_handle handle) { return *static_cast<CountedInput*>(handle); }

    static unsigned DLL_CALLCONV Read(void* buffer, unsigned size, unsigned count,
                                      fi_handle handle) {
        CountedInput& input = Of(handle);
        if (size == 0 || count == 0 || input.position >= input.bytes.size()) {
            return 0;
        }
        const std::size_t wanted = std::size_t{size} * count;
        const std::size_t taken = std::min(wanted, input.bytes.size() - input.position);
        std::memcpy(buffer, input.bytes.data() + input.position, taken);
        input.position += taken;
        if (input.position > input.furthest) {
            input.furthest = input.position;
            if (input.listener) {
                input.listener(Loader::DecodeProtocol::DecodePhase::Reading, input.furthest,
                               input.bytes.size());
            }
        }
        return static_cast<unsigned>(taken / size);
    }
    static unsigned DLL_CALLCONV Write(void*, unsigned, unsigned, fi_handle) { return 0; }
    static int DLL_CALLCONV Seek(fi_handle handle, long offset, int origin) {
        CountedInput& input = Of(handle);
        long base = 0;
        switch (origin) {
            case SEEK_SET:
                break;
            case SEEK_CUR:
                base = static_cast<long>(input.position);
                break;
            case SEEK_END:
                base = static_cast<long>(input.bytes.size());
                break;
            default:
                return -1;
        }
        // The buffer's size is below 2^31 (checked before any load).
        if ((offset < 0 && base < -offset) || (offset > 0 && offset > LONG_MAX - base)) {
            return -1;
        }
        input.position = static_cast<std::size_t>(base + offset);
        return 0;
    }
    static long DLL_CALLCONV Tell(fi_handle handle) {
        return static_cast<long>(Of(handle).position);
    }

    Bytes bytes;
    const PictureDecoder::ProgressListener& listener;
    FreeImageIO io{};
    std::size_t position = 0;
    std::size_t furthest = 0;
};

// What the library said during one load, through its message callback and,
// for TIFF, through the TIFF library's own error and warning handlers (set
// here for each load: the image library's handlers drop warnings). Every
// message is judged as it comes, none is dropped. Its readers report premature
// ends, corrupt data and failed allocations there; other messages (unknown
// tags, say) come with whole pictures too.
class LibraryMessages {
public:
    LibraryMessages() {
        Heard() = Verdict{};
        FreeImage_SetOutputMessage(&Collect);
        using Handler = void (*)(const char*, const char*, va_list);
        using SetHandler = Handler (*)(Handler);
        // The TIFF library is loaded with the image library; looked up by
        // name, as its headers are not needed for two calls.
        static const auto setError =
            reinterpret_cast<SetHandler>(dlsym(RTLD_DEFAULT, "TIFFSetErrorHandler"));
        static const auto setWarning =
            reinterpret_cast<SetHandler>(dlsym(RTLD_DEFAULT, "TIFFSetWarningHandler"));
        if (setError != nullptr) {
            setError(&TiffError);
        }
        if (setWarning != nullptr) {
            setWarning(&TiffWarning);
        }
    }
    ~LibraryMessages() { FreeImage_SetOutputMessage(nullptr); }
    LibraryMessages(const LibraryMessages&) = delete;
    LibraryMessages& operator=(const LibraryMessages&) = delete;

    // A message said the data ended early, is corrupt, or (TIFF) any error
    // but an unknown tag's.
    bool SaysDataMissing() const { return Heard().dataMissing; }
    bool SaysOutOfMemory() const { return Heard().outOfMemory; }

private:
    struct Verdict {
        bool dataMissing = false;
        bool outOfMemory = false;
    };
    static Verdict& Heard() {
        static Verdict verdict;
        return verdict;
    }
    static bool Mentions(const std::string& lower, std::initializer_list<std::string_view> parts) {
        for (std::string_view part : parts) {
            if (lower.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    static void Judge(const char* module, const char* message, bool anError) {
        std::string lower = std::string(module != nullptr ? module : "") + ": " +
                            (message != nullptr ? message : "");
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        Verdict& verdict = Heard();
        if (Mentions(lower, {"memory", "alloc"})) {
            verdict.outOfMemory = true;
            return;
        }
        // A TIFF error other than a lookup of a tag the reader does not know
        // is a failure to read the data.
        const bool unknownTag =
            Mentions(lower, {"tifffieldwithtag", "unknown tag", "unknown field"});
        if ((anError && !unknownTag) ||
            Mentions(lower,
                     {"premature end", "corrupt", "truncated", "end of file", "eof", "read error",
                      "unexpected end", "not enough data", "incomplete", "bogus", "seek error",
                      "short", "decoding error", "bad code", "strip", "tile"})) {
            verdict.dataMissing = true;
        }
    }
    static void Collect(FREE_IMAGE_FORMAT, const char* message) { Judge("", message, false); }
    static void TiffMessage(const char* module, const char* format, va_list arguments,
                            bool anError) {
        char text[512];
        if (std::vsnprintf(text, sizeof text, format, arguments) < 0) {
            text[0] = '\0';
        }
        Judge(module, text, anError);
    }
    static void TiffError(const char* module, const char* format, va_list arguments) {
        TiffMessage(module, format, arguments, true);
    }
    static void TiffWarning(const char* module, const char* format, va_list arguments) {
        TiffMessage(module, format, arguments, false);
    }
};

// The messages that mean the data ended before the picture did, also when the
// reader went on and padded the rest.
bool SaysDataMissing(const LibraryMessages& messages) {
    return messages.SaysDataMissing();
}

bool SaysOutOfMemory(const LibraryMessages& messages) {
    return messages.SaysOutOfMemory();
}

// The reply of a decoding that ended at `stage`: Decoded when every row was
// handed over, any other stage saying why it stopped there.
Reply Ended(Reply reply, Stage stage) {
    reply.stage = stage;
    return reply;
}

void CopyName(char (&target)[Loader::DecodeProtocol::FormatNameBytes], const char* name) {
    std::memset(target, 0, sizeof target);
    if (name != nullptr) {
        std::strncpy(target, name, sizeof target - 1);
    }
}

// The PNM family a format identifier stands for ('b', 'g', 'p'), or 0.
char PnmFamilyOf(FREE_IMAGE_FORMAT format) {
    switch (format) {
        case FIF_PBM:
        case FIF_PBMRAW:
            return 'b';
        case FIF_PGM:
        case FIF_PGMRAW:
            return 'g';
        case FIF_PPM:
        case FIF_PPMRAW:
            return 'p';
        default:
            return 0;
    }
}

const char* PnmFamilyName(char family) {
    return family == 'b' ? "PBM" : family == 'g' ? "PGM" : "PPM";
}

// Whether the content is of the format the name gives; when not, the reply
// says why (not a picture, or which other format it is).
bool ContentMatchesName(FREE_IMAGE_FORMAT format, Bytes bytes, const MemoryStream& memory,
                        Reply& reply) {
    // The library's content test answers its PBM family for every PNM file
    // and nothing for WBMP: both are judged from the bytes here.
    const char contentFamily = DataCompleteness::PnmFamily(bytes.data(), bytes.size());
    const char nameFamily = PnmFamilyOf(format);
    if (nameFamily != 0 && contentFamily == nameFamily) {
        return true;
    }
    if (format == FIF_WBMP && DataCompleteness::IsWbmp(bytes.data(), bytes.size())) {
        return true;
    }
    const FREE_IMAGE_FORMAT content = FreeImage_GetFileTypeFromMemory(memory.Rewound(), 0);
    if (nameFamily == 0 && content == format) {
        return true;
    }
    if (content == FIF_UNKNOWN) {
        reply.stage = Stage::NotAPicture;
        return false;
    }
    reply.stage = Stage::OtherFormat;
    CopyName(reply.contentName, contentFamily != 0 ? PnmFamilyName(contentFamily)
                                                   : FreeImage_GetFormatFromFIF(content));
    return false;
}

// Our own test of declared against present data, for the readers that pad
// what is missing.
bool IsDataWhole(FREE_IMAGE_FORMAT format, Bytes bytes) {
    const std::uint8_t* data = bytes.data();
    const std::size_t size = bytes.size();
    if (PnmFamilyOf(format) != 0) {
        return DataCompleteness::IsPnmWhole(data, size);
    }
    switch (format) {
        case FIF_BMP:
            return DataCompleteness::IsBmpWhole(data, size);
        case FIF_TARGA:
            return DataCompleteness::IsTgaWhole(data, size);
        case FIF_TIFF:
            return DataCompleteness::IsTiffWhole(data, size);
        case FIF_JPEG:
            return DataCompleteness::IsJpegPlausible(data, size) &&
                   DataCompleteness::AreJpegScansWhole(data, size);
        case FIF_PCX:
            return DataCompleteness::IsPcxWhole(data, size);
        case FIF_RAS:
            return DataCompleteness::IsRasWhole(data, size);
        case FIF_SGI:
            return DataCompleteness::IsSgiWhole(data, size);
        case FIF_PFM:
            return DataCompleteness::IsPfmWhole(data, size);
        case FIF_PNG:
            return DataCompleteness::IsPngPlausible(data, size);
        case FIF_HDR:
            return DataCompleteness::IsHdrPlausible(data, size);
        case FIF_WBMP:
            return DataCompleteness::IsWbmpWhole(data, size);
        case FIF_PSD:
            return DataCompleteness::IsPsdWhole(data, size);
        case FIF_ICO:
            return DataCompleteness::IsIconWhole(data, size);
        case FIF_WEBP:
            return DataCompleteness::IsWebpWhole(data, size);
        case FIF_XPM:
            return DataCompleteness::IsXpmWhole(data, size);
        case FIF_XBM:
            return DataCompleteness::IsXbmWhole(data, size);
        default:
            return true;
    }
}

// The formats whose readers pad or invent missing data and whose files this
// program cannot check for completeness: never decoded. JPEG 2000 among them:
// a code stream cut inside a tile is a valid picture of lower quality, and
// empty code blocks code any size in a few bytes.
bool IsUnsupported(FREE_IMAGE_FORMAT format) {
    switch (format) {
        case FIF_DDS:
        case FIF_PICT:
        case FIF_KOALA:
        case FIF_LBM:
        case FIF_CUT:
        case FIF_FAXG3:
        case FIF_PCD:
        case FIF_RAW:
        case FIF_MNG:
        case FIF_JNG:
        case FIF_JXR:
        case FIF_J2K:
        case FIF_JP2:
            return true;
        default:
            return false;
    }
}

// The block of rows our own readers fill before handing it over: small
// enough to stay in the processor's cache and cost few fresh pages (each
// costs microseconds here), large enough that a 64-megapixel picture is
// handed over in about a thousand writes.
constexpr std::size_t OwnBlockBytes = std::size_t{256} << 10;

// What decoding a picture of `pixels` pixels holds at its peak: the file's
// bytes, the library's bitmap at `depth` bits per pixel, a 32-bit copy for
// the depths the library converts (up to 16 bits), and the 4 bytes per pixel
// handed over. (Measured at 16 MP: 12.3 bytes a pixel in the decoder for a
// float HDR or EXR, 16.8 for a half-float RGBA EXR, which the library hands
// over as 128-bit float RGBA and reads in chunks of rows, 24 for a float PFM
// of 12 bytes a pixel in its file; the pixels handed over are in a memory
// file beside it.) Our own row readers hold no bitmap: the file, the pixels
// handed over and a block of rows (at most OwnBlockBytes, at most the pixels).
std::uint64_t DecodingBytes(std::uint64_t fileBytes, std::uint64_t pixels, std::uint32_t depth,
                            bool ownReader) {
    if (ownReader) {
        return fileBytes + pixels * 4 + std::min(pixels * 4, std::uint64_t{OwnBlockBytes});
    }
    const std::uint64_t bitmap = (pixels * std::max<std::uint32_t>(depth, 1) + 7) / 8;
    const std::uint64_t copy = depth <= 16 ? pixels * 4 : 0;
    return fileBytes + bitmap + copy + pixels * 4;
}

// What the bytes say before any decoding: Decoded when they hold the
// picture's data, otherwise Incomplete or (a corrupt code) Damaged.
Stage JudgeData(FREE_IMAGE_FORMAT format, Bytes bytes) {
    if (format == FIF_EXR) {
        switch (DataCompleteness::JudgeExr(bytes.data(), bytes.size())) {
            case DataCompleteness::Coverage::Whole:
                return Stage::Decoded;
            case DataCompleteness::Coverage::Unchecked:
                return Stage::Unsupported;
            default:
                return Stage::Incomplete;
        }
    }
    if (format == FIF_GIF) {
        switch (DataCompleteness::JudgeGif(bytes.data(), bytes.size())) {
            case DataCompleteness::GifStream::Whole:
                return Stage::Decoded;
            case DataCompleteness::GifStream::Corrupt:
                return Stage::Damaged;
            default:
                return Stage::Incomplete;
        }
    }
    return IsDataWhole(format, bytes) ? Stage::Decoded : Stage::Incomplete;
}

// The three ways the rows are handed over, top row first, through `writer`
// (the pixel writer with the progress of its rows): each answers Decoded
// once every row went, NoPixels (errno in the reply) when the writer could
// not take them, OutOfMemory when a buffer could not be had.
using RowWriter = std::function<bool(const std::uint8_t*, std::size_t, std::size_t)>;

// More than 8 bits per sample: rows converted one at a time, the top row (the
// library's last scanline) first. The library's PFM reader alone takes the
// file's first row (the bottom one, in that format) for the top. A TIFF of 16
// or 32 bits whose 0 is white: the library hands over its samples as they are.
Stage WriteDeepRows(FIBITMAP* bitmap, FREE_IMAGE_FORMAT format, Bytes bytes, Reply& reply,
                    const RowWriter& writer) {
    const std::size_t rowBytes = std::size_t{reply.width} * Loader::DecodeProtocol::PixelBytes;
    const bool whiteIsZero =
        format == FIF_TIFF && StreamProbe::ReadTiffPhotometric(bytes.data(), bytes.size()) == 0;
    const DeepConversion conversion(bitmap, whiteIsZero);
    const bool bottomUp = format == FIF_PFM;
    std::vector<std::uint8_t> row(rowBytes);
    bool written = writer(nullptr, rowBytes * reply.height, 0);
    for (std::uint32_t y = 0; written && y < reply.height; ++y) {
        conversion.ConvertLine(bottomUp ? y : reply.height - 1 - y, row.data());
        written = writer(row.data(), rowBytes, rowBytes * y);
    }
    if (!written) {
        reply.errorNumber = errno;
        return Stage::NoPixels;
    }
    return Stage::Decoded;
}

// 24 and 32 bits per pixel: converted here in blocks of rows, straight into
// the pixels handed over (no mirrored 32-bit copy of the whole picture); a
// 24-bit pixel gets alpha 255, as the library's conversion gives.
Stage WriteDirectRows(FIBITMAP* bitmap, unsigned sourceDepth, Reply& reply,
                      const RowWriter& writer) {
    const std::size_t rowBytes = std::size_t{reply.width} * Loader::DecodeProtocol::PixelBytes;
    constexpr std::uint32_t RowsPerBlock = 64;
    std::vector<std::uint8_t> block;
    try {
        block.resize(rowBytes * std::min(RowsPerBlock, reply.height));
    } catch (const std::bad_alloc&) {
        return Stage::OutOfMemory;
    }
    bool written = writer(nullptr, rowBytes * reply.height, 0);
    for (std::uint32_t first = 0; written && first < reply.height; first += RowsPerBlock) {
        const std::uint32_t rows = std::min(RowsPerBlock, reply.height - first);
        for (std::uint32_t i = 0; i < rows; ++i) {
            const std::uint8_t* source =
                FreeImage_GetScanLine(bitmap, static_cast<int>(reply.height - 1 - (first + i)));
            std::uint8_t* target = block.data() + rowBytes * i;
            if (sourceDepth == 32) {
                std::memcpy(target, source, rowBytes);
                continue;
            }
            for (std::uint32_t x = 0; x < reply.width; ++x, source += 3, target += 4) {
                target[FI_RGBA_BLUE] = source[FI_RGBA_BLUE];
                target[FI_RGBA_GREEN] = source[FI_RGBA_GREEN];
                target[FI_RGBA_RED] = source[FI_RGBA_RED];
                target[FI_RGBA_ALPHA] = 0xFF;
            }
        }
        written = writer(block.data(), rowBytes * rows, rowBytes * first);
    }
    if (!written) {
        reply.errorNumber = errno;
        return Stage::NoPixels;
    }
    return Stage::Decoded;
}

// Up to 8 bits per sample: the library's mirrored 32-bit copy, whose first
// scanline is the top row. Rows of 32 bits are not padded, so they usually go
// in blocks of 16 MiB, so that the hand-over is seen to progress.
Stage WriteConvertedRows(FIBITMAP* copy, Reply& reply, const RowWriter& writer) {
    const std::size_t rowBytes = std::size_t{reply.width} * Loader::DecodeProtocol::PixelBytes;
    const std::uint8_t* pixels = FreeImage_GetBits(copy);
    if (pixels == nullptr || FreeImage_GetWidth(copy) != reply.width ||
        FreeImage_GetHeight(copy) != reply.height || !writer(nullptr, rowBytes * reply.height, 0)) {
        reply.errorNumber = errno;
        return Stage::NoPixels;
    }
    const std::size_t pitch = FreeImage_GetPitch(copy);
    bool written = true;
    if (pitch == rowBytes) {
        constexpr std::size_t BlockBytes = std::size_t{16} << 20;
        const std::size_t total = rowBytes * reply.height;
        const std::size_t block = std::max(BlockBytes / rowBytes, std::size_t{1}) * rowBytes;
        for (std::size_t offset = 0; written && offset < total; offset += block) {
            written = writer(pixels + offset, std::min(block, total - offset), offset);
        }
    } else {
        for (std::uint32_t y = 0; written && y < reply.height; ++y) {
            written =
                writer(FreeImage_GetScanLine(copy, static_cast<int>(y)), rowBytes, rowBytes * y);
        }
    }
    if (!written) {
        reply.errorNumber = errno;
        return Stage::NoPixels;
    }
    return Stage::Decoded;
}

// The first step: whether the bytes are the picture the name says, of a
// format decoded here, whole. Decoded when they are; the reply's stage and
// names say why not.
Stage CheckContent(FREE_IMAGE_FORMAT format, Bytes bytes, const MemoryStream& memory,
                   Reply& reply) {
    if (!ContentMatchesName(format, bytes, memory, reply)) {
        return reply.stage;
    }
    if (IsUnsupported(format)) {
        return Stage::Unsupported;
    }
    if (format == FIF_GIF || format == FIF_PNG || format == FIF_TIFF || format == FIF_ICO) {
        reply.frames = StreamProbe::CountFrames(bytes.data(), bytes.size());
    }
    if (format == FIF_ICO && !StreamProbe::IsIconDirectorySound(bytes.data(), bytes.size())) {
        return Stage::Damaged;
    }
    return Stage::Decoded;
}

// The picture's declared size and the library bitmap's depth, before any
// pixel is decoded (a header-only load, or the stream read here).
struct DeclaredSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t depth = 8;  // bits per pixel of the library's bitmap
    bool known = false;
};

// The second step: the size, read without decoding; Decoded when it is read
// or cannot be told before decoding, else why the load stops here.
Stage ReadDeclaredSize(FREE_IMAGE_FORMAT format, int flags, Bytes bytes, const MemoryStream& memory,
                       DeclaredSize& size) {
    if (format == FIF_GIF) {
        if (!StreamProbe::ReadGifFrameSize(bytes.data(), bytes.size(), size.width, size.height)) {
            return Stage::Incomplete;
        }
        size.known = true;
    } else if (format == FIF_XBM) {
        size.known =
            DataCompleteness::ReadXbmSize(bytes.data(), bytes.size(), size.width, size.height);
    } else if (FreeImage_FIFSupportsNoPixels(format)) {
        const LibraryMessages messages;
        Bitmap header(
            FreeImage_LoadFromMemory(format, memory.Rewound(), flags | FIF_LOAD_NOPIXELS));
        if (header.Get() == nullptr) {
            // A file cut short fails here in some readers: said as such.
            if (const Stage judged = JudgeData(format, bytes); judged != Stage::Decoded) {
                return judged;
            }
            return SaysOutOfMemory(messages) ? Stage::OutOfMemory : Stage::Damaged;
        }
        size.width = FreeImage_GetWidth(header.Get());
        size.height = FreeImage_GetHeight(header.Get());
        size.depth = FreeImage_GetBPP(header.Get());
        size.known = true;
    }
    return Stage::Decoded;
}

// The formats our own row readers may decode whole, straight into the rows
// handed over: PNG and BMP (which of their files, the readers decide).
bool HasOwnReader(FREE_IMAGE_FORMAT format) {
    return format == FIF_PNG || format == FIF_BMP;
}

// Whether our row readers decode the file: they are started on it and
// stopped at the first row (which they leave to the library before any).
bool OwnReaderTakes(const std::string& fileName, Bytes bytes) {
    FileBytes source = FileBytes::InMemory(bytes.data(), bytes.size());
    const Reply probe = StreamedReader::Read(
        fileName, source, [](std::uint32_t, std::uint32_t) {},
        [](const std::uint8_t*) { return false; });
    return probe.stage != Stage::NotStreamable;
}

// The third step, our own way: the rows read by StreamedReader from the bytes
// in memory, gathered into blocks of about OwnBlockBytes for the writer, each row
// told as progress as it is decoded. NotStreamable when the reader leaves the
// file to the library (nothing written then).
Stage WriteOwnRows(const std::string& fileName, Bytes bytes, const DeclaredSize& declared,
                   const PictureDecoder::ProgressListener& progress, Reply& reply,
                   const RowWriter& writer) {
    FileBytes source = FileBytes::InMemory(bytes.data(), bytes.size());
    std::size_t rowBytes = 0;
    std::uint32_t rowsPerBlock = 1;
    bool sizeAgrees = false;
    auto announce = [&](std::uint32_t width, std::uint32_t height) {
        // The library's header-only load said the same, or the library decodes.
        sizeAgrees = !declared.known || (width == declared.width && height == declared.height);
        rowBytes = std::size_t{width} * Loader::DecodeProtocol::PixelBytes;
        rowsPerBlock = static_cast<std::uint32_t>(
            std::clamp<std::size_t>(OwnBlockBytes / std::max<std::size_t>(rowBytes, 1), 1, height));
        reply.width = width;
        reply.height = height;
    };
    std::vector<std::uint8_t> block;
    std::uint32_t rowsIn = 0;   // rows in the block
    std::uint32_t rowsOut = 0;  // rows written before it
    auto flush = [&] {
        const bool written =
            rowsIn == 0 || writer(block.data(), rowBytes * rowsIn, rowBytes * rowsOut);
        rowsOut += rowsIn;
        rowsIn = 0;
        return written;
    };
    const auto take = [&](const std::uint8_t* row) {
        if (!sizeAgrees) {
            return false;
        }
        if (block.empty()) {
            block.resize(rowBytes * rowsPerBlock);
            if (!writer(nullptr, rowBytes * reply.height, 0)) {
                return false;
            }
        }
        std::memcpy(block.data() + rowBytes * rowsIn, row, rowBytes);
        ++rowsIn;
        if (progress) {
            progress(Loader::DecodeProtocol::DecodePhase::HandingOver, rowsOut + rowsIn,
                     reply.height);
        }
        return rowsIn < rowsPerBlock || flush();
    };
    const Reply read = StreamedReader::Read(fileName, source, announce, take);
    if (read.stage == Stage::NotStreamable || !sizeAgrees) {
        reply.width = 0;
        reply.height = 0;
        return Stage::NotStreamable;
    }
    reply.bitDepth = read.bitDepth;
    reply.errorNumber = read.errorNumber;
    if (read.stage != Stage::Decoded) {
        return read.stage;
    }
    if (!flush()) {
        reply.errorNumber = errno;
        return Stage::NoPixels;
    }
    return Stage::Decoded;
}

// The third step, the library's way: its bitmap, then the rows converted
// from it.
Stage LoadAndWriteRows(FREE_IMAGE_FORMAT format, int flags, Bytes bytes, std::uint64_t maxPixels,
                       const PictureDecoder::ProgressListener& progress, Reply& reply,
                       const RowWriter& writer) {
    const LibraryMessages messages;
    CountedInput input(bytes, progress);
    Bitmap bitmap(input.Load(format, flags));
    if (bitmap.Get() == nullptr || !FreeImage_HasPixels(bitmap.Get())) {
        return SaysOutOfMemory(messages) ? Stage::OutOfMemory : Stage::Damaged;
    }
    if (SaysDataMissing(messages)) {
        return Stage::Incomplete;
    }
    // A header may understate what its decoder then produced.
    if (std::uint64_t{FreeImage_GetWidth(bitmap.Get())} * FreeImage_GetHeight(bitmap.Get()) >
        maxPixels) {
        reply.width = FreeImage_GetWidth(bitmap.Get());
        reply.height = FreeImage_GetHeight(bitmap.Get());
        return Stage::TooLarge;
    }
    const bool deep = DeepConversion::Handles(bitmap.Get());
    if (!deep && FreeImage_GetImageType(bitmap.Get()) != FIT_BITMAP) {
        return Stage::NotConverted;
    }
    // 24 and 32 bits per pixel are converted here, row by row, straight into
    // the pixels handed over: no mirrored 32-bit copy of the whole picture.
    const unsigned sourceDepth = FreeImage_GetBPP(bitmap.Get());
    const bool direct = !deep && (sourceDepth == 24 || sourceDepth == 32);
    // Up to 8 bits per sample: mirrored in place, then the library's own
    // conversion to 32 bits.
    auto mirroredCopy = [&bitmap] {
        FreeImage_FlipVertical(bitmap.Get());
        return FreeImage_ConvertTo32Bits(bitmap.Get());
    };
    const LibraryMessages conversionMessages;
    const Bitmap copy(deep || direct ? nullptr : mirroredCopy());
    if (!deep && !direct && copy.Get() == nullptr) {
        // The library converts every standard depth; failing one, it could
        // not allocate the copy.
        const unsigned depth = FreeImage_GetBPP(bitmap.Get());
        const bool standardDepth =
            depth == 1 || depth == 4 || depth == 8 || depth == 16 || depth == 24 || depth == 32;
        return standardDepth || SaysOutOfMemory(conversionMessages) ? Stage::OutOfMemory
                                                                    : Stage::NotConverted;
    }
    reply.width = FreeImage_GetWidth(bitmap.Get());
    if (reply.width == 0) {
        return Stage::NoWidth;
    }
    reply.height = FreeImage_GetHeight(bitmap.Get());
    if (reply.height == 0) {
        return Stage::NoHeight;
    }
    reply.bitDepth = FreeImage_GetBPP(bitmap.Get());
    if (reply.bitDepth == 0) {
        return Stage::NoDepth;
    }
    errno = 0;
    return deep     ? WriteDeepRows(bitmap.Get(), format, bytes, reply, writer)
           : direct ? WriteDirectRows(bitmap.Get(), sourceDepth, reply, writer)
                    : WriteConvertedRows(copy.Get(), reply, writer);
}

}  // namespace

PictureDecoder::PictureDecoder(std::string name, std::uint64_t pixelCap, std::uint64_t limit,
                               Readers readerChoice)
    : fileName(std::move(name)), maxPixels(pixelCap), memoryLimit(limit), readers(readerChoice) {}

Reply PictureDecoder::Decode(Bytes bytes, const PixelWriter& pixelWriter,
                             const SizeAnnouncer& announce,
                             const ProgressListener& progress) const {
    Reply reply;
    const FREE_IMAGE_FORMAT format = FreeImage_GetFIFFromFilename(fileName.c_str());
    reply.format = format;
    // The library addresses memory streams with 32-bit sizes.
    if (format == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(format) || bytes.empty() ||
        bytes.size() > 0x7FFFFFFFu) {
        return Ended(reply, Stage::NotLoaded);
    }
    const char* formatName = FreeImage_GetFormatFromFIF(format);
    const char nameFamily = PnmFamilyOf(format);
    CopyName(reply.formatName, nameFamily != 0 ? PnmFamilyName(nameFamily) : formatName);
    std::vector<std::uint8_t> stripped;
    if (format == FIF_JPEG) {
        stripped = StreamProbe::StripJpegMetadata(bytes.data(), bytes.size());
        bytes = stripped;
    }
    const MemoryStream memory(bytes);

    // Checks: the content, then the size, before any pixel is decoded.
    if (const Stage checked = CheckContent(format, bytes, memory, reply);
        checked != Stage::Decoded) {
        return Ended(reply, checked);
    }
    // JPEG with the accurate integer DCT: the fast one lightens thin dark
    // lines further, and the accurate one gives the pixels other decoders
    // give.
    const int flags = format == FIF_ICO ? ICO_MAKEALPHA : format == FIF_JPEG ? JPEG_ACCURATE : 0;
    DeclaredSize declared;
    if (const Stage sized = ReadDeclaredSize(format, flags, bytes, memory, declared);
        sized != Stage::Decoded) {
        return Ended(reply, sized);
    }
    // Judged before the size: a few bytes that declare a huge picture are an
    // incomplete file, not a picture too large for this machine.
    if (const Stage judged = JudgeData(format, bytes); judged != Stage::Decoded) {
        return Ended(reply, judged);
    }
    const bool ours =
        readers == Readers::OwnWhereAble && HasOwnReader(format) && OwnReaderTakes(fileName, bytes);
    if (declared.known) {
        if (announce) {
            announce(declared.width, declared.height);
        }
        const std::uint64_t pixels = std::uint64_t{declared.width} * declared.height;
        const std::uint64_t need = DecodingBytes(bytes.size(), pixels, declared.depth, ours);
        if (pixels > maxPixels || (memoryLimit != 0 && need > memoryLimit)) {
            reply.width = declared.width;
            reply.height = declared.height;
            constexpr std::uint64_t Megabyte = 1024 * 1024;
            reply.detail = static_cast<std::int32_t>(
                std::min<std::uint64_t>((need + Megabyte - 1) / Megabyte, 0x7FFFFFFF));
            return Ended(reply, Stage::TooLarge);
        }
    }

    // Load and write the rows: every piece handed over is also progress,
    // counted in rows.
    const auto writer = [&](const std::uint8_t* source, std::size_t length, std::size_t offset) {
        if (!pixelWriter(source, length, offset)) {
            return false;
        }
        const std::size_t rowBytes = std::size_t{reply.width} * Loader::DecodeProtocol::PixelBytes;
        if (source != nullptr && progress && rowBytes != 0) {
            progress(Loader::DecodeProtocol::DecodePhase::HandingOver, (offset + length) / rowBytes,
                     reply.height);
        }
        return true;
    };
    if (ours) {
        if (const Stage own = WriteOwnRows(fileName, bytes, declared, progress, reply, writer);
            own != Stage::NotStreamable) {
            return Ended(reply, own);
        }
    }
    return Ended(reply, LoadAndWriteRows(format, flags, bytes, maxPixels, progress, reply, writer));
}

}  // namespace Orvo::Decoder
