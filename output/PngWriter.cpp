// Orvo::Output::PngWriter: the palette search, then the encoder: unfiltered
// pictures (every palette picture) through ParallelPngEncoder, filtered RGB
// pictures through libpng driven row by row into an AtomicFile.
//
// libpng reports its own errors by longjmp. The one function that calls it
// (Encode) therefore holds no object with a destructor, and every buffer is
// made by the caller before it. The file's write callback turns a refused
// write into such an error at once, so a full disk stops the compression
// instead of running it to the end.
#include "output/PngWriter.h"

#include <png.h>
#include <zlib.h>

#include <array>
#include <csetjmp>
#include <memory>
#include <new>
#include <vector>

#include "error/WorkProgress.h"
#include "output/ParallelPngEncoder.h"

namespace Orvo::Output {

namespace {

// Colours as 0xRRGGBB + 1 (0 marks a free slot) in open addressing, with the
// last colour looked up kept aside: zone maps repeat a colour along a row.
class Palette {
public:
    static constexpr std::uint32_t Limit = 256;

    // Answers the colour's index, adding it when new; Limit when full.
    std::uint32_t IndexOf(const std::uint8_t* rgb) {
        const std::uint32_t key =
            ((std::uint32_t(rgb[0]) << 16) | (std::uint32_t(rgb[1]) << 8) | rgb[2]) + 1;
        if (key == lastKey) {
            return lastIndex;
        }
        std::size_t slot = (key * 2654435761u) >> (32 - SlotBits);
        while (keys[slot] != 0 && keys[slot] != key) {
            slot = (slot + 1) & (Slots - 1);
        }
        if (keys[slot] == 0) {
            if (count == Limit) {
                return Limit;
            }
            keys[slot] = key;
            indices[slot] = static_cast<std::uint8_t>(count);
            colours[count] = key - 1;
            ++count;
        }
        lastKey = key;
        lastIndex = indices[slot];
        return lastIndex;
    }

