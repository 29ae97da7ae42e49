/*
 * Decides from a name's extension and a file's first bytes whether the file can be refused before
 * the rest of it is read. PictureFile::Open refuses it only when HasSignature accepts the
 * extension and OpensAPicture then rejects the bytes; an extension not listed leaves the judgement
 * to the decoder. The two tables therefore belong together: an extension may be listed only if
 * every form of its format begins with one of the openings or passes the PNM test, or good files
 * would be turned away.
 */
#include "loader/PictureSignature.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <string>

namespace Orvo::Loader {

namespace {

// The fixed opening bytes of the formats the image library reads.
constexpr std::array Openings = {
    std::string_view("\x89PNG\r\n\x1a\n", 8),
    std::string_view("\xff\xd8\xff", 3),               // JPEG
    std::string_view("GIF8", 4),                       // GIF
    std::string_view("BM", 2),                         // BMP
    std::string_view("II*\0", 4),                      // TIFF
    std::string_view("MM\0*", 4),                      //
    std::string_view("II+\0", 4),                      // BigTIFF
    std::string_view("MM\0+", 4),                      //
    std::string_view("\0\0\1\0", 4),                   // ICO
    std::string_view("8BPS", 4),                       // PSD
    std::string_view("RIFF", 4),                       // WebP
    std::string_view("\0\0\0\x0cjP  \r\n\x87\n", 12),  // JPEG-2000 file
    std::string_view("\xff\x4f\xff\x51", 4),           // JPEG-2000 code stream
    std::string_view("\x76\x2f\x31\x01", 4),           // EXR
    std::string_view("#?", 2),                         // HDR
    std::string_view("II\xbc", 3),                     // JPEG XR
    std::string_view("/* XPM */", 9),                  // XPM
    std::string_view("DDS ", 4),                       // DDS
    std::string_view("FORM", 4),                       // IFF, LBM
    std::string_view("\x8aMNG", 4),                    // MNG
    std::string_view("\x8bJNG", 4),                    // JNG
    std::string_view("\x59\xa6\x6a\x95", 4),           // Sun raster
    std::string_view("\x01\xda", 2),                   // SGI
    std::string_view("PF", 2),                         // PFM
    std::string_view("Pf", 2),                         //
};

// Lower case and without the dot, as HasSignature compares them. The last four have no entry in
// Openings and rely on the PNM test at the end of OpensAPicture.
constexpr std::array SignedExtensions = {
    std::string_view("png"), std::string_view("jpg"),  std::string_view("jpeg"),
    std::string_view("jpe"), std::string_view("jif"),  std::string_view("jfif"),
    std::string_view("gif"), std::string_view("bmp"),  std::string_view("dib"),
    std::string_view("tif"), std::string_view("tiff"), std::string_view("ico"),
    std::string_view("psd"), std::string_view("webp"), std::string_view("jp2"),
    std::string_view("j2k"), std::string_view("j2c"),  std::string_view("exr"),
    std::string_view("hdr"), std::string_view("jxr"),  std::string_view("wdp"),
    std::string_view("hdp"), std::string_view("xpm"),  std::string_view("dds"),
    std::string_view("iff"), std::string_view("lbm"),  std::string_view("mng"),
    std::string_view("jng"), std::string_view("ras"),  std::string_view("sgi"),
    std::string_view("pfm"), std::string_view("pbm"),  std::string_view("pgm"),
    std::string_view("ppm"), std::string_view("pnm"),
};

}  // namespace

bool PictureSignature::HasSignature(std::string_view extension) {
    std::string lower(extension);
    // The parameter is unsigned because std::tolower is undefined for negative values, which a
    // byte above 127 would be where char is signed. "PNG" becomes "png" and is found; an empty
    // extension matches nothing.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::find(SignedExtensions.begin(), SignedExtensions.end(), lower) !=
           SignedExtensions.end();
}

// Any opening will do, whatever the extension: JPEG bytes under a .png name pass here. In the PNM
// test "P5" and a newline pass, while "P7" and a newline, or "P5" with nothing after it, do not.
bool PictureSignature::OpensAPicture(const std::uint8_t* data, std::size_t size) {
    for (std::string_view opening : Openings) {
        // The size is compared first so that memcmp does not read past a short file's bytes: three
        // bytes are never held against the eight of PNG. The length comes from the table, so zero
        // bytes inside an opening are compared as well.
        if (size >= opening.size() && std::memcmp(data, opening.data(), opening.size()) == 0) {
            return true;
        }
    }
    // PNM: 'P', a digit 1 to 6, whitespace.
    return size >= 3 && data[0] == 'P' && data[1] >= '1' && data[1] <= '6' &&
           std::isspace(data[2]) != 0;
}

}  // namespace Orvo::Loader
