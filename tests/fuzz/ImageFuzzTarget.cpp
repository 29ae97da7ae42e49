// The fuzz target: a picture's bytes are written to a file of the chosen
// format and opened as the viewer opens it: an Image (decoded in the
// separate decoding process), a Map of its cells, and the zone count. The
// decoder's own stream readers run in this process as well, so coverage
// guides the fuzzer through them.
//
// The same file is also counted a row at a time (the streamed count:
// halvora-decode's streamed reader, whose code also runs in this process over
// the bytes, and the streamed labeller): a file both paths count must give
// both the same number of zones.
//
// A crash here is a fault in our code. A decoder that dies is contained: the
// load fails with a box, which is counted.
#include "tests/fuzz/ImageFuzzTarget.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "decoder/DataCompleteness.h"
#include "decoder/StreamProbe.h"
#include "decoder/StreamedReader.h"
#include "error/MessageBox.h"
#include "error/TextConversion.h"
#include "graphics/Image.h"
#include "loader/PictureLoad.h"
#include "map/Map.h"
#include "map/MapZoneCounter.h"
#include "map/MemorySurface.h"
#include "zones/StreamedLabeller.h"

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
    // A load's box is sorted by how the load ended (RunOne); any other box
    // is counted here.
    Orvo::Error::SetMessagePresenter(
        [](const std::u16string&, const std::u16string& caption, unsigned int) {
            if (caption != u"Resim Yükleme Hatası") {
                ++Current().outcomes.otherBoxes;
            }
            return Orvo::Error::ButtonCode::Ok;
        });
    std::atexit([] {
        std::fprintf(stderr, "%s\n", FormatOutcomes().c_str());
        std::error_code ignored;
        std::filesystem::remove_all(Current().folder, ignored);
    });
}

// The streamed reader over the file in this process: rows are only counted.
void ReadRowsHere(const std::filesystem::path& file) {
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    std::uint64_t rows = 0;
    std::uint32_t declaredRows = 0;
    const auto reply = Orvo::Decoder::StreamedReader::Read(
        file.string(), fd, [&](std::uint32_t, std::uint32_t height) { declaredRows = height; },
        [&](const std::uint8_t*) {
            ++rows;
            return true;
        });
    close(fd);
    if (reply.stage == Orvo::Loader::DecodeProtocol::Stage::Decoded && rows != declaredRows) {
        std::abort();  // a picture answered whole must have given every row
    }
}

// The streamed count of the file; -1 when it was not counted that way.
std::int64_t CountStreamed(const std::filesystem::path& file) {
    std::optional<Orvo::Tessel::StreamedLabeller> labeller;
    Orvo::Loader::DecoderClient::RowReceiver receiver;
    receiver.begin = [&](std::uint32_t width, std::uint32_t) {
        labeller.emplace(static_cast<std::int32_t>(width));
        return Orvo::Loader::LoadOutcome(Orvo::Loader::LoadEnding::Loaded);
    };
    receiver.row = [&](const std::uint8_t* row) { labeller->AddPixelRow(row); };
    if (!Orvo::Loader::PictureLoad::LoadRows(file.string(), receiver).IsLoaded()) {
        return -1;
    }
    labeller->Finish();
    return static_cast<std::int64_t>(labeller->GetZoneCount());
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
           ", counted streamed " + std::to_string(o.streamedCounted) +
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
    ReadRowsHere(file);
    const std::int64_t streamed = CountStreamed(file);
    if (streamed >= 0) {
        ++state.outcomes.streamedCounted;
    }
    Orvo::Graphics::Image image(Orvo::Error::FromUtf8(file.string()), u"Harita Dosyası");
    using Orvo::Loader::LoadEnding;
    switch (image.GetLoadEnding()) {
        case LoadEnding::Loaded:
            break;
        case LoadEnding::DecoderCrashed:
            ++state.outcomes.decoderCrashes;
            break;
        case LoadEnding::DecoderTimedOut:
            ++state.outcomes.decoderTimeouts;
            break;
        default:
            ++state.outcomes.refused;
    }
    if (image.GetWidth() > 0 && image.GetHeight() > 0) {
        Orvo::Tessel::MemorySurface surface;
        Orvo::Tessel::Map map(&image, &surface);
        Orvo::Tessel::MapZoneCounter counter(&map);
        const std::int32_t zones = counter.CountZones();
        if (zones < 0 || (streamed >= 0 && streamed != zones)) {
            std::abort();  // the two paths must agree on a file both count
        }
        ++state.outcomes.counted;
    }
    if (state.outcomes.runs % 1000 == 0) {
        std::fprintf(stderr, "%s\n", FormatOutcomes().c_str());
    }
    return 0;
}

}  // namespace HalvoraFuzz
