// The label image: read back by a small TIFF reader of the test's own and by
// the image library, it equals the labels; a failing sink stops the writer.
#include <FreeImage.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "error/WorkProgress.h"
#include "output/LabelImageWriter.h"
#include "support/TemporaryFolder.h"

namespace {

using Orvo::Output::LabelImageWriter;

// Writes label pictures with LabelImageWriter and checks that the same labels come back.
// WriteToMemory gathers the bytes given to the sink, and TiffReader decodes them independently of
// the image library, which serves as a second reader. The file tests then compare WriteFile's
// output with those bytes and look at what failures and a cancel leave on disk. Labels come from
// generators with fixed seeds, so a failing picture is the same on each run.
std::vector<std::uint8_t> WriteToMemory(const std::vector<std::uint32_t>& labels,
                                        std::int32_t width, std::int32_t height,
                                        LabelImageWriter::Form form) {
    std::vector<std::uint8_t> file;
    const bool written = LabelImageWriter::Write(
        labels.data(), width, height,
        [&](const std::uint8_t* bytes, std::size_t size) {
            // Pieces are joined in the order of the calls, so the writer has to produce the file
            // front to back without going back to patch it.
            file.insert(file.end(), bytes, bytes + size);
            return true;
        },
        form);
    EXPECT_TRUE(written);
    return file;
}

// A reader for what the writer claims to write: little-endian TIFF or
// BigTIFF, one grey unsigned 32-bit sample, uncompressed strips. Fails the
// test on anything else.
struct TiffReader {
    const std::vector<std::uint8_t>& file;
    bool big = false;

    // Builds the value from its lowest byte up: the bytes 2A 00 give 0x2A + (0 << 8) = 42. Being
    // computed, the result does not depend on the byte order of the machine.
    std::uint64_t Get(std::uint64_t at, int size) const {
        EXPECT_LE(at + static_cast<std::uint64_t>(size), file.size());
        // EXPECT_LE records the failure but does not return, so the range is tested again to keep
        // the loop from reading past the vector.
        if (at + static_cast<std::uint64_t>(size) > file.size()) {
            return 0;
        }
        std::uint64_t value = 0;
        for (int i = 0; i < size; ++i) {
            value |= std::uint64_t{file[at + i]} << (8 * i);
        }
        return value;
    }

    // Sizes of the TIFF integer types: 3 is a 16-bit and 4 a 32-bit number. Anything else is taken
    // as 8 bytes, which fits the 64-bit offsets of BigTIFF.
    static int TypeSize(std::uint64_t type) { return type == 3 ? 2 : type == 4 ? 4 : 8; }

