// MappedPicture: the picture file's bytes as the decoder reads them, mapped
// from the descriptor the loader hands over, with no copy of them made.
//
// The mapping is private and read-only, populated in one call: the pages are
// the system's cached pages of the file itself, neither copied nor zeroed. A
// file the system will not map (some network and user-space file systems) is
// read into memory with pread instead.
//
// The file is not ours and may change under the mapping. The loader takes the
// file's stamp (device, inode, size, modification time) before the decoding
// and compares it after, and refuses a file that changed whatever the decoder
// answered. A file cut short under the mapping makes the next touch of a page
// past its new end raise SIGBUS, as does an input/output error while a page is
// read in: GuardLostPages answers such a load Unreadable (EIO) at once, instead
// of a crash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace Orvo::Decoder {

class MappedPicture {
public:
    // How an Open ended.
    enum class Got { Whole, Empty, TooLarge, NotAFile, Failed };

    MappedPicture() = default;
    ~MappedPicture();
    MappedPicture(const MappedPicture&) = delete;
    MappedPicture& operator=(const MappedPicture&) = delete;

    // Maps the regular file open on `fd`, at most `maxBytes` of it (more is
    // TooLarge, nothing mapped). Failed leaves errno in GetError().
    Got Open(int fd, std::uint64_t maxBytes);
    // The file's bytes, valid while this lives.
    std::span<const std::uint8_t> GetBytes() const { return {data, size}; }
    // Whether the bytes are the file's own pages rather than a copy.
    bool IsMapped() const { return mapping != nullptr; }
    int GetError() const { return error; }

    // From now on a SIGBUS in this process writes `answer` (bytes of one
    // reply record) to `descriptor` and ends the process with status 0. The
    // record is copied here; the handler does nothing else.
    static bool GuardLostPages(int descriptor, const void* answer, std::size_t answerBytes);

private:
    Got ReadInstead(int fd, std::size_t bytes);

    void* mapping = nullptr;
    std::vector<std::uint8_t> copy;
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    int error = 0;
};

}  // namespace Orvo::Decoder
