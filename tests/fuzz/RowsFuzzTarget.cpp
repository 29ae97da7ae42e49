// The row readers' fuzz target: each input is read four ways (PNG and BMP,
// from memory and from a memory file), and the readers' contract checked.
#include "tests/fuzz/RowsFuzzTarget.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "decoder/FileBytes.h"
#include "decoder/StreamedReader.h"

namespace HalvoraFuzz {

namespace {

using Orvo::Decoder::FileBytes;
using Orvo::Decoder::StreamedReader;
using Orvo::Loader::DecodeProtocol::Stage;

void ReadChecked(const std::string& name, FileBytes& bytes) {
    bool announced = false;
    std::uint32_t declaredRows = 0;
    std::uint64_t rows = 0;
    const auto reply = StreamedReader::Read(
        name, bytes,
        [&](std::uint32_t width, std::uint32_t height) {
            if (announced || width == 0 || height == 0) {
                std::abort();  // one size, never empty
            }
            announced = true;
            declaredRows = height;
        },
        [&](const std::uint8_t*) {
            if (!announced) {
                std::abort();  // rows only after the size
            }
            ++rows;
            return true;
        });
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

}  // namespace

int RunRows(const std::uint8_t* data, std::size_t size) {
    for (const char* name : {"input.png", "input.bmp"}) {
        FileBytes inMemory = FileBytes::InMemory(data, size);
        ReadChecked(name, inMemory);
    }
    // Through a descriptor: the window that moves with the reader.
    const int fd = memfd_create("rows-fuzz", MFD_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    if (write(fd, data, size) == static_cast<ssize_t>(size)) {
        for (const char* name : {"input.png", "input.bmp"}) {
            FileBytes fromFile = FileBytes::FromDescriptor(fd);
            ReadChecked(name, fromFile);
        }
    }
    close(fd);
    return 0;
}

}  // namespace HalvoraFuzz
