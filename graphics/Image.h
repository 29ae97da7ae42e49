// Orvo::Graphics::Image: a raster with a source, either a picture file or a
// ready buffer of 32-bit pixels.
//
// From a file: the constructor loads at once. Every failure is shown in an
// error box under "Resim Yükleme Hatası" and leaves the image empty (0 x 0);
// nothing reaches the caller. From a buffer: the pixels are copied as the
// raster's second constructor copies them; no file is involved.
//
// A caller that only reads the decoded pixels once (the count tool) loads
// them without an image, through the loader's PictureLoad: the same load,
// the same boxes.
//
// Contents:
//   Image                             the raster loaded from a file or a buffer
//   InitialiseImageLibrary, DeinitialiseImageLibrary   the program's start and end
//   SetImageMemoryLimit, SetImageMemoryPerPixel, SetImagePixelLimit,
//   SetImageCountToolHint, SetImageDecodeTimeLimit, SetImageDecoderPath
//                                     the limits and the decoder every load uses
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "graphics/GraphicsElement.h"
#include "loader/DecodedPicture.h"
#include "loader/DecoderClient.h"

namespace Orvo::Graphics {

class Image final : public GraphicsElement {
public:
    Image(const std::u16string& fileName, const std::u16string& elementName);
    // The same for a file named by the file system's own bytes, which need not
    // be UTF-8 (GetFileName answers them as text, an invalid byte as U+FFFD).
    Image(const std::string& path, const std::u16string& elementName);
    Image(const std::u16string& elementName, const std::uint8_t* pixels, std::int32_t width,
          std::int32_t height);
    ~Image() override;

    void Clear() override;

    const std::u16string& GetFileName() const { return fileName; }
    // The image library's format identifier of the file; -1 when unknown.
    std::int32_t GetFormat() const { return format; }
    // Bits per pixel of the file before the conversion to 32 bits; 0 when empty.
    std::uint32_t GetBitDepth() const { return bitDepth; }
    // How the load from the file ended (the box shown says it in words);
    // NotLoaded for an image made from pixels. Loaded although the image is
    // empty when its pixels could not be copied (a box of their own).
    Loader::LoadEnding GetLoadEnding() const { return loadEnding; }
    // The frames (pages, icon entries) the file holds, of which the image is
    // the first; 0 when unknown or empty.
    std::uint32_t GetFrameCount() const { return frames; }

private:
    bool Load();
    void ResetSource();

    std::u16string fileName;
    std::string path;  // fileName's bytes as the file system takes them
    std::int32_t format = -1;
    std::uint32_t bitDepth = 0;
    std::uint32_t frames = 0;
    Loader::LoadEnding loadEnding = Loader::LoadEnding::NotLoaded;
};

// The system's text for the calling thread's last error (errno); empty when
// there is none.
std::u16string GetSystemErrorText();

// Start and stop the image library, once each per program run. The library
// runs in the decoding process (halvora-decode), which starts it for every
// picture; these find the decoder at the program's start and forget it at its
// end. A load without them finds the decoder itself.
void InitialiseImageLibrary();
void DeinitialiseImageLibrary();

// The memory a picture may claim, in bytes, counting its raster (with the
// transfer from the decoder, 8 bytes per pixel) and what the caller spends per
// pixel on it (SetImageMemoryPerPixel). A larger picture is refused before it
// is decoded, with its size in the message. 0, the default, means the memory
// the machine has available (MemAvailable) at each load.
void SetImageMemoryLimit(std::uint64_t bytes);
std::uint64_t GetImageMemoryLimit();
// The bytes per pixel the caller spends on a loaded picture beyond its raster
// (the map's cells and processing, say), set at start-up by that caller.
void SetImageMemoryPerPixel(std::uint64_t bytes);

// The most pixels a picture may have whatever the memory (the viewer's
// raster holds at most 2^31 - 1 bytes); 0, the default, for no such limit.
// A larger picture is refused before it is decoded, with its size in the
// message.
void SetImagePixelLimit(std::uint64_t pixels);
// The most pixels a raster holds (2^31 - 1 bytes of four-byte pixels).
std::uint64_t GetRasterPixelLimit();
// Whether the message of a picture refused as too large adds that
// halvora-count counts its zones (the viewer's message); off by default.
void SetImageCountToolHint(bool hint);

// The base of the wall-clock time one decoding may take (10 s by default); a
// picture gets a further allowance per pixel its header declares. The decoder
// is killed after it and the load fails with a message.
void SetImageDecodeTimeLimit(std::chrono::milliseconds limit);

// The decoder program to start instead of the one installed beside the
// running program; empty restores that one. For tests and tools.
void SetImageDecoderPath(const std::string& path);

}  // namespace Orvo::Graphics