    std::uint32_t Size() const { return count; }
    std::uint32_t Colour(std::uint32_t index) const { return colours[index]; }

private:
    static constexpr unsigned SlotBits = 10;
    static constexpr std::size_t Slots = std::size_t{1} << SlotBits;
    std::array<std::uint32_t, Slots> keys{};
    std::array<std::uint8_t, Slots> indices{};
    std::array<std::uint32_t, Limit> colours{};
    std::uint32_t count = 0;
    std::uint32_t lastKey = 0;
    std::uint32_t lastIndex = 0;
};

// Reads every row once; answers false at the 257th colour. Progress is
// counted over both passes (2 x height rows).
bool CollectPalette(std::int32_t width, std::int32_t height, const PngWriter::RgbRowSource& rows,
                    std::uint8_t* rgb, Palette& palette) {
    for (std::int32_t y = 0; y < height; ++y) {
        Error::ReportWork(Error::WorkStage::Writing, std::uint64_t(y), 2 * std::uint64_t(height));
        Error::ThrowIfWorkCancelled();
        rows(y, rgb);
        const std::uint8_t* pixel = rgb;
        for (std::int32_t x = 0; x < width; ++x, pixel += 3) {
            if (palette.IndexOf(pixel) == Palette::Limit) {
                return false;
            }
        }
    }
    return true;
}

int FilterFlags(PngWriter::RowFilter filter) {
    switch (filter) {
        case PngWriter::RowFilter::None:
            return PNG_FILTER_NONE;
        case PngWriter::RowFilter::Sub:
            return PNG_FILTER_SUB;
        case PngWriter::RowFilter::Up:
            return PNG_FILTER_UP;
        case PngWriter::RowFilter::Average:
            return PNG_FILTER_AVG;
        case PngWriter::RowFilter::Paeth:
            return PNG_FILTER_PAETH;
        case PngWriter::RowFilter::All:
            return PNG_ALL_FILTERS;
    }
    return PNG_FILTER_NONE;
}

// What Encode needs, made before it runs: a filtered RGB picture (palette
// pictures and unfiltered ones go to ParallelPngEncoder).
struct EncodeJob {
    AtomicFile* file = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    const PngWriter::RgbRowSource* rows = nullptr;
    const PngWriter::Settings* settings = nullptr;
    std::uint8_t* rgb = nullptr;  // width * 3 bytes
    bool fileFailed = false;
};

void WriteData(png_structp png, png_bytep data, png_size_t size) {
    auto* job = static_cast<EncodeJob*>(png_get_io_ptr(png));
    if (!job->file->Write(data, size)) {
        job->fileFailed = true;
        png_error(png, "write failed");
    }
}

void FlushData(png_structp) {}

// libpng prints nothing: the outcome says what happened.
void IgnoreMessage(png_structp, png_const_charp) {}

void ErrorExit(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

// The libpng calls. No local here has a destructor (see the file's header);
// an exception from the row source or a cancel passes through to Write,
// which cleans up.
bool Encode(png_structp png, png_infop info, EncodeJob& job) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_set_write_fn(png, &job, &WriteData, &FlushData);
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    png_set_compression_level(png, job.settings->level);
    png_set_compression_strategy(png, job.settings->runLength ? Z_RLE : Z_DEFAULT_STRATEGY);
    png_set_compression_buffer_size(png, 1u << 17);
    png_set_IHDR(png, info, static_cast<png_uint_32>(job.width),
                 static_cast<png_uint_32>(job.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, FilterFlags(job.settings->filter));
    png_write_info(png, info);
    // After a palette pass (cut short by the 257th colour) this is the
    // second half of the work.
    const std::uint64_t passes = job.settings->tryPalette ? 2 : 1;
    const std::uint64_t before = job.settings->tryPalette ? std::uint64_t(job.height) : 0;
    for (std::int32_t y = 0; y < job.height; ++y) {
        Error::ReportWork(Error::WorkStage::Writing, before + std::uint64_t(y),
                          passes * std::uint64_t(job.height));
        Error::ThrowIfWorkCancelled();
        (*job.rows)(y, job.rgb);
        png_write_row(png, job.rgb);
    }
    png_write_end(png, info);
    return true;
}

// Runs Encode with the libpng objects it needs and commits or discards the
// file by the outcome.
PngWriter::Outcome RunEncoder(AtomicFile& file, EncodeJob& job) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, &ErrorExit, &IgnoreMessage);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr) {
        png_destroy_write_struct(&png, &info);
        file.Discard();
        return PngWriter::Outcome::EncoderFailed;
    }
    bool encoded = false;
    try {
        encoded = Encode(png, info, job);
    } catch (...) {
        png_destroy_write_struct(&png, &info);
        file.Discard();
        throw;
    }
    png_destroy_write_struct(&png, &info);
    if (!encoded) {
        file.Discard();
        return job.fileFailed ? PngWriter::Outcome::FileFailed : PngWriter::Outcome::EncoderFailed;
    }
    return file.Commit() ? PngWriter::Outcome::Written : PngWriter::Outcome::FileFailed;
}

// Unfiltered pictures: compressed on several threads, committed or
// discarded by the outcome.
PngWriter::Outcome RunParallel(AtomicFile& file, const ParallelPngEncoder::Picture& picture,
                               const PngWriter::Settings& settings,
                               ParallelPngEncoder::Progress progress) {
    const bool fast = settings.fastDeflate && picture.palette.empty();
    const ParallelPngEncoder::Compression compression{
        fast ? ParallelPngEncoder::Deflater::Fast : ParallelPngEncoder::Deflater::Zlib,
        settings.level, settings.runLength ? Z_RLE : Z_DEFAULT_STRATEGY};
    ParallelPngEncoder::Result result = ParallelPngEncoder::Result::EncoderFailed;
    try {
        result = ParallelPngEncoder::Write(file, picture, compression, progress);
    } catch (const std::bad_alloc&) {
        result = ParallelPngEncoder::Result::EncoderFailed;
    } catch (...) {
        file.Discard();
        throw;
    }
    switch (result) {
        case ParallelPngEncoder::Result::Written:
            return file.Commit() ? PngWriter::Outcome::Written : PngWriter::Outcome::FileFailed;
        case ParallelPngEncoder::Result::FileFailed:
            file.Discard();
            return PngWriter::Outcome::FileFailed;
        case ParallelPngEncoder::Result::EncoderFailed:
            break;
    }
    file.Discard();
    return PngWriter::Outcome::EncoderFailed;
}

}  // namespace

