// Orvo::Graphics::Image: loading a picture file into the raster.
//
// The load is one handled operation: each check throws its message under the
// caption "Resim Yükleme Hatası", the handler shows the box, and the image is
// cleared. The picture is decoded in a separate process (ImageDecoder): the
// image library runs there, never here, so a hostile file can at worst kill
// that process. The decoder mirrors the picture so the top row comes first
// and converts it to 32 bits (blue, green, red, alpha, the raster's own order);
// its answer maps to the steps of the load:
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
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "error/Exception.h"
#include "error/Handlers.h"
#include "error/TextConversion.h"
#include "graphics/ImageDecoder.h"
#include "graphics/ImageTexts.h"

namespace Orvo::Graphics {

namespace {

using DecodeProtocol::Stage;

[[noreturn]] void Fail(std::u16string_view message) {
    throw Error::Exception(std::u16string(message), std::u16string(ImageTexts::CaptionLoad));
}

}  // namespace

Image::Image(const std::u16string& fileName, const std::u16string& elementName)
    : GraphicsElement(elementName), fileName(fileName), path(Error::ToUtf8(fileName)) {
    Load();
}

Image::Image(const std::string& path, const std::u16string& elementName)
    : GraphicsElement(elementName), fileName(Error::FromUtf8(path)), path(path) {
    Load();
}

Image::Image(const std::u16string& elementName, const std::uint8_t* pixels, std::int32_t width,
             std::int32_t height)
    : GraphicsElement(elementName, pixels, width, height) {}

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
}

bool Image::Load() {
    bool loaded = Error::RunHandled(ImageTexts::CaptionLoad, false, [&] {
        if (fileName.empty()) {
            Fail(ImageTexts::NoFileName);
        }
        std::error_code ignored;
        if (!std::filesystem::exists(std::filesystem::path(path), ignored)) {
            Fail(ImageTexts::NotFound);
        }
        const DecodedPicture picture = ImageDecoder::Decode(path);
        format = picture.format;
        if (!picture.reason.empty()) {
            Fail(std::u16string(ImageTexts::NotLoaded) +
                 std::u16string(ImageTexts::ReasonSeparator) + picture.reason);
        }
        if (picture.stage == Stage::NotLoaded) {
            Fail(ImageTexts::NotLoaded);
        }
        if (picture.stage == Stage::NotConverted) {
            Fail(ImageTexts::NotConverted);
        }
        width = static_cast<std::int32_t>(picture.width);
        if (width == 0) {
            Fail(ImageTexts::NoWidth);
        }
        height = static_cast<std::int32_t>(picture.height);
        if (height == 0) {
            Fail(ImageTexts::NoHeight);
        }
        bitDepth = picture.bitDepth;
        if (bitDepth == 0) {
            Fail(ImageTexts::NoDepth);
        }
        if (picture.stage != Stage::Decoded || picture.pixels == nullptr) {
            errno = picture.errorNumber;
            Fail(std::u16string(ImageTexts::NoPixels) + GetSystemErrorText());
        }
        // SetBits shows its own box and clears the image when it cannot copy.
        return SetBits(picture.pixels, width, height);
    });
    if (!loaded) {
        Clear();
    }
    return loaded;
}

std::u16string GetSystemErrorText() {
    const int code = errno;
    if (code == 0) {
        return {};
    }
    return Error::FromUtf8(std::strerror(code));
}

// The image library lives in the decoding process, which starts it for each
// picture. Here the program's start finds the decoder once, and its end
// forgets it.
void InitialiseImageLibrary() {
    ImageDecoder::Prepare();
}

void DeinitialiseImageLibrary() {
    ImageDecoder::Forget();
}

void SetImageMemoryLimit(std::uint64_t bytes) {
    ImageDecoder::SetMemoryLimit(bytes);
}

std::uint64_t GetImageMemoryLimit() {
    return ImageDecoder::GetMemoryLimit();
}

void SetImageDecodeTimeLimit(std::chrono::milliseconds limit) {
    ImageDecoder::SetTimeLimit(limit);
}

void SetImageDecoderPath(const std::string& path) {
    ImageDecoder::SetDecoderPath(path);
}

}  // namespace Orvo::Graphics
