// Orvo::Graphics::Image: loading a picture file into the raster.
//
// The load is one handled operation: each check throws its message under the
// caption "Resim Yükleme Hatası", the handler shows the box, and the image is
// cleared. The picture is read and decoded by the loader (loader/), whose
// decoding process runs the image library, never this one, so a hostile file
// can at worst kill that process. The decoder mirrors the picture so the top
// row comes first and converts it to 32 bits (blue, green, red, alpha, the
// raster's own order). Every way the load can end is a LoadOutcome, and its
// text is chosen there; the steps of the load are:
//
//   1  no file name                         "Resim dosyası ismi seçilmemiş"
//   2  nothing at the path                  "Resim dosyası bulunamadı!"
//   3  the format from the name             (the decoder reports it)
//   4  no bitmap decoded                    "Resim dosyası yüklenemedi!"
//      refused or failed decoding           the same, two line feeds, the reason
//   6  no 32-bit copy                       "Resim dosyası dönüştürülemedi!"
//   7  width 0                              "Resim dosyası genişliği alınamadı"
//   8  height 0                             "Resim dosyası yüksekliği alınamadı"
//   9  bit depth 0                          "Resim dosyası pixel bilgisi okunamadı"
//   10 no pixels                            "Resim dosyası pikselleri alınamadı :",
//                                           two line feeds, the system's text
//   11 SetBits copies the pixels (its own box when it cannot)
#include "graphics/Image.h"

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "error/Exception.h"
#include "error/Handlers.h"
#include "error/SystemReason.h"
#include "error/TextConversion.h"
#include "error/WorkProgress.h"
#include "graphics/ImageTexts.h"
#include "graphics/RasterBits.h"
#include "loader/DecoderClient.h"
#include "loader/LoadLimits.h"
#include "loader/PictureLoad.h"

namespace Orvo::Graphics {

using Loader::LoadEnding;

Image::Image(const std::u16string& nameOfFile, const std::u16string& elementName)
    : GraphicsElement(elementName), fileName(nameOfFile), path(Error::ToUtf8(nameOfFile)) {
    Load();
}

Image::Image(const std::string& bytes, const std::u16string& elementName)
    : GraphicsElement(elementName), fileName(Error::FromUtf8(bytes)), path(bytes) {
    Load();
}

Image::Image(const std::u16string& elementName, const std::uint8_t* pixels, std::int32_t pixelWidth,
             std::int32_t pixelHeight)
    : GraphicsElement(elementName, pixels, pixelWidth, pixelHeight) {}

Image::~Image() {
    ResetSource();
}

void Image::Clear() {
    GraphicsElement::Clear();
    ResetSource();
}

void Image::ResetSource() {
    fileName.clear();
    path.clear();
    format = -1;
    bitDepth = 0;
    frames = 0;
}

bool Image::Load() {
    loadEnding = LoadEnding::NotLoaded;
    bool loaded = Error::RunHandled(ImageTexts::CaptionLoad, false, [&] {
        const Loader::DecodedPicture picture = Loader::PictureLoad::Decode(path, loadEnding);
        format = picture.format;
        if (!picture.outcome.IsLoaded()) {
            Loader::PictureLoad::Fail(picture.outcome);
        }
        width = static_cast<std::int32_t>(picture.width);
        height = static_cast<std::int32_t>(picture.height);
        bitDepth = picture.bitDepth;
        frames = picture.frames;
        // The raster copies the pixels in one block: the rows are reported
        // before and after it.
        Error::ThrowIfWorkCancelled();
        Error::ReportWork(Error::WorkStage::Converting, 0, static_cast<std::uint64_t>(height));
        // SetBits shows its own box and clears the image when it cannot copy.
        const bool copied = SetBits(picture.pixels, width, height);
        Error::ReportWork(Error::WorkStage::Converting, static_cast<std::uint64_t>(height),
                          static_cast<std::uint64_t>(height));
        return copied;
    });
    if (!loaded) {
        Clear();
    }
    return loaded;
}

std::u16string GetSystemErrorText() {
    return Error::SystemReasonText(errno);
}

// The image library lives in the decoding process, which starts it for each
// picture. Here the program's start finds the decoder once, and its end
// forgets it.
void InitialiseImageLibrary() {
    Loader::DecoderClient::Prepare();
}

void DeinitialiseImageLibrary() {
    Loader::DecoderClient::Forget();
}

void SetImageMemoryLimit(std::uint64_t bytes) {
    Loader::LoadLimits::SetMemoryLimit(bytes);
}

std::uint64_t GetImageMemoryLimit() {
    return Loader::LoadLimits::GetMemoryLimit();
}

void SetImagePixelLimit(std::uint64_t pixels) {
    Loader::LoadLimits::SetPixelLimit(pixels);
}

std::uint64_t GetRasterPixelLimit() {
    return static_cast<std::uint64_t>(RasterBits::MaxBufferBytes / RasterBits::BytesPerPixel);
}

void SetImageCountToolHint(bool hint) {
    Loader::LoadLimits::SetCountToolHint(hint);
}

void SetImageMemoryPerPixel(std::uint64_t bytes) {
    Loader::LoadLimits::SetCallerBytesPerPixel(bytes);
}

void SetImageDecodeTimeLimit(std::chrono::milliseconds limit) {
    Loader::LoadLimits::SetBaseTime(limit);
}

void SetImageDecoderPath(const std::string& path) {
    Loader::DecoderClient::SetDecoderPath(path);
}

}  // namespace Orvo::Graphics
