// NativeFileName: a name with undecodable bytes found again among its
// folder's entries (see NativeFileName.h).
#include "app/NativeFileName.h"

#include <dirent.h>
#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <memory>

// Tries the plain encoding first and searches the folder only when the text holds a replacement
// character and stat finds no such file. The folder's own path is resolved by the same function,
// one level up per call. Every failure falls back to the plain encoding.
std::string NativeFileName(const QString& name) {
    const QByteArray encoded = QFile::encodeName(name);
    std::string bytes(encoded.constData(), static_cast<std::size_t>(encoded.size()));
    struct stat status {};
    if (!name.contains(QChar::ReplacementCharacter) || stat(bytes.c_str(), &status) == 0) {
        return bytes;
    }
    const QFileInfo info(name);
    const QString wanted = info.fileName();
    // The folder itself may hold undecodable bytes too.
    const std::string folder = NativeFileName(info.path());
    const std::unique_ptr<DIR, int (*)(DIR*)> entries(opendir(folder.c_str()), closedir);
    if (!entries) {
        return bytes;
    }
    std::string found;
    int matches = 0;
    while (const dirent* entry = readdir(entries.get())) {
        if (QFile::decodeName(entry->d_name) == wanted) {
            // Copied, since the next readdir may overwrite the entry.
            found = entry->d_name;
            ++matches;
        }
    }
    // With several matches the text cannot tell which file was meant.
    if (matches != 1) {
        return bytes;
    }
    return folder == "/" ? "/" + found : folder + "/" + found;
}