std::uint32_t PngWriter::CountColours(std::int32_t width, std::int32_t height,
                                      const RgbRowSource& rows) {
    if (width <= 0 || height <= 0) {
        return 0;
    }
    std::vector<std::uint8_t> rgb(std::size_t(width) * 3);
    auto palette = std::make_unique<Palette>();
    return CollectPalette(width, height, rows, rgb.data(), *palette) ? palette->Size()
                                                                     : Palette::Limit + 1;
}

PngWriter::Outcome PngWriter::Write(AtomicFile& file, std::int32_t width, std::int32_t height,
                                    const RgbRowSource& rows, const Settings& settings) {
    if (width <= 0 || height <= 0) {
        file.Discard();
        return Outcome::BadSize;
    }
    if (!file.Open()) {
        return Outcome::FileFailed;
    }
    std::vector<std::uint8_t> rgb;
    std::unique_ptr<Palette> palette;
    try {
        rgb.resize(std::size_t(width) * 3);
        if (settings.tryPalette) {
            palette = std::make_unique<Palette>();
            if (!CollectPalette(width, height, rows, rgb.data(), *palette)) {
                palette.reset();
            }
        }
    } catch (const std::bad_alloc&) {
        file.Discard();
        return Outcome::EncoderFailed;
    } catch (...) {
        file.Discard();
        throw;
    }
    const std::uint64_t passes = settings.tryPalette ? 2 : 1;
    const ParallelPngEncoder::Progress progress{settings.tryPalette ? std::uint64_t(height) : 0,
                                                passes * std::uint64_t(height)};
    if (palette) {
        // Palette pictures are never filtered.
        std::vector<std::uint8_t> colours;
        for (std::uint32_t i = 0; i < palette->Size(); ++i) {
            const std::uint32_t colour = palette->Colour(i);
            colours.insert(colours.end(), {static_cast<std::uint8_t>(colour >> 16),
                                           static_cast<std::uint8_t>(colour >> 8),
                                           static_cast<std::uint8_t>(colour)});
        }
        ParallelPngEncoder::Picture picture{
            width, height, colours, [&](std::int32_t y, std::uint8_t* row) {
                rows(y, rgb.data());
                const std::uint8_t* pixel = rgb.data();
                for (std::int32_t x = 0; x < width; ++x, pixel += 3) {
                    row[x] = static_cast<std::uint8_t>(palette->IndexOf(pixel));
                }
            }};
        return RunParallel(file, picture, settings, progress);
    }
    if (settings.filter == RowFilter::None) {
        return RunParallel(file, {width, height, {}, rows}, settings, progress);
    }
    EncodeJob job;
    job.file = &file;
    job.width = width;
    job.height = height;
    job.rows = &rows;
    job.settings = &settings;
    job.rgb = rgb.data();
    return RunEncoder(file, job);
}

PngWriter::Outcome PngWriter::WriteIndexed(AtomicFile& file, std::int32_t width,
                                           std::int32_t height,
                                           std::span<const std::uint8_t> palette,
                                           const IndexRowSource& rows, const Settings& settings) {
    if (width <= 0 || height <= 0 || palette.empty() || palette.size() % 3 != 0 ||
        palette.size() > 3 * Palette::Limit) {
        file.Discard();
        return Outcome::BadSize;
    }
    if (!file.Open()) {
        return Outcome::FileFailed;
    }
    return RunParallel(file, {width, height, palette, rows}, settings, {0, std::uint64_t(height)});
}

PngWriter::Outcome PngWriter::WriteFile(const std::string& path, std::int32_t width,
                                        std::int32_t height, const RgbRowSource& rows,
                                        WriteFailure& failure, const Settings& settings) {
    AtomicFile file(path);
    const Outcome outcome = Write(file, width, height, rows, settings);
    failure = file.GetFailure();
    return outcome;
}

}  // namespace Orvo::Output
