// PictureDecoder: the image library's load sequence over a picture's bytes,
// run inside the decoding process.
//
// The format comes from the file's name, as the viewer always chose it, and
// must agree with what the content says it is (a PNM file with the family its
// name gives; a WBMP with a sound header). The picture's size is known before
// any pixel is decoded (a header-only load, or the GIF stream read by
// StreamProbe): it is announced, and a picture above the pixel cap is refused.
// PNG and uncompressed 24- and 32-bit BMP are then decoded by our own row
// readers (StreamedReader, PngRows) straight into the rows handed over, with
// no bitmap of the library's; the files they leave go to the library.
// A file that holds less pixel data than its header declares is refused before
// the library decodes it (DataCompleteness) or after, when the library's own
// messages say its data ended early. Then: mirror so the top row comes first,
// convert to 32 bits (through DeepConversion for more than 8 bits per sample,
// so black stays exactly black), and hand the rows to the writer.
//
// Progress: the library reads the bytes through an input of our own
// (FreeImageIO) that tells how far into them it has read; its readers give
// no row callbacks, and they read as they decode. Then the rows handed over
// are counted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "loader/DecodeProtocol.h"

namespace Orvo::Decoder {

class PictureDecoder {
public:
    // Receives the pixels: first called with the total size and no bytes
    // (source null), then with pieces of the pixels at their byte offsets, in
    // order. Answers false, with errno set, when it cannot take them.
    using PixelWriter =
        std::function<bool(const std::uint8_t* source, std::size_t bytes, std::size_t offset)>;
    // Told the picture's declared width and height once they are known,
    // before any pixel is decoded.
    using SizeAnnouncer = std::function<void(std::uint32_t width, std::uint32_t height)>;
    // Told how far the decoding is, often (the listener throttles): done of
    // total units of the phase, done never decreasing within a phase.
    using ProgressListener = std::function<void(Loader::DecodeProtocol::DecodePhase phase,
                                                std::uint64_t done, std::uint64_t total)>;

    // Which readers decode: our own row readers where they read the file
    // (PNG and uncompressed BMP, see StreamedReader), the library for the
    // rest; or the library alone (to compare the two).
    enum class Readers { OwnWhereAble, LibraryOnly };

    // `memoryLimit` (bytes, 0 for none): what the decoding itself may hold
    // (the library's bitmap, a converted copy, the pixels handed over).
    PictureDecoder(std::string fileName, std::uint64_t maxPixels, std::uint64_t memoryLimit = 0,
                   Readers readers = Readers::OwnWhereAble);

    // The picture file's bytes, wherever they are held (read or mapped):
    // only read, and only during Decode.
    using Bytes = std::span<const std::uint8_t>;

    // Decodes `bytes` and, on success, hands width * height * 4 bytes of
    // pixels, top row first, blue, green, red, alpha, to the writer. The reply
    // tells how far it got. An allocation failure may escape as std::bad_alloc.
    Loader::DecodeProtocol::Reply Decode(Bytes bytes, const PixelWriter& writer,
                                         const SizeAnnouncer& announce = {},
                                         const ProgressListener& progress = {}) const;

private:
    std::string fileName;
    std::uint64_t maxPixels;
    std::uint64_t memoryLimit;
    Readers readers;
};

}  // namespace Orvo::Decoder
