// File identity: stat for what exists, the resolved path for the rest.
#include "cli/FileIdentity.h"

#include <sys/stat.h>

#include <system_error>

namespace Orvo::Count {

namespace fs = std::filesystem;

FileIdentity FileIdentity::Of(const std::string& path) {
    FileIdentity identity;
    struct stat status {};
    // stat follows symbolic links, so a link takes the device and inode of its target. When it
    // fails, exists stays false and the path alone identifies the file.
    if (stat(path.c_str(), &status) == 0) {
        identity.exists = true;
        identity.device = status.st_dev;
        identity.inode = status.st_ino;
    }
    std::error_code error;
    identity.resolved = fs::weakly_canonical(fs::path(path), error);
    if (error) {
        identity.resolved = fs::absolute(fs::path(path), error).lexically_normal();
    }
    return identity;
}

bool FileIdentity::IsSameFile(const FileIdentity& other) const {
    // Inodes can be compared only when both files exist; otherwise the resolved paths decide.
    if (exists && other.exists) {
        return device == other.device && inode == other.inode;
    }
    return resolved == other.resolved;
}

void FileIdentity::Set::Add(const FileIdentity& identity, const std::string& label) {
    if (identity.exists) {
        inodes.emplace(std::make_pair(identity.device, identity.inode), label);
    }
    // The path is recorded for existing files too. emplace keeps the first label when the same
    // file is added again.
    paths.emplace(identity.resolved, label);
}

std::optional<std::string> FileIdentity::Set::Find(const FileIdentity& identity) const {
    if (identity.exists) {
        if (auto found = inodes.find({identity.device, identity.inode}); found != inodes.end()) {
            return found->second;
        }
    }
    // Reached also by an existing file whose inode is not in the set, such as one created after
    // its path was added.
    if (auto found = paths.find(identity.resolved); found != paths.end()) {
        return found->second;
    }
    return std::nullopt;
}

}  // namespace Orvo::Count
