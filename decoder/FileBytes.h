// FileBytes: a picture file's bytes for the readers that walk it from its
// start: either held in memory whole (the whole-picture decode, which has read
// the file already) or read from a descriptor with pread, a piece at a time
// (the streamed count, which never holds the file).
//
// A reader asks for the bytes at an offset. In memory they are answered in
// place; from a descriptor they are read into a window of WindowBytes (or the
// caller's own buffer), so that at most that much of the file is held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Orvo::Decoder {

class FileBytes {
public:
    // How a request ended: every byte asked for, a file that ends before
    // them, or a read that failed (errno in GetError()).
    enum class Got { Whole, Short, Failed };

    // The largest request View answers from a descriptor.
    static constexpr std::size_t WindowBytes = std::size_t{1} << 20;

    // The bytes of a file held in memory; they must outlive this.
    static FileBytes InMemory(const std::uint8_t* data, std::size_t size);
    // The bytes of the file open on `fd`, read with pread from offset 0.
    static FileBytes FromDescriptor(int fd);

    // Points `view` at `bytes` bytes (at most WindowBytes, and no more than
    // the file held when first read) from `offset`.
    Got View(std::uint64_t offset, std::size_t bytes, const std::uint8_t*& view);
    // Points `view` at up to `wanted` bytes from `offset`, as many as are at
    // hand in one piece (`got`, at least 1 when Whole): for long runs of data
    // taken as they come.
    Got ViewSome(std::uint64_t offset, std::size_t wanted, const std::uint8_t*& view,
                 std::size_t& got);
    // Points `view` at `bytes` bytes from `offset`: in place when in memory,
    // else read into `scratch` (grown to fit).
    Got ViewInto(std::uint64_t offset, std::size_t bytes, std::vector<std::uint8_t>& scratch,
                 const std::uint8_t*& view);
    // The file's size in bytes (0 when it cannot be told).
    std::uint64_t GetSize() const;
    // The errno of the last Failed request.
    int GetError() const { return error; }

private:
    FileBytes() = default;
    Got Fill(std::uint64_t offset, std::size_t bytes, std::uint8_t* target);

    const std::uint8_t* memory = nullptr;
    std::size_t memorySize = 0;
    int fd = -1;
    std::vector<std::uint8_t> window;
    std::uint64_t windowStart = 0;
    std::size_t windowUsed = 0;
    int error = 0;
};

}  // namespace Orvo::Decoder
