// Orvo::Output::LabelImageWriter: the TIFF header, one directory of tags and
// the strips (see the header for the file's form).
//
// Layout: header | directory | values too long for their tag | strips.
//
//   classic: "II" 42, directory offset (32 bits); entries of 12 bytes (tag,
//            type, count 32, value or offset 32)
//   BigTIFF: "II" 43, 8, 0, directory offset (64 bits); entries of 20 bytes
//            (tag, type, count 64, value or offset 64)
//
// A value that fits in the entry's last field is stored there, left-aligned;
// a longer one (the resolutions in classic TIFF, the strip tables of more
// than one or two strips) follows the directory.
#include "output/LabelImageWriter.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <stdexcept>
#include <vector>

#include "error/WorkProgress.h"

namespace Orvo::Output {

namespace {

// The bytes of a strip, roughly: whole rows, at least one.
constexpr std::uint64_t StripTarget = 256 * 1024;

enum Type : std::uint16_t { Short = 3, Long = 4, Rational = 5, Long8 = 16 };

// Little-endian bytes of the header, the directory and the long values.
class Bytes {
public:
    void Put(std::uint64_t value, int size) {
        for (int i = 0; i < size; ++i) {
            data.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        }
    }
    std::vector<std::uint8_t> data;
};

struct Entry {
    std::uint16_t tag;
    std::uint16_t type;
    std::vector<std::uint64_t> values;  // a rational as two values
};

int TypeSize(std::uint16_t type) {
    switch (type) {
        case Short:
            return 2;
        case Long:
            return 4;
        default:
            return 8;  // Rational: two Longs; Long8
    }
}

// How many values of the type an entry counts: a rational is one value of
// two numbers.
std::uint64_t CountOf(const Entry& entry) {
    return entry.type == Rational ? entry.values.size() / 2 : entry.values.size();
}

void PutValues(Bytes& out, const Entry& entry) {
    const int size = entry.type == Rational ? 4 : TypeSize(entry.type);
    for (std::uint64_t value : entry.values) {
        out.Put(value, size);
    }
}

}  // namespace

bool LabelImageWriter::Write(const std::uint32_t* labels, std::int32_t width, std::int32_t height,
                             const ByteSink& sink, Form form) {
    if (width <= 0 || height <= 0) {
        throw std::invalid_argument("label image: the size must be positive");
    }
    if (labels == nullptr) {
        throw std::invalid_argument("label image: no labels");
    }
    const auto w = static_cast<std::uint64_t>(width);
    const auto h = static_cast<std::uint64_t>(height);
    const std::uint64_t rowBytes = w * 4;
    const std::uint64_t rowsPerStrip = std::clamp<std::uint64_t>(StripTarget / rowBytes, 1, h);
    const std::uint64_t strips = (h + rowsPerStrip - 1) / rowsPerStrip;
    const std::uint64_t pixelBytes = rowBytes * h;

    // Classic TIFF when everything, with a generous allowance for the header,
    // the directory and the strip tables, fits below 4 GiB.
    const std::uint64_t tableAllowance = 4096 + 2 * 8 * strips;
    const bool big = form == Form::Big ||
                     pixelBytes + tableAllowance > std::numeric_limits<std::uint32_t>::max();
    const int offsetSize = big ? 8 : 4;
    const std::uint16_t offsetType = big ? Long8 : Long;

    std::vector<Entry> entries = {
        {256, Long, {w}},             // image width
        {257, Long, {h}},             // image length
        {258, Short, {32}},           // bits per sample
        {259, Short, {1}},            // compression: none
        {262, Short, {1}},            // photometric: black is zero
        {273, offsetType, {}},        // strip offsets (below)
        {277, Short, {1}},            // samples per pixel
        {278, Long, {rowsPerStrip}},  // rows per strip
        {279, offsetType, {}},        // strip byte counts (below)
        {282, Rational, {1, 1}},      // x resolution
        {283, Rational, {1, 1}},      // y resolution
        {284, Short, {1}},            // planar configuration: chunky
        {296, Short, {1}},            // resolution unit: none
        {339, Short, {1}},            // sample format: unsigned integer
    };
    Entry& offsets = entries[5];
    Entry& counts = entries[8];

    const std::uint64_t headerSize = big ? 16 : 8;
    const std::uint64_t entrySize = big ? 20 : 12;
    const std::uint64_t directorySize =
        (big ? 8 : 2) + entries.size() * entrySize + static_cast<std::uint64_t>(offsetSize);
    auto longBytes = [&](const Entry& entry) {
        const std::uint64_t bytes =
            CountOf(entry) * static_cast<std::uint64_t>(TypeSize(entry.type));
        return bytes > static_cast<std::uint64_t>(offsetSize) ? bytes : 0;
    };
    // The strip tables' lengths do not depend on their values.
    offsets.values.assign(strips, 0);
    counts.values.assign(strips, 0);
    std::uint64_t extra = 0;
    for (const Entry& entry : entries) {
        extra += longBytes(entry);
    }
    std::uint64_t position = headerSize + directorySize + extra;
    for (std::uint64_t s = 0; s < strips; ++s) {
        const std::uint64_t rows = std::min(rowsPerStrip, h - s * rowsPerStrip);
        offsets.values[s] = position;
        counts.values[s] = rows * rowBytes;
        position += rows * rowBytes;
    }

    Bytes head;
    if (big) {
        head.Put('I' | ('I' << 8), 2);
        head.Put(43, 2);
        head.Put(8, 2);
        head.Put(0, 2);
        head.Put(headerSize, 8);
    } else {
        head.Put('I' | ('I' << 8), 2);
        head.Put(42, 2);
        head.Put(headerSize, 4);
    }
    head.Put(entries.size(), big ? 8 : 2);
    Bytes tail;
    std::uint64_t tailAt = headerSize + directorySize;
    for (const Entry& entry : entries) {
        head.Put(entry.tag, 2);
        head.Put(entry.type, 2);
        head.Put(CountOf(entry), offsetSize);
        if (longBytes(entry) != 0) {
            head.Put(tailAt + tail.data.size(), offsetSize);
            PutValues(tail, entry);
        } else {
            Bytes inline_;
            PutValues(inline_, entry);
            inline_.data.resize(static_cast<std::size_t>(offsetSize), 0);
            head.data.insert(head.data.end(), inline_.data.begin(), inline_.data.end());
        }
    }
    head.Put(0, offsetSize);  // no next directory
    if (!sink(head.data.data(), head.data.size()) ||
        (!tail.data.empty() && !sink(tail.data.data(), tail.data.size()))) {
        return false;
    }

    // The strips, straight from the labels on a little-endian machine.
    std::vector<std::uint32_t> swapped;
    for (std::uint64_t s = 0; s < strips; ++s) {
        Error::ReportWork(Error::WorkStage::Writing, s * rowsPerStrip, h);
        Error::ThrowIfWorkCancelled();
        const std::uint32_t* first = labels + s * rowsPerStrip * w;
        const std::uint64_t values = counts.values[s] / 4;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(first);
        if constexpr (std::endian::native == std::endian::big) {
            swapped.assign(first, first + values);
            for (std::uint32_t& value : swapped) {
                value = ((value & 0xFFu) << 24) | ((value & 0xFF00u) << 8) |
                        ((value >> 8) & 0xFF00u) | (value >> 24);
            }
            bytes = reinterpret_cast<const std::uint8_t*>(swapped.data());
        }
        if (!sink(bytes, static_cast<std::size_t>(values * 4))) {
            return false;
        }
    }
    Error::ReportWork(Error::WorkStage::Writing, h, h);
    return true;
}

LabelImageWriter::Outcome LabelImageWriter::WriteFile(const std::string& path,
                                                      const std::uint32_t* labels,
                                                      std::int32_t width, std::int32_t height,
                                                      Output::WriteFailure& failure, Form form) {
    failure = {};
    if (width <= 0 || height <= 0 || labels == nullptr) {
        return Outcome::BadSize;
    }
    Output::AtomicFile file(path);
    // The file is discarded on every way out but a commit (its destructor).
    const bool written = file.Open() &&
                         Write(
                             labels, width, height,
                             [&file](const std::uint8_t* bytes, std::size_t size) {
                                 return file.Write(bytes, size);
                             },
                             form) &&
                         file.Commit();
    if (!written) {
        file.Discard();
        failure = file.GetFailure();
        return Outcome::FileFailed;
    }
    return Outcome::Written;
}

}  // namespace Orvo::Output
