// ViewerSettings: what the viewer keeps from one run to the next, in Qt's
// settings file in the user's configuration folder
// (~/.config/Halvora/halvora.conf): the folders the open and save dialogs
// were last left in, the files opened last (most recent first, at most
// RecentLimit), the choice of distinct colours for neighbours and the
// language of the next start.
//
// A window without settings (the tests, unless they give it some) keeps
// nothing and starts as documented every time.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class QSettings;

class ViewerSettings {
public:
    static constexpr int RecentLimit = 8;

    // The user's own settings.
    ViewerSettings();
    // The settings kept in the file at path.
    explicit ViewerSettings(const QString& path);
    ~ViewerSettings();
    ViewerSettings(const ViewerSettings&) = delete;
    ViewerSettings& operator=(const ViewerSettings&) = delete;

    // Empty until a dialog was used.
    QString GetOpenFolder() const;
    void SetOpenFolder(const QString& folder);
    QString GetSaveFolder() const;
    void SetSaveFolder(const QString& folder);

    QStringList GetRecentFiles() const;
    // Puts file first, once; the oldest beyond RecentLimit go.
    void AddRecentFile(const QString& file);

    bool GetDistinctColours() const;
    void SetDistinctColours(bool distinct);

    // The code of the language chosen ("tr", "en"; ViewerLanguage.h), empty
    // until one was chosen. Read as it was written: the caller checks it.
    QString GetLanguage() const;
    void SetLanguage(const QString& code);

private:
    std::unique_ptr<QSettings> store;
};
