// The fuzz target: a picture's bytes are written to a file of the chosen
// format and opened as the viewer opens it: an Image (decoded in the
// separate decoding process), a Map of its cells, and the zone count. The
// decoder's own stream readers run in this process as well, so coverage
// guides the fuzzer through them.
//
// A crash here is a fault in our code. A decoder that dies is contained: the
// load fails with a box, which is counted.
#include "tests/fuzz/ImageFuzzTarget.h"

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "decoder/DataCompleteness.h"
#include "decoder/StreamProbe.h"
#include "error/MessageBox.h"
#include "error/TextConversion.h"
#include "graphics/Image.h"
#include "map/Map.h"
#include "map/MapZoneCounter.h"
#include "map/MemorySurface.h"

namespace HalvoraFuzz {

namespace {

struct State {
    std::string extension = "png";
    std::filesystem::path folder;
    Outcomes outcomes;
    bool prepared = false;
};

State& Current() {
    static State state;
    return state;
}

bool Contains(const std::u16string& text, std::u16string_view part) {
    return text.find(part) != std::u16string::npos;
}

void Prepare() {
    State& state = Current();
    if (state.prepared) {
        return;
    }
    state.prepared = true;
    std::string pattern = (std::filesystem::temp_directory_path() / "halvora-fuzz-XXXXXX").string();
    state.folder = mkdtemp(pattern.data());
    // Pictures up to 16 megapixels (640 MB at 40 bytes a pixel); a decoding
    // may take 3 s.
    Orvo::Graphics::SetImageMemoryLimit(std::uint64_t{640} << 20);
    Orvo::Graphics::SetImageDecodeTimeLimit(std::chrono::seconds(3));
    Orvo::Error::SetMessagePresenter(
        [](const std::u16string& text, const std::u16string& caption, unsigned int) {
            Outcomes& outcomes = Current().outcomes;
            if (caption != u"Resim Yükleme Hatası") {
                ++outcomes.otherBoxes;
            } else if (Contains(text, u"çözücü çöktü")) {
                ++outcomes.decoderCrashes;
            } else if (Contains(text, u"bitmedi")) {
                ++outcomes.decoderTimeouts;
            } else {
                ++outcomes.refused;
            }
            return Orvo::Error::ButtonCode::Ok;
        });
    std::atexit([] {
        std::fprintf(stderr, "%s\n", FormatOutcomes().c_str());
        std::error_code ignored;
        std::filesystem::remove_all(Current().folder, ignored);
    });
}

}  // namespace

void SetExtension(const std::string& extension) {
    Current().extension = extension;
}

const Outcomes& GetOutcomes() {
    return Current().outcomes;
}

std::string FormatOutcomes() {
    const Outcomes& o = Current().outcomes;
    return "halvora-fuzz: runs " + std::to_string(o.runs) + ", counted " +
           std::to_string(o.counted) + ", refused " + std::to_string(o.refused) +
           ", decoder crashes contained " + std::to_string(o.decoderCrashes) +
           ", decoder timeouts " + std::to_string(o.decoderTimeouts) + ", other boxes " +
           std::to_string(o.otherBoxes);
}

int RunOne(const std::uint8_t* data, std::size_t size) {
    Prepare();
    State& state = Current();
    ++state.outcomes.runs;

    std::uint32_t width = 0;
    std::uint32_t height = 0;
    Orvo::Decoder::StreamProbe::ReadGifFrameSize(data, size, width, height);
    Orvo::Decoder::StreamProbe::IsIconDirectorySound(data, size);
    Orvo::Decoder::StreamProbe::ReadJpeg2000Size(data, size, width, height);
    const std::vector<std::uint8_t> stripped =
        Orvo::Decoder::StreamProbe::StripJpegMetadata(data, size);
    if (stripped.size() > size) {
        std::abort();  // removing segments never adds bytes
    }
    using Orvo::Decoder::DataCompleteness;
    DataCompleteness::IsBmpWhole(data, size);
    DataCompleteness::IsTgaWhole(data, size);
    DataCompleteness::IsTiffWhole(data, size);
    DataCompleteness::IsJpegPlausible(data, size);
    DataCompleteness::IsPnmWhole(data, size);
    DataCompleteness::IsWbmpWhole(data, size);
    DataCompleteness::IsPsdWhole(data, size);

    const std::filesystem::path file = state.folder / ("input." + state.extension);
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    Orvo::Graphics::Image image(Orvo::Error::FromUtf8(file.string()), u"Harita Dosyası");
    if (image.GetWidth() > 0 && image.GetHeight() > 0) {
        Orvo::Tessel::MemorySurface surface;
        Orvo::Tessel::Map map(&image, &surface);
        Orvo::Tessel::MapZoneCounter counter(&map);
        if (counter.CountZones() < 0) {
            std::abort();
        }
        ++state.outcomes.counted;
    }
    if (state.outcomes.runs % 1000 == 0) {
        std::fprintf(stderr, "%s\n", FormatOutcomes().c_str());
    }
    return 0;
}

}  // namespace HalvoraFuzz