    // The values of every tag (a rational as its numerator, denominator).
    std::vector<std::uint32_t> Read(std::int32_t& width, std::int32_t& height) {
        EXPECT_EQ(Get(0, 2), 0x4949u);  // "II"
        // 42 marks a classic TIFF and 43 a BigTIFF; the widths of the offsets, counts and entries
        // below follow from it.
        const std::uint64_t magic = Get(2, 2);
        EXPECT_TRUE(magic == 42 || magic == 43);
        big = magic == 43;
        const int offsetSize = big ? 8 : 4;
        // BigTIFF keeps its offset size and a reserved field in bytes 4 to 7, so its directory
        // offset starts at byte 8.
        std::uint64_t directory = big ? Get(8, 8) : Get(4, 4);
        const std::uint64_t entries = Get(directory, big ? 8 : 2);
        std::uint64_t at = directory + (big ? 8 : 2);
        std::vector<std::uint64_t> offsets, counts;
        std::uint64_t rowsPerStrip = 0;
        std::uint16_t lastTag = 0;
        // An entry is a 2-byte tag, a 2-byte type, a count and a value field. That makes 2 + 2 + 4
        // + 4 = 12 bytes in the classic form and 2 + 2 + 8 + 8 = 20 in BigTIFF.
        for (std::uint64_t e = 0; e < entries; ++e, at += big ? 20 : 12) {
            const auto tag = static_cast<std::uint16_t>(Get(at, 2));
            // Strictly greater, so a tag that appears twice fails as well as one out of order.
            EXPECT_GT(tag, lastTag) << "tags ascending";
            lastTag = tag;
            const std::uint64_t type = Get(at + 2, 2);
            const std::uint64_t count = Get(at + 4, offsetSize);
            const int size = type == 5 ? 8 : TypeSize(type);
            std::uint64_t where = at + 4 + offsetSize;
            // Values that fit the entry's last field stand in it directly; otherwise the field
            // holds their offset. Two 32-bit strip offsets take 8 bytes, so they are inline in
            // BigTIFF but stored elsewhere in a classic file.
            if (count * size > static_cast<std::uint64_t>(offsetSize)) {
                where = Get(where, offsetSize);
            }
            std::vector<std::uint64_t> values;
            for (std::uint64_t i = 0; i < count; ++i) {
                // For a rational only the 4-byte numerator is kept, while the step of 8 still
                // skips its denominator.
                values.push_back(type == 5 ? Get(where + i * 8, 4) : Get(where + i * size, size));
            }
            // Tags that shape the picture are kept, those with one permitted value are checked,
            // and the rest are passed over. A tag with no values makes at(0) throw, which fails
            // the test.
            switch (tag) {
                case 256:
                    width = static_cast<std::int32_t>(values.at(0));
                    break;
                case 257:
                    height = static_cast<std::int32_t>(values.at(0));
                    break;
                case 258:
                    EXPECT_EQ(values.at(0), 32u);
                    break;
                case 259:
                    EXPECT_EQ(values.at(0), 1u);
                    break;
                case 262:
                    EXPECT_EQ(values.at(0), 1u);
                    break;
                case 273:
                    offsets = values;
                    break;
                case 277:
                    EXPECT_EQ(values.at(0), 1u);
                    break;
                case 278:
                    rowsPerStrip = values.at(0);
                    break;
                case 279:
                    counts = values;
                    break;
                case 339:
                    EXPECT_EQ(values.at(0), 1u);
                    break;
                default:
                    break;
            }
        }
        // After the loop, at stands just past the last entry, where the offset of the next
        // directory is stored; zero ends the chain.
        EXPECT_EQ(Get(at, offsetSize), 0u) << "one directory";
        EXPECT_EQ(offsets.size(), counts.size());
        // Division rounded up, since the last strip may be shorter: 5 rows with 2 to a strip give
        // (5 + 1) / 2 = 3 strips.
        EXPECT_EQ(offsets.size(), (height + rowsPerStrip - 1) / rowsPerStrip);
        std::vector<std::uint32_t> labels;
        for (std::size_t s = 0; s < offsets.size(); ++s) {
            // Strip counts are in bytes and a label takes four, hence the step. Joining the strips
            // in order gives the rows from the top down.
            for (std::uint64_t i = 0; i < counts[s]; i += 4) {
                labels.push_back(static_cast<std::uint32_t>(Get(offsets[s] + i, 4)));
            }
        }
        return labels;
    }
};

struct SizeCase {
    std::int32_t width;
    std::int32_t height;
};

std::vector<std::uint32_t> RandomLabels(std::mt19937& random, const SizeCase& size) {
    // The width is widened before the multiplication, so the product is not computed in 32 bits.
    std::vector<std::uint32_t> labels(static_cast<std::size_t>(size.width) * size.height);
    for (std::uint32_t& label : labels) {
        // Borders, small zone numbers and numbers far beyond 16 bits.
        const unsigned kind = random() % 3;
        label = kind == 0 ? 0 : kind == 1 ? random() % 300 : static_cast<std::uint32_t>(random());
    }
    return labels;
}

// One strip, several strips (the last shorter), one pixel, one long row.
const SizeCase Sizes[] = {{7, 5}, {300, 700}, {1, 1}, {70000, 2}};

TEST(LabelImageWriter, ReadBackEqualsTheLabelsInBothForms) {
    std::mt19937 random(42);
    for (const SizeCase& size : Sizes) {
        const std::vector<std::uint32_t> labels = RandomLabels(random, size);
        for (auto form : {LabelImageWriter::Form::Automatic, LabelImageWriter::Form::Big}) {
            const std::vector<std::uint8_t> file =
                WriteToMemory(labels, size.width, size.height, form);
            TiffReader reader{file};
            std::int32_t width = 0;
            std::int32_t height = 0;
            EXPECT_EQ(reader.Read(width, height), labels) << size.width << " x " << size.height;
            // The largest picture here has 300 * 700 * 4 = 840000 bytes of pixels, far below what
            // 32-bit offsets reach, so Automatic must choose the classic form.
            EXPECT_EQ(reader.big, form == LabelImageWriter::Form::Big);
            EXPECT_EQ(width, size.width);
            EXPECT_EQ(height, size.height);
        }
    }
}

TEST(LabelImageWriter, TheImageLibraryReadsTheLabelsAsUnsigned32BitPixels) {
    std::mt19937 random(7);
    for (const SizeCase& size : {Sizes[0], Sizes[1]}) {
        const std::vector<std::uint32_t> labels = RandomLabels(random, size);
        for (auto form : {LabelImageWriter::Form::Automatic, LabelImageWriter::Form::Big}) {
            SCOPED_TRACE(form == LabelImageWriter::Form::Big ? "BigTIFF" : "TIFF");
            std::vector<std::uint8_t> file = WriteToMemory(labels, size.width, size.height, form);
            // FreeImage reads from this buffer without taking a copy, so file has to outlive the
            // memory handle.
            FIMEMORY* memory = FreeImage_OpenMemory(file.data(), static_cast<DWORD>(file.size()));
            ASSERT_EQ(FreeImage_GetFileTypeFromMemory(memory, 0), FIF_TIFF);
            FIBITMAP* bitmap = FreeImage_LoadFromMemory(FIF_TIFF, memory, 0);
            ASSERT_NE(bitmap, nullptr);
            EXPECT_EQ(FreeImage_GetImageType(bitmap), FIT_UINT32);
            ASSERT_EQ(FreeImage_GetWidth(bitmap), static_cast<unsigned>(size.width));
            ASSERT_EQ(FreeImage_GetHeight(bitmap), static_cast<unsigned>(size.height));
            std::vector<std::uint32_t> read;
            for (std::int32_t y = 0; y < size.height; ++y) {
                // The library's rows run from the bottom of the picture.
                const auto* row = reinterpret_cast<const std::uint32_t*>(
                    FreeImage_GetScanLine(bitmap, size.height - 1 - y));
                read.insert(read.end(), row, row + size.width);
            }
            EXPECT_EQ(read, labels);
            FreeImage_Unload(bitmap);
            FreeImage_CloseMemory(memory);
        }
    }
}

TEST(LabelImageWriter, AFailedWriteStopsTheWriterAndIsReported) {
    std::mt19937 random(3);
    const std::vector<std::uint32_t> labels = RandomLabels(random, Sizes[1]);
    // How many times the sink is called for the whole file.
    int calls = 0;
    // A first run with a willing sink counts the calls, so that the loop below can refuse each of
    // them in turn.
    ASSERT_TRUE(
        LabelImageWriter::Write(labels.data(), 300, 700, [&](const std::uint8_t*, std::size_t) {
            ++calls;
            return true;
        }));
    // Guards the loop: with only a few calls there would be hardly any place in the middle of the
    // file to fail at.
    ASSERT_GT(calls, 3);
    for (int failing = 1; failing <= calls; ++failing) {
        int made = 0;
        const bool written = LabelImageWriter::Write(
            labels.data(), 300, 700,
            [&](const std::uint8_t*, std::size_t) { return ++made != failing; });
        EXPECT_FALSE(written) << "failing call " << failing;
        // Equality shows both that the failing call was reached and that none followed. With
        // failing at 2, the sink answers true, then false, and made has to stay at 2.
        EXPECT_EQ(made, failing) << "no call after the failure";
    }
}

// A fresh folder per test, removed afterwards.
class LabelImageFile : public testing::Test {
protected:
    static std::vector<std::uint8_t> ReadAll(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        // The braces select the vector's constructor from two iterators. A file that cannot be
        // opened gives an empty vector.
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    HalvoraTest::TemporaryFolder temporary{"halvora-labels"};
    // Refers into temporary, so it must stay declared after it: members are initialised in the
    // order of declaration.
    const std::filesystem::path& folder = temporary.path;
};

TEST_F(LabelImageFile, WrittenFileReadsBackAsTheLabels) {
    std::mt19937 random(11);
    const std::vector<std::uint32_t> labels = RandomLabels(random, Sizes[1]);
    const auto path = folder / "labels.tif";
    Orvo::Output::WriteFailure failure;
    ASSERT_EQ(LabelImageWriter::WriteFile(path.string(), labels.data(), 300, 700, failure),
              LabelImageWriter::Outcome::Written);
    EXPECT_FALSE(failure.IsFailed());
    const std::vector<std::uint8_t> file = ReadAll(path);
    // WriteFile has to give the same bytes as the sink form, so what is tested on memory holds for
    // this file too.
    EXPECT_EQ(file, WriteToMemory(labels, 300, 700, LabelImageWriter::Form::Automatic));
    TiffReader reader{file};
    std::int32_t width = 0;
    std::int32_t height = 0;
    EXPECT_EQ(reader.Read(width, height), labels);
}

// A monitor that has cancelled from the start.
class CancelledMonitor : public Orvo::Error::WorkMonitor {
public:
    // Progress is ignored; the answer of IsCancelled alone drives the test.
    void Report(Orvo::Error::WorkStage, std::uint64_t, std::uint64_t) override {}
    bool IsCancelled() const override { return true; }
};

TEST_F(LabelImageFile, AFailedOrCancelledWriteLeavesNothingOrTheOldFile) {
    const std::vector<std::uint32_t> labels(300 * 700, 5);
    Orvo::Output::WriteFailure failure;
    // A full device refuses the first write.
    EXPECT_EQ(LabelImageWriter::WriteFile("/dev/full", labels.data(), 300, 700, failure),
              LabelImageWriter::Outcome::FileFailed);
    EXPECT_TRUE(failure.IsFailed());
    EXPECT_EQ(failure.errorNumber, ENOSPC);
    // A folder that does not exist.
    EXPECT_EQ(LabelImageWriter::WriteFile((folder / "missing" / "labels.tif").string(),
                                          labels.data(), 300, 700, failure),
              LabelImageWriter::Outcome::FileFailed);
    // The same failure object still held the full device's error, so this also shows that a new
    // failure replaces the old one.
    EXPECT_EQ(failure.stage, Orvo::Output::WriteFailure::Stage::Open);
    // A cancel while writing over an existing file keeps the file's bytes
    // and leaves no temporary beside it.
    const auto path = folder / "labels.tif";
    // The temporary stream closes at the end of the statement, so the old bytes are in the file
    // before the writer starts.
    std::ofstream(path) << "old bytes";
    {
        CancelledMonitor monitor;
        // The inner block ends the monitor's scope before the WriteFile call at the end of the
        // test, which must run without a cancel.
        Orvo::Error::ScopedWorkMonitor scope(&monitor);
        EXPECT_THROW(LabelImageWriter::WriteFile(path.string(), labels.data(), 300, 700, failure),
                     Orvo::Error::WorkCancelled);
    }
    const std::vector<std::uint8_t> kept = ReadAll(path);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "old bytes");
    // Counts the folder's entries; labels.tif is the one expected, so a temporary would make it
    // two.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              1);
    // WriteFile reports an empty picture as an outcome, whereas Write throws for it, as the next
    // test shows.
    EXPECT_EQ(LabelImageWriter::WriteFile(path.string(), labels.data(), 0, 700, failure),
              LabelImageWriter::Outcome::BadSize);
}

TEST(LabelImageWriter, RefusesAnEmptyPictureOrNoLabels) {
    const std::vector<std::uint32_t> labels = {1};
    auto sink = [](const std::uint8_t*, std::size_t) { return true; };
    EXPECT_THROW(LabelImageWriter::Write(labels.data(), 0, 1, sink), std::invalid_argument);
    EXPECT_THROW(LabelImageWriter::Write(labels.data(), 1, -1, sink), std::invalid_argument);
    // The size is valid here, so the missing labels are the only reason to refuse.
    EXPECT_THROW(LabelImageWriter::Write(nullptr, 1, 1, sink), std::invalid_argument);
}

}  // namespace
