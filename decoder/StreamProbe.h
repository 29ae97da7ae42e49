// StreamProbe: what the decoder reads from a picture's bytes itself, before
// the image library sees them. Pure functions over a byte range: no library,
// no system call, so they are safe to run on anything (and are fuzzed
// in-process).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Orvo::Decoder {

class StreamProbe {
public:
    // The size of the first frame of a GIF stream, read from its image
    // descriptor without decoding anything (the library's GIF reader allocates
    // the whole frame even for a header-only load). False when the stream is
    // not a GIF or ends before its first image descriptor.
    static bool ReadGifFrameSize(const std::uint8_t* data, std::size_t size, std::uint32_t& width,
                                 std::uint32_t& height);

    // The size of a JPEG-2000 picture, from the code stream's SIZ segment
    // (0xFF4F 0xFF51) or, in a JP2 file, from its image header box ("ihdr"),
    // without decoding anything. False when neither is found.
    static bool ReadJpeg2000Size(const std::uint8_t* data, std::size_t size, std::uint32_t& width,
                                 std::uint32_t& height);

    // The JPEG stream without its metadata segments: APP1 to APP13, APP15
    // (Exif, ICC, XMP, IPTC...) and comments, which the program never uses and
    // where the library's metadata readers are fragile. APP0 (JFIF) and APP14
    // (Adobe colour transform, needed for CMYK) stay; everything from the
    // start of the scan on is copied unchanged. A stream that is not a JPEG, or
    // is malformed before its scan, keeps its remaining bytes unchanged.
    static std::vector<std::uint8_t> StripJpegMetadata(const std::uint8_t* data, std::size_t size);

    // True when an icon file's directory is sound: reserved 0, type 1, at
    // least one entry, the whole directory inside the file (a huge entry count
    // in a small file is refused), and the first entry's image, the one that
    // is decoded, inside the file after the directory.
    static bool IsIconDirectorySound(const std::uint8_t* data, std::size_t size);

    // The photometric interpretation (tag 262) of a TIFF's first directory,
    // in the classic or the large form: 0 when white is zero, 1 when black
    // is; -1 when the bytes are no TIFF or do not say.
    static int ReadTiffPhotometric(const std::uint8_t* data, std::size_t size);

    // How many frames a file holds of which the library decodes the first: a
    // GIF's image descriptors, an animated PNG's declared frames, a TIFF's
    // directories, an icon's entries; 0 for anything else. Counting stops at
    // 65535.
    static std::uint32_t CountFrames(const std::uint8_t* data, std::size_t size);
};

}  // namespace Orvo::Decoder
