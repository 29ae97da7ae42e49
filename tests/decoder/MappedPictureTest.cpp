// The decoder's view of the picture file: the file's own pages, mapped, with
// what is not a whole regular file within the cap refused; and a file cut
// short under the mapping answered with the prepared record instead of a
// crash.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "decoder/MappedPicture.h"
#include "support/TemporaryFolder.h"

namespace {

using Orvo::Decoder::MappedPicture;
namespace fs = std::filesystem;

class MappedPictureTest : public testing::Test {
protected:
    fs::path Write(const std::string& name, const std::string& bytes) {
        const fs::path file = folder.path / name;
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }
    HalvoraTest::TemporaryFolder folder{"mapped-picture-test"};
};

// Bytes of a pattern that differs from page to page.
std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 7 + i / 4096) & 0xFF);
    }
    return bytes;
}

TEST_F(MappedPictureTest, AWholeFileIsMappedAsItIs) {
    for (std::size_t size : {std::size_t{1}, std::size_t{4096}, std::size_t{3 * 4096 + 17}}) {
        const std::string bytes = Pattern(size);
        const fs::path file = Write("harita.bmp", bytes);
        const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        MappedPicture picture;
        EXPECT_EQ(picture.Open(fd, size), MappedPicture::Got::Whole) << size;
        EXPECT_TRUE(picture.IsMapped());
        const auto view = picture.GetBytes();
        ASSERT_EQ(view.size(), size);
        EXPECT_EQ(std::memcmp(view.data(), bytes.data(), size), 0) << size;
        close(fd);
    }
}

TEST_F(MappedPictureTest, WhatIsNoWholeRegularFileWithinTheCapIsRefused) {
    const fs::path empty = Write("bos.png", "");
    const fs::path large = Write("buyuk.png", Pattern(5000));
    const fs::path fifo = folder.path / "boru.png";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        fs::path path;
        std::uint64_t cap;
        MappedPicture::Got expected;
    };
    for (const Case& c : {Case{empty, 100, MappedPicture::Got::Empty},
                          Case{large, 4999, MappedPicture::Got::TooLarge},
                          Case{large, 5000, MappedPicture::Got::Whole},
                          Case{fifo, 100, MappedPicture::Got::NotAFile},
                          Case{folder.path, 100, MappedPicture::Got::NotAFile}}) {
        const int fd = open(c.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(fd, 0) << c.path;
        MappedPicture picture;
        EXPECT_EQ(picture.Open(fd, c.cap), c.expected) << c.path << " cap " << c.cap;
        close(fd);
    }
}

// Cut short under the mapping: touching a page past the new end would end the
// process with SIGBUS; guarded, the process writes the prepared record and
// exits with status 0.
TEST_F(MappedPictureTest, AFileCutShortUnderTheMappingIsAnsweredNotACrash) {
    const std::size_t size = 64 * 4096;
    const fs::path file = Write("kesik.bmp", Pattern(size));
    int answer[2];
    ASSERT_EQ(pipe(answer), 0);
    const char record[] = "kayip sayfa";
    EXPECT_EXIT(
        {
            const int fd = open(file.c_str(), O_RDONLY);
            MappedPicture picture;
            if (fd < 0 || picture.Open(fd, size) != MappedPicture::Got::Whole ||
                !MappedPicture::GuardLostPages(answer[1], record, sizeof record) ||
                truncate(file.c_str(), 4096) != 0) {
                _exit(7);
            }
            volatile std::uint8_t sum = 0;
            for (std::uint8_t byte : picture.GetBytes()) {
                sum = sum + byte;
            }
            _exit(8);  // every byte read: the cut was not seen
        },
        testing::ExitedWithCode(0), "");
    close(answer[1]);
    char got[sizeof record] = {};
    EXPECT_EQ(read(answer[0], got, sizeof got), static_cast<ssize_t>(sizeof record));
    EXPECT_STREQ(got, record);
    close(answer[0]);
}

}  // namespace
