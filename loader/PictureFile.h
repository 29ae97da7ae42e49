// Orvo::Loader::PictureFile: a picture file opened once, read-only, and
// handed to the decoder, which reads it in place: no copy of its bytes is
// made on the way.
//
// Only a regular file is opened for decoding (a folder, a FIFO or a device
// never is; a FIFO is opened without waiting for a writer). The first bytes
// are judged before the rest is read: a file whose name gives a format with
// fixed opening bytes and whose first bytes open no picture is refused at
// once. The rest is then read into the system's cache of the file, piece by
// piece, reporting progress (bytes) and stopping when the work is cancelled;
// the decoder maps those cached pages.
//
// The file must not change from its opening until its pixels are decoded:
// its stamp (device, inode, size, modification time) is taken at the opening
// and compared once the file is read and again once the decoder is done
// (IsUnchanged), and the file must end where its size says. A file that
// changed is refused (a copy still in progress is never decoded half-written).
#pragma once

#include <sys/stat.h>

#include <string>

#include "loader/Descriptor.h"
#include "loader/LoadOutcome.h"

namespace Orvo::Loader {

class PictureFile {
public:
    // Opens and reads the file at `path` (UTF-8). On success the outcome is
    // Loaded, `file` is the file open read-only and `stamp` its status at the
    // opening. Throws Error::WorkCancelled when the work is cancelled.
    static LoadOutcome Open(const std::string& path, Descriptor& file, struct stat& stamp);

    // Whether the file open on `fd` is still the one stamped: the same
    // device, inode, size and modification time.
    static bool IsUnchanged(int fd, const struct stat& stamp);
};

}  // namespace Orvo::Loader
