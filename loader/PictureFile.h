// Orvo::Loader::PictureFile: a picture file's bytes, read once, whole, into
// one sealed memory file that the decoder is then given.
//
// Only a regular file is read (a folder, a FIFO or a device never is; a FIFO
// is opened without waiting for a writer). The first bytes are judged before
// the rest is read: a file whose name gives a format with fixed opening bytes
// and whose first bytes open no picture is refused at once. The file must not
// change while it is read: its size and modification time before and after,
// and the bytes actually read, must agree, or the load is refused (a copy
// still in progress is never decoded half-written). Reading reports its
// progress (bytes) and stops when the work is cancelled.
#pragma once

#include <cstdint>
#include <string>

#include "loader/Descriptor.h"
#include "loader/LoadOutcome.h"

namespace Orvo::Loader {

class PictureFile {
public:
    // Reads the file at `path` (UTF-8). On success the outcome is Loaded and
    // `bytes` holds a sealed, read-only memory file positioned at its start.
    // Throws Error::WorkCancelled when the work is cancelled.
    static LoadOutcome Read(const std::string& path, Descriptor& bytes);
};

}  // namespace Orvo::Loader
