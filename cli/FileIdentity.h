// Orvo::Count::FileIdentity: which file a path names, to tell whether two
// paths name the same file.
//
// An existing file is known by its device and inode (links, hard or
// symbolic, and every spelling of its path give the same); a file that does
// not exist yet by its absolute path with ".", ".." and the links of its
// existing folders resolved. A Set finds a file among many in log time.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace Orvo::Count {

class FileIdentity {
public:
    static FileIdentity Of(const std::string& path);

    bool IsSameFile(const FileIdentity& other) const;
    bool Exists() const { return exists; }

    // Identities, each with a label (the name to give in a message).
    class Set {
    public:
        void Add(const FileIdentity& identity, const std::string& label);
        // The label of a file in the set that is the same file, if any.
        std::optional<std::string> Find(const FileIdentity& identity) const;

    private:
        std::map<std::pair<dev_t, ino_t>, std::string> inodes;
        std::map<std::filesystem::path, std::string> paths;
    };

private:
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::filesystem::path resolved;
};

}  // namespace Orvo::Count
