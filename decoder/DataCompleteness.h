// DataCompleteness: whether a picture's file holds all the pixel data its
// header declares, read from the bytes themselves, for the formats whose
// reader in the image library pads missing data silently.
//
// Pure functions over a byte range, like StreamProbe: no library, no system
// call (fuzzed in-process). Each answers true when the data is whole, or when
// the bytes are not of its format at all (the library then refuses them by
// itself); false only when the header declares more than the file holds.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Orvo::Decoder {

class DataCompleteness {
public:
    // BMP: uncompressed rows (stride times rows from the pixel offset) inside
    // the file; run-length data (RLE4, RLE8) reaching its end-of-picture
    // marker or covering every row before the file ends.
    static bool IsBmpWhole(const std::uint8_t* data, std::size_t size);
    // TGA: uncompressed pixels inside the file; run-length packets covering
    // every pixel before the file ends.
    static bool IsTgaWhole(const std::uint8_t* data, std::size_t size);
    // TIFF: every strip or tile of the first directory has a non-zero byte
    // count and lies inside the file (without byte counts: starts inside it).
    static bool IsTiffWhole(const std::uint8_t* data, std::size_t size);
    // JPEG with Huffman coding: after the first scan header at least one bit
    // per 8 x 8 block of the frame (no coded block is shorter).
    static bool IsJpegPlausible(const std::uint8_t* data, std::size_t size);
    // PSD (version 1): raw channel data, or run-length rows whose byte counts
    // the file lists, inside the file.
    static bool IsPsdWhole(const std::uint8_t* data, std::size_t size);
    // Binary PBM, PGM, PPM (P4, P5, P6): the samples after the header inside
    // the file. The text forms are judged by the library's parser.
    static bool IsPnmWhole(const std::uint8_t* data, std::size_t size);
    // WBMP (type 0): the rows after the header, exactly.
    static bool IsWbmpWhole(const std::uint8_t* data, std::size_t size);
    // ICO: every entry's image inside the file and holding what its header
    // declares: a PNG (judged by its own reader), or an uncompressed bitmap
    // whose header, colour table, colour rows and transparency mask all lie
    // within the entry. An entry of any other kind is not whole.
    static bool IsIconWhole(const std::uint8_t* data, std::size_t size);

    // GIF: the first frame's LZW code stream run to its end, counting the
    // pixels its codes stand for (nothing is decoded): Whole when they cover
    // the frame, Short when the stream (or the file) ends first, Corrupt on a
    // code the table does not hold yet.
    enum class GifStream { Whole, Short, Corrupt };
    static GifStream JudgeGif(const std::uint8_t* data, std::size_t size);
    // JPEG: every coefficient of every component of the frame reached by the
    // scans present, to the last bit (a progressive file cut between scans,
    // or a sequential one missing a component's scan, is not whole).
    static bool AreJpegScansWhole(const std::uint8_t* data, std::size_t size);
    // PCX: run-length rows (planes times bytes per line, every row) before
    // the file ends, and before the 256-colour palette when there is one.
    static bool IsPcxWhole(const std::uint8_t* data, std::size_t size);
    // Sun raster: the rows (padded to 16 bits) after the header and colour
    // map, raw or run-length coded.
    static bool IsRasWhole(const std::uint8_t* data, std::size_t size);
    // SGI: verbatim samples inside the file; run-length rows whose offsets
    // and lengths the file lists inside it, each giving a whole row.
    static bool IsSgiWhole(const std::uint8_t* data, std::size_t size);
    // PFM: the header's width, height and scale, then the floats inside the
    // file.
    static bool IsPfmWhole(const std::uint8_t* data, std::size_t size);

    // PNG: the image data chunks (IDAT) together able to give the picture's
    // rows under deflate, which cannot expand a byte into more than 1032.
    static bool IsPngPlausible(const std::uint8_t* data, std::size_t size);
    // Radiance HDR: after the header and the size line, at least the bytes
    // the most compact coding of that many rows takes (a run-length row: a
    // 4-byte mark and, per channel, 2 bytes per 127 pixels).
    static bool IsHdrPlausible(const std::uint8_t* data, std::size_t size);

    // WebP: the RIFF container and its chunks inside the file; a lossy
    // (VP8) key frame whose first partition lies inside its chunk and is
    // long enough for the macroblocks it declares (every macroblock's modes
    // take more than one bit of it, whatever the probabilities). A lossless
    // (VP8L) picture can code any size in a few bytes: only its container is
    // judged here, its size is bounded as declared.
    static bool IsWebpWhole(const std::uint8_t* data, std::size_t size);

    // OpenEXR: Whole when the single-part scan-line file lists every chunk
    // of rows, each inside the file and at most as small as its compression
    // allows for the rows it holds; Short when a chunk is missing, outside
    // the file or too small; Unchecked for the forms not judged here (tiled,
    // deep, multi-part, sub-sampled channels, lossy DCT compression).
    enum class Coverage { Whole, Short, Unchecked };
    static Coverage JudgeExr(const std::uint8_t* data, std::size_t size);

    // XPM: the values string, then as many colour strings as it declares and
    // a pixel string of width times characters-per-pixel for every row.
    static bool IsXpmWhole(const std::uint8_t* data, std::size_t size);
    // XBM: the width and height defines, then an array of at least the
    // bytes (or 16-bit words) the rows take, closed by its brace.
    static bool IsXbmWhole(const std::uint8_t* data, std::size_t size);
    // The size an XBM file defines (its reader has no header-only load).
    static bool ReadXbmSize(const std::uint8_t* data, std::size_t size, std::uint32_t& width,
                            std::uint32_t& height);

    // The family of a PNM file from its magic: 'b' for P1/P4, 'g' for P2/P5,
    // 'p' for P3/P6, 0 when it is none of them.
    static char PnmFamily(const std::uint8_t* data, std::size_t size);
    // True when the bytes start with a WBMP header: type 0, fixed header 0, a
    // width and a height of at least 1.
    static bool IsWbmp(const std::uint8_t* data, std::size_t size);
};

}  // namespace Orvo::Decoder
