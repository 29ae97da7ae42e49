// Writes a grid-line map in the deep and float forms whose decoding's peak
// memory the loading benchmark measures: OpenEXR in half RGBA (deflate and
// PIZ) and float RGB, and Radiance HDR, each SIDE x SIDE pixels.
//
//   deep-map-writer FOLDER [SIDE]      (SIDE 4000 by default: 16 megapixels)
#include <FreeImage.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Black lines every 50 pixels on white, in float RGBA.
FIBITMAP* GridMap(unsigned side) {
    FIBITMAP* bitmap =
        FreeImage_AllocateT(FIT_RGBAF, static_cast<int>(side), static_cast<int>(side), 128);
    if (bitmap == nullptr) {
        return nullptr;
    }
    for (unsigned y = 0; y < side; ++y) {
        auto* row = reinterpret_cast<FIRGBAF*>(FreeImage_GetScanLine(bitmap, static_cast<int>(y)));
        for (unsigned x = 0; x < side; ++x) {
            const float value = (x % 50 == 0 || y % 50 == 0) ? 0.0f : 1.0f;
            row[x] = FIRGBAF{value, value, value, 1.0f};
        }
    }
    return bitmap;
}

bool Save(FREE_IMAGE_FORMAT format, FIBITMAP* bitmap, const std::string& path, int flags) {
    if (bitmap == nullptr || FreeImage_Save(format, bitmap, path.c_str(), flags) == FALSE) {
        std::fprintf(stderr, "deep-map-writer: %s could not be written\n", path.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: deep-map-writer FOLDER [SIDE]\n");
        return 2;
    }
    const std::string folder = argv[1];
    const long side = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 4000;
    if (side < 1 || side > 30000) {
        std::fprintf(stderr, "deep-map-writer: SIDE must be 1 to 30000\n");
        return 2;
    }
    FreeImage_Initialise();
    FIBITMAP* rgba = GridMap(static_cast<unsigned>(side));
    FIBITMAP* rgb = rgba != nullptr ? FreeImage_ConvertToRGBF(rgba) : nullptr;
    bool ok = Save(FIF_EXR, rgba, folder + "/grid-half-rgba-zip.exr", EXR_ZIP);
    ok = Save(FIF_EXR, rgba, folder + "/grid-half-rgba-piz.exr", EXR_PIZ) && ok;
    ok = Save(FIF_EXR, rgb, folder + "/grid-float-rgb.exr", EXR_FLOAT | EXR_ZIP) && ok;
    ok = Save(FIF_HDR, rgb, folder + "/grid-float-rgb.hdr", 0) && ok;
    if (rgb != nullptr) {
        FreeImage_Unload(rgb);
    }
    if (rgba != nullptr) {
        FreeImage_Unload(rgba);
    }
    FreeImage_DeInitialise();
    return ok ? 0 : 1;
}
