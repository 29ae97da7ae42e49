// ViewerSettings: see ViewerSettings.h.
#include "app/ViewerSettings.h"

#include <QSettings>

namespace {
// Keeps the viewer's choices under fixed keys in one INI store, with a getter and a setter for
// each. Setters only hand the value to QSettings, which may write it later; the destructor's sync
// is the last point for that. A key not yet written reads as empty or false. Renaming a key loses
// the value users have stored under the old name.
const QString OpenFolderKey = QStringLiteral("dialogs/openFolder");
const QString SaveFolderKey = QStringLiteral("dialogs/saveFolder");
const QString RecentFilesKey = QStringLiteral("files/recent");
const QString DistinctColoursKey = QStringLiteral("view/distinctColours");
const QString LanguageKey = QStringLiteral("view/language");
}  // namespace

ViewerSettings::ViewerSettings()
    : store(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                        QStringLiteral("Halvora"), QStringLiteral("halvora"))) {}

ViewerSettings::ViewerSettings(const QString& path)
    : store(std::make_unique<QSettings>(path, QSettings::IniFormat)) {}

// Written out here at the latest; a settings file that cannot be written
// costs the next run its memory, never this run's work, so it is not an error
// the user is shown.
ViewerSettings::~ViewerSettings() {
    store->sync();
}

QString ViewerSettings::GetOpenFolder() const {
    return store->value(OpenFolderKey).toString();
}

void ViewerSettings::SetOpenFolder(const QString& folder) {
    store->setValue(OpenFolderKey, folder);
}

QString ViewerSettings::GetSaveFolder() const {
    return store->value(SaveFolderKey).toString();
}

void ViewerSettings::SetSaveFolder(const QString& folder) {
    store->setValue(SaveFolderKey, folder);
}

// Cleans the list at each read, since the file can be edited outside the program; the stored list
// itself stays as it is until AddRecentFile writes.
QStringList ViewerSettings::GetRecentFiles() const {
    QStringList files = store->value(RecentFilesKey).toStringList();
    files.removeAll(QString());
    // Repeats go before the cut, so they take no places: nine entries with one repeat still give
    // eight files.
    files.removeDuplicates();
    while (files.size() > RecentLimit) {
        files.removeLast();
    }
    return files;
}

void ViewerSettings::AddRecentFile(const QString& file) {
    QStringList files = GetRecentFiles();
    // Removing the name first moves a reopened file to the front: adding C to A, B, C gives C, A,
    // B. Names are compared as exact text, so two spellings of one path are two entries.
    files.removeAll(file);
    files.prepend(file);
    while (files.size() > RecentLimit) {
        files.removeLast();
    }
    store->setValue(RecentFilesKey, files);
}

bool ViewerSettings::GetDistinctColours() const {
    return store->value(DistinctColoursKey, false).toBool();
}

void ViewerSettings::SetDistinctColours(bool distinct) {
    store->setValue(DistinctColoursKey, distinct);
}

QString ViewerSettings::GetLanguage() const {
    return store->value(LanguageKey).toString();
}

void ViewerSettings::SetLanguage(const QString& code) {
    store->setValue(LanguageKey, code);
}
