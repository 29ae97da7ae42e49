// Orvo::Graphics::Image: loading a picture file into the raster.
//
// The load is one handled operation: each check throws its message under the
// caption "Resim Yükleme Hatası", the handler shows the box, and the image is
// cleared. The pixels are decoded by the image library, mirrored so the top row
// comes first, converted to 32 bits (blue, green, red, alpha, the raster's own
// order) and handed to SetBits, which makes the raster's copy.
#include "graphics/Image.h"

#include <FreeImage.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "error/Exception.h"
#include "error/Handlers.h"
#include "error/TextConversion.h"

namespace Orvo::Graphics {

namespace {

// The texts of image loading, all shown under one caption.
constexpr std::u16string_view CaptionLoad = u"Resim Yükleme Hatası";
constexpr std::u16string_view TextNoFileName = u"Resim dosyası ismi seçilmemiş";
constexpr std::u16string_view TextNotFound = u"Resim dosyası bulunamadı!";
constexpr std::u16string_view TextNotLoaded = u"Resim dosyası yüklenemedi!";
constexpr std::u16string_view TextNotConverted = u"Resim dosyası dönüştürülemedi!";
constexpr std::u16string_view TextNoWidth = u"Resim dosyası genişliği alınamadı";
constexpr std::u16string_view TextNoHeight = u"Resim dosyası yüksekliği alınamadı";
constexpr std::u16string_view TextNoDepth = u"Resim dosyası pixel bilgisi okunamadı";
constexpr std::u16string_view TextNoPixels = u"Resim dosyası pikselleri alınamadı :\n\n";

[[noreturn]] void Fail(std::u16string_view message) {
    throw Error::Exception(std::u16string(message), std::u16string(CaptionLoad));
}

// Releases a library bitmap when the load leaves its scope, whichever way.
class BitmapHolder {
public:
    explicit BitmapHolder(FIBITMAP* bitmap) : bitmap(bitmap) {}
    ~BitmapHolder() {
        if (bitmap != nullptr) {
            FreeImage_Unload(bitmap);
        }
    }
    BitmapHolder(const BitmapHolder&) = delete;
    BitmapHolder& operator=(const BitmapHolder&) = delete;
    FIBITMAP* Get() const { return bitmap; }

private:
    FIBITMAP* bitmap;
};

}  // namespace

Image::Image(const std::u16string& fileName, const std::u16string& elementName)
    : GraphicsElement(elementName), fileName(fileName) {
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
    format = -1;
    bitDepth = 0;
}

bool Image::Load() {
    bool loaded = Error::RunHandled(CaptionLoad, false, [&] {
        if (fileName.empty()) {
            Fail(TextNoFileName);
        }
        // The file system and the library take names as UTF-8 bytes.
        const std::string path = Error::ToUtf8(fileName);
        std::error_code ignored;
        if (!std::filesystem::exists(std::filesystem::path(path), ignored)) {
            Fail(TextNotFound);
        }
        format = FreeImage_GetFIFFromFilename(path.c_str());
        BitmapHolder bitmap(
            FreeImage_Load(static_cast<FREE_IMAGE_FORMAT>(format), path.c_str(), 0));
        if (bitmap.Get() == nullptr) {
            Fail(TextNotLoaded);
        }
        FreeImage_FlipVertical(bitmap.Get());
        BitmapHolder copy(FreeImage_ConvertTo32Bits(bitmap.Get()));
        if (copy.Get() == nullptr) {
            Fail(TextNotConverted);
        }
        width = static_cast<std::int32_t>(FreeImage_GetWidth(bitmap.Get()));
        if (width == 0) {
            Fail(TextNoWidth);
        }
        height = static_cast<std::int32_t>(FreeImage_GetHeight(bitmap.Get()));
        if (height == 0) {
            Fail(TextNoHeight);
        }
        bitDepth = FreeImage_GetBPP(bitmap.Get());
        if (bitDepth == 0) {
            Fail(TextNoDepth);
        }
        const BYTE* pixels = FreeImage_GetBits(copy.Get());
        if (pixels == nullptr) {
            Fail(std::u16string(TextNoPixels) + GetSystemErrorText());
        }
        // SetBits shows its own box and clears the image when it cannot copy.
        return SetBits(pixels, width, height);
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

void InitialiseImageLibrary() {
    FreeImage_Initialise(FALSE);
}

void DeinitialiseImageLibrary() {
    FreeImage_DeInitialise();
}

}  // namespace Orvo::Graphics
