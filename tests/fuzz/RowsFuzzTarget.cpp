// The row readers' fuzz targets: each input is read four ways (PNG and BMP,
// from memory and from a memory file), or as a TIFF from a memory file, and
// the readers' contract checked.
#include "tests/fuzz/RowsFuzzTarget.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "decoder/FileBytes.h"
#include "decoder/StreamedReader.h"

namespace HalvoraFuzz {

namespace {

using Orvo::Decoder::FileBytes;
using Orvo::Decoder::StreamedReader;
using Orvo::Loader::DecodeProtocol::Stage;

// A reading of one input, handing its size and rows to the two callbacks.
using Reading = std::function<Orvo::Loader::DecodeProtocol::Reply(
    const StreamedReader::SizeAnnouncer&, const StreamedReader::RowWriter&)>;

// Thrown by the size announcer to refuse a picture before its rows.
struct Refused {};

// The most pixels a TIFF may declare here (the rows are never kept).
constexpr std::uint64_t TiffPixelLimit = std::uint64_t{1} << 26;

void ReadChecked(const Reading& read, std::uint64_t pixelLimit = 0) {
    bool announced = false;
    std::uint32_t declaredRows = 0;
    std::uint64_t rows = 0;
    Orvo::Loader::DecodeProtocol::Reply reply;
    try {
        reply = read(
            [&](std::uint32_t width, std::uint32_t height) {
                if (announced || width == 0 || height == 0) {
                    std::abort();  // one size, never empty
                }
                announced = true;
                declaredRows = height;
                if (pixelLimit != 0 && std::uint64_t{width} * height > pixelLimit) {
                    throw Refused();
                }
            },
            [&](const std::uint8_t*) {
                if (!announced) {
                    std::abort();  // rows only after the size
                }
                ++rows;
                return true;
            });
    } catch (const Refused&) {
        return;
    }
    if (reply.stage == Stage::Decoded && rows != declaredRows) {
        std::abort();  // whole means every row
    }
    if (reply.stage == Stage::NotStreamable && rows != 0) {
        std::abort();  // left to the library only before any row
    }
    if (rows > declaredRows) {
        std::abort();
    }
}

void ReadChecked(const std::string& name, FileBytes& bytes) {
    ReadChecked([&](const StreamedReader::SizeAnnouncer& announce,
                    const StreamedReader::RowWriter& writer) {
        return StreamedReader::Read(name, bytes, announce, writer);
    });
}

// The input in a memory file, for the readers that take a descriptor; -1
// when it cannot be made.
int MemoryFile(const std::uint8_t* data, std::size_t size) {
    const int fd = memfd_create("rows-fuzz", MFD_CLOEXEC);
    if (fd >= 0 && write(fd, data, size) != static_cast<ssize_t>(size)) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

int RunRows(const std::uint8_t* data, std::size_t size) {
    for (const char* name : {"input.png", "input.bmp"}) {
        FileBytes inMemory = FileBytes::InMemory(data, size);
        ReadChecked(name, inMemory);
    }
    // Through a descriptor: the window that moves with the reader.
    const int fd = MemoryFile(data, size);
    if (fd < 0) {
        return 0;
    }
    for (const char* name : {"input.png", "input.bmp"}) {
        FileBytes fromFile = FileBytes::FromDescriptor(fd);
        ReadChecked(name, fromFile);
    }
    close(fd);
    return 0;
}

int RunTiff(const std::uint8_t* data, std::size_t size) {
    const int fd = MemoryFile(data, size);
    if (fd < 0) {
        return 0;
    }
    ReadChecked(
        [fd](const StreamedReader::SizeAnnouncer& announce,
             const StreamedReader::RowWriter& writer) {
            return StreamedReader::Read("input.tif", fd, announce, writer);
        },
        TiffPixelLimit);
    close(fd);
    return 0;
}

}  // namespace HalvoraFuzz
