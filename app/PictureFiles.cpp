// Picture patterns and the choice among dropped files (see PictureFiles.h).
#include "app/PictureFiles.h"

#include <QDir>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

// The list is built on the first call and lives as long as the program, so the returned reference
// stays valid.
const QStringList& PicturePatterns() {
    static const QStringList patterns = {QStringLiteral("*.gif"), QStringLiteral("*.png"),
                                         QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"),
                                         QStringLiteral("*.bmp"), QStringLiteral("*.ico"),
                                         QStringLiteral("*.emf"), QStringLiteral("*.wmf"),
                                         QStringLiteral("*.tif"), QStringLiteral("*.tiff")};
    return patterns;
}

// The dot stays in the compared ending: "Photo.JPG" matches "*.jpg", while "photojpg" does not.
bool IsPictureFileName(const QString& fileName) {
    for (const QString& pattern : PicturePatterns()) {
        // "*.png" -> ".png"
        if (fileName.endsWith(pattern.mid(1), Qt::CaseInsensitive)) {
            return true;
        }
    }
    return false;
}

QString ChooseDroppedPicture(const QList<QUrl>& dropped) {
    // A single dropped item is settled in this block, so a lone file is returned without a look at
    // its extension.
    if (dropped.size() == 1 && dropped.front().isLocalFile()) {
        const QFileInfo only(dropped.front().toLocalFile());
        if (only.isFile()) {
            return only.absoluteFilePath();
        }
        if (only.isDir()) {
            // Lists just the folder's own readable files, sorted by name without regard to case;
            // subfolders are not entered.
            const QFileInfoList inside =
                QDir(only.absoluteFilePath())
                    .entryInfoList(QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
            for (const QFileInfo& file : inside) {
                if (IsPictureFileName(file.fileName())) {
                    return file.absoluteFilePath();
                }
            }
        }
        return {};
    }
    for (const QUrl& url : dropped) {
        if (!url.isLocalFile()) {
            continue;
        }
        const QFileInfo file(url.toLocalFile());
        // Among several items a folder fails isFile() and is passed over, so its contents are
        // never looked at here.
        if (file.isFile() && IsPictureFileName(file.fileName())) {
            return file.absoluteFilePath();
        }
    }
    return {};
}

// Compares the files themselves, not the spelling of their paths. The error_code overload reports
// a missing file through error instead of throwing, so a save to a new path gets false and can go
// ahead.
bool IsSameFile(const QString& first, const QString& second) {
    std::error_code error;
    return !second.isEmpty() &&
           std::filesystem::equivalent(first.toStdString(), second.toStdString(), error) && !error;
}
