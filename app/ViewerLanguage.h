// ViewerLanguage: the language of the viewer's texts and of Qt's own dialogs.
//
// Every text is written in Turkish in the code, and Turkish is the language
// whatever the machine's locale says. English comes from the translation
// built with the program (halvora_en.qm, embedded as a resource); Qt's own
// texts (the file dialog, the buttons of the boxes) come from Qt's
// translations folder, qtbase_tr or qtbase_en.
//
// The language is chosen once, before the window is made: from the command
// line (halvora --language en), else from the settings (Görünüm > "Dil /
// Language"), else Turkish. A window made afterwards shows the new language;
// one already shown keeps its texts.
//
// Contents:
//   ViewerLanguage                         the two languages
//   LanguageCode, LanguageOfCode, LanguageCodes, LanguageName   codes and names
//   UseLanguage, CurrentLanguage           the language chosen for the program
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

enum class ViewerLanguage { Turkish, English };

// "tr" and "en".
QString LanguageCode(ViewerLanguage language);
// The language of a code ("tr", "en", case ignored); none for any other.
std::optional<ViewerLanguage> LanguageOfCode(const QString& code);
// The codes LanguageOfCode knows, Turkish first.
QStringList LanguageCodes();
// The name of a language in that language ("Türkçe", "English").
QString LanguageName(ViewerLanguage language);

// Installs the translations of language in the application, in place of the
// ones installed before. Answers false, and installs Turkish, when the
// viewer's own translation of language cannot be loaded; a missing Qt
// translation only leaves Qt's English button texts and is not a failure.
bool UseLanguage(ViewerLanguage language);
// The language last given to UseLanguage (Turkish before any).
ViewerLanguage CurrentLanguage();
