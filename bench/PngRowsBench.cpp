// The PNG rows alone: our reader (PngRows, the file in memory) against
// libpng row by row with the same output (blue, green, red, alpha), in this
// process, processor time per pixel, the median of five runs each,
// alternating.
//
//   png_rows_bench FILE.png...
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <vector>

#include "decoder/FileBytes.h"
#include "decoder/PngRows.h"

namespace {

using Orvo::Decoder::FileBytes;
using Orvo::Decoder::PngRows;

// Counts processor time of the whole process, so time spent waiting is left out. The cast makes
// the division keep fractions of a second.
double Seconds(std::clock_t since) {
    return static_cast<double>(std::clock() - since) / CLOCKS_PER_SEC;
}

// Our reader over the bytes; < 0 when it does not read them whole.
double OwnRows(const std::vector<std::uint8_t>& bytes, std::uint64_t& pixels) {
    const std::clock_t start = std::clock();
    FileBytes source = FileBytes::InMemory(bytes.data(), bytes.size());
    PngRows reader(source);
    // Start has to succeed before the header is used, since its width sizes the row buffer and its
    // height sets the number of NextRow calls.
    if (reader.Start() != PngRows::Ending::Row) {
        return -1;
    }
    const PngRows::Header& header = reader.GetHeader();
    // Widened before multiplying, so that four bytes per pixel cannot overflow 32 bits.
    std::vector<std::uint8_t> row(std::size_t{header.width} * 4);
    for (std::uint32_t y = 0; y < header.height; ++y) {
        if (reader.NextRow(row.data()) != PngRows::Ending::Row) {
            return -1;
        }
    }
    if (reader.Finish() != PngRows::Ending::Row) {
        return -1;
    }
    // Set only after a complete read: if every run fails, the caller's count stays 0.
    pixels = std::uint64_t{header.width} * header.height;
    return Seconds(start);
}

struct MemoryInput {
    // Borrowed: the vector must outlive the read.
    const std::vector<std::uint8_t>* bytes;
    std::size_t used;
};

void ReadFromMemory(png_structp png, png_bytep target, png_size_t wanted) {
    auto* input = static_cast<MemoryInput*>(png_get_io_ptr(png));
    // used never exceeds the size, so this subtraction cannot wrap, whereas used + wanted could.
    // png_error does not return; it jumps to the setjmp in LibpngRows, so the copy below is not
    // reached.
    if (input->bytes->size() - input->used < wanted) {
        png_error(png, "end of data");
    }
    std::copy_n(input->bytes->data() + input->used, wanted, target);
    input->used += wanted;
}

// libpng over the same bytes, transformed to the same rows.
double LibpngRows(const std::vector<std::uint8_t>& bytes) {
    const std::clock_t start = std::clock();
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        return -1;
    }
    MemoryInput input{&bytes, 0};
    png_set_read_fn(png, &input, ReadFromMemory);
    png_read_info(png, info);
    png_set_expand(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    // Must follow the transformations above: only then does png_get_rowbytes give the size of the
    // transformed row.
    png_read_update_info(png, info);
    std::vector<std::uint8_t> row(png_get_rowbytes(png, info));
    for (png_uint_32 y = 0; y < png_get_image_height(png, info); ++y) {
        png_read_row(png, row.data(), nullptr);
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return Seconds(start);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    // Of five sorted values this is index 2. A failed run is -1 and sorts first, so the median
    // turns negative once three runs fail. The list must not be empty.
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    std::printf("| file | ours ns/px | libpng ns/px |\n|---|---:|---:|\n");
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        // Read before either clock starts, so file access is not in the figures.
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        std::vector<double> ours;
        std::vector<double> theirs;
        std::uint64_t pixels = 0;
        for (int run = 0; run < 5; ++run) {
            ours.push_back(OwnRows(bytes, pixels));
            theirs.push_back(LibpngRows(bytes));
        }
        // Also keeps the division below from dividing by zero.
        if (pixels == 0 || Median(ours) < 0 || Median(theirs) < 0) {
            std::printf("| %s | not read | |\n", argv[i]);
            continue;
        }
        // For example, 0.02 s over 4,000,000 pixels prints as 5.00.
        std::printf("| %s | %.2f | %.2f |\n", argv[i], Median(ours) * 1e9 / pixels,
                    Median(theirs) * 1e9 / pixels);
    }
    return 0;
}
