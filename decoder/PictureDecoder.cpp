#include "decoder/PictureDecoder.h"

#include <FreeImage.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "decoder/StreamProbe.h"

namespace Orvo::Decoder {

namespace {

using Graphics::DecodeProtocol::Reply;
using Graphics::DecodeProtocol::Stage;

// A library bitmap released when it leaves scope.
class Bitmap {
public:
    explicit Bitmap(FIBITMAP* bitmap = nullptr) : bitmap(bitmap) {}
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
    explicit MemoryStream(std::vector<std::uint8_t>& bytes)
        : stream(FreeImage_OpenMemory(bytes.data(), static_cast<DWORD>(bytes.size()))) {}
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

Reply Stopped(Reply reply, Stage stage) {
    reply.stage = stage;
    return reply;
}

}  // namespace

PictureDecoder::PictureDecoder(std::string fileName, std::uint64_t maxPixels)
    : fileName(std::move(fileName)), maxPixels(maxPixels) {}

Reply PictureDecoder::Decode(std::vector<std::uint8_t> bytes, const PixelWriter& writer) const {
    Reply reply;
    const FREE_IMAGE_FORMAT format = FreeImage_GetFIFFromFilename(fileName.c_str());
    reply.format = format;
    // The library addresses memory streams with 32-bit sizes.
    if (format == FIF_UNKNOWN || bytes.empty() || bytes.size() > 0x7FFFFFFFu) {
        return Stopped(reply, Stage::NotLoaded);
    }
    if (format == FIF_JPEG) {
        bytes = StreamProbe::StripJpegMetadata(bytes.data(), bytes.size());
    }
    MemoryStream memory(bytes);
    if (FreeImage_GetFileTypeFromMemory(memory.Rewound(), 0) != format) {
        return Stopped(reply, Stage::NotLoaded);
    }
    if (format == FIF_ICO && !StreamProbe::IsIconDirectorySound(bytes.data(), bytes.size())) {
        return Stopped(reply, Stage::NotLoaded);
    }

    // The size, before any pixel is decoded.
    const int flags = format == FIF_ICO ? ICO_MAKEALPHA : 0;
    std::uint32_t declaredWidth = 0;
    std::uint32_t declaredHeight = 0;
    bool sizeKnown = false;
    if (format == FIF_GIF) {
        if (!StreamProbe::ReadGifFrameSize(bytes.data(), bytes.size(), declaredWidth,
                                           declaredHeight)) {
            return Stopped(reply, Stage::NotLoaded);
        }
        sizeKnown = true;
    } else if (FreeImage_FIFSupportsNoPixels(format)) {
        Bitmap header(
            FreeImage_LoadFromMemory(format, memory.Rewound(), flags | FIF_LOAD_NOPIXELS));
        if (header.Get() == nullptr) {
            return Stopped(reply, Stage::NotLoaded);
        }
        declaredWidth = FreeImage_GetWidth(header.Get());
        declaredHeight = FreeImage_GetHeight(header.Get());
        sizeKnown = true;
    }
    if (sizeKnown && std::uint64_t{declaredWidth} * declaredHeight > maxPixels) {
        reply.width = declaredWidth;
        reply.height = declaredHeight;
        return Stopped(reply, Stage::TooLarge);
    }

    Bitmap bitmap(FreeImage_LoadFromMemory(format, memory.Rewound(), flags));
    if (bitmap.Get() == nullptr || !FreeImage_HasPixels(bitmap.Get())) {
        return Stopped(reply, Stage::NotLoaded);
    }
    // A header may understate what its decoder then produced.
    if (std::uint64_t{FreeImage_GetWidth(bitmap.Get())} * FreeImage_GetHeight(bitmap.Get()) >
        maxPixels) {
        reply.width = FreeImage_GetWidth(bitmap.Get());
        reply.height = FreeImage_GetHeight(bitmap.Get());
        return Stopped(reply, Stage::TooLarge);
    }
    FreeImage_FlipVertical(bitmap.Get());
    // 16-bit grey or colour, floating point, complex: scaled to 8 bits first.
    const bool standardType = FreeImage_GetImageType(bitmap.Get()) == FIT_BITMAP;
    Bitmap scaled(standardType ? nullptr : FreeImage_ConvertToStandardType(bitmap.Get(), TRUE));
    FIBITMAP* convertible = standardType ? bitmap.Get() : scaled.Get();
    Bitmap copy(convertible != nullptr ? FreeImage_ConvertTo32Bits(convertible) : nullptr);
    if (copy.Get() == nullptr) {
        return Stopped(reply, Stage::NotConverted);
    }
    reply.width = FreeImage_GetWidth(bitmap.Get());
    if (reply.width == 0) {
        return Stopped(reply, Stage::NoWidth);
    }
    reply.height = FreeImage_GetHeight(bitmap.Get());
    if (reply.height == 0) {
        return Stopped(reply, Stage::NoHeight);
    }
    reply.bitDepth = FreeImage_GetBPP(bitmap.Get());
    if (reply.bitDepth == 0) {
        return Stopped(reply, Stage::NoDepth);
    }
    errno = 0;
    const std::size_t rowBytes = std::size_t{reply.width} * 4;
    const std::uint8_t* pixels = FreeImage_GetBits(copy.Get());
    if (pixels == nullptr || FreeImage_GetWidth(copy.Get()) != reply.width ||
        FreeImage_GetHeight(copy.Get()) != reply.height ||
        !writer(nullptr, rowBytes * reply.height, 0)) {
        reply.errorNumber = errno;
        return Stopped(reply, Stage::NoPixels);
    }
    // After the mirror the first scanline is the top row. Rows of 32 bits are
    // not padded, so they usually go in one piece.
    const std::size_t pitch = FreeImage_GetPitch(copy.Get());
    bool written = true;
    if (pitch == rowBytes) {
        written = writer(pixels, rowBytes * reply.height, 0);
    } else {
        for (std::uint32_t y = 0; written && y < reply.height; ++y) {
            written = writer(FreeImage_GetScanLine(copy.Get(), static_cast<int>(y)), rowBytes,
                             rowBytes * y);
        }
    }
    if (!written) {
        reply.errorNumber = errno;
        return Stopped(reply, Stage::NoPixels);
    }
    return Stopped(reply, Stage::Decoded);
}

}  // namespace Orvo::Decoder
