// Orvo::Output::AtomicFile: a file that appears whole or not at all.
//
// Open creates an unnamed temporary file in the target's folder (O_TMPFILE;
// where the file system has none, a hidden named one beside the target);
// Write appends through a buffer; Commit writes the rest, closes, gives the
// temporary a name and renames it over the target. Every call is checked and
// the first failure is kept with its errno: after it, every further call
// answers false, the temporary is removed, and a file already at the target
// keeps its bytes. Destroying an uncommitted file discards it.
//
// The target is looked at once, in Open:
//   - missing: a new file, with the mode a plain create gives (0666 & ~umask);
//   - a regular file, or a symbolic link to one: replaced, keeping its mode;
//     a link stays a link (the file it points to is replaced);
//   - a folder: refused (EISDIR);
//   - anything else (a character or block device, a FIFO, a socket): written
//     directly, with no temporary and no rename, every write and the close
//     still checked. /dev/full thus fails with ENOSPC at the first write, and
//     /dev/null or a pipe named on the command line work as a user expects.
// A regular target with several hard links loses them: the other names keep
// the old bytes. The data is not forced to the disk (no fsync).
//
// The target's folder is opened once, in Open, and every later step works
// relative to it (the temporary's name, the rename), so a folder renamed or
// replaced by a link meanwhile changes nothing. Just before the rename the
// target's name in that folder is looked at again: when it is now (or now
// leads to) one of the protected inputs, the commit fails with Stage::Clash
// and nothing is written.
//
// Contents:
//   WriteFailure   the stage and errno of the first failure
//   AtomicFile     the file
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Orvo::Output {

// Where a write failed; errorNumber is the errno of the failing call.
struct WriteFailure {
    enum class Stage { None, Open, Write, Close, Replace, Clash };
    Stage stage = Stage::None;
    int errorNumber = 0;

    bool IsFailed() const { return stage != Stage::None; }
    // The system's text for errorNumber ("No space left on device"); for a
    // clash, that the target has become an input.
    std::string Reason() const;
};

class AtomicFile {
public:
    explicit AtomicFile(std::string path);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Prepares the temporary file (or opens the device). Called once.
    bool Open();
    // Appends size bytes. Answers false once anything has failed.
    bool Write(const void* data, std::size_t size);
    // Writes what is buffered, closes and puts the file in place.
    bool Commit();
    // Removes the temporary; the target is left as it was. Idempotent.
    void Discard();

    const std::string& GetTarget() const { return target; }
    const WriteFailure& GetFailure() const { return failure; }

    // Files that no commit may replace (the program's inputs), known by
    // device and inode from now on. False when the file cannot be looked at.
    static bool ProtectInput(const std::string& path);
    static void ForgetProtectedInputs();
    // For tests: called in Commit with the target just before its last check
    // and the rename (a test swaps the target for a link there).
    static void SetBeforeCommitHook(void (*hook)(const std::string& target));
    // True when the target is a device or FIFO written in place.
    bool IsDirect() const { return direct; }
    std::uint64_t GetBytesWritten() const { return written; }

private:
    bool Fail(WriteFailure::Stage stage, int errorNumber);
    bool Flush();
    bool OpenTemporary(unsigned int mode);
    bool IsProtectedNow() const;

    std::string target;          // as given
    std::string finalPath;       // where the file lands (a link resolved)
    std::string finalName;       // its last component, in the folder held
    int folder = -1;             // the folder of finalPath, opened in Open
    std::string namedTemporary;  // the temporary's name, once it has one
    int descriptor = -1;
    bool unnamed = false;  // opened with O_TMPFILE, not linked yet
    bool direct = false;
    bool opened = false;
    bool committed = false;
    WriteFailure failure;
    std::vector<unsigned char> buffer;
    std::uint64_t written = 0;
};

}  // namespace Orvo::Output
