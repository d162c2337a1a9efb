// The user-interface texts of the current language: a map from text key to text, filled
// once at start-up from the XML language files in the folder "i18n" beside the
// application directory, with English filling the keys a language lacks.
#pragma once

#include <QList>
#include <QMap>
#include <QString>

class QLocale;

using TextDictionary = QMap<QString, QString>;

extern TextDictionary* textDictionary;
void setTextDictionary(TextDictionary* dictionary);

struct LanguageRow {
    const char* code;
    const char16_t* displayName;
};
// The 21 language choices in the order the settings page lists them; row 0 follows the
// system locale.
extern const LanguageRow languageTable[21];

// The language code for a locale ("en" for languages without a file), and for the
// system locale.
QString languageCodeForLocale(const QLocale& locale);
QString systemLanguageCode();
// The language code a stored setting stands for: the setting itself when it is one of
// the table's codes (case-sensitive), otherwise "def".
QString languageSettingCode(const QString& setting);
// The rows of languageTable a user may choose: row 0 ("def") and every language whose
// file "<code>.xml" is in the folder, in the table's order.
QList<int> installedLanguageRows(const QString& folder);

enum class LanguageMerge { Replace, FillOnly };
// Reads one language file into the dictionary. A missing, unreadable or malformed file
// leaves the dictionary unchanged.
void loadLanguageFile(TextDictionary& dictionary, const QString& path, LanguageMerge mode);

// Fills the dictionary for the language setting ("def" follows the system locale) from
// the default folder: the application directory's parent, then "i18n".
void loadLanguage(TextDictionary& dictionary, const QString& setting);
void loadLanguage(TextDictionary& dictionary, const QString& setting, const QString& folder);
void loadLanguage(TextDictionary& dictionary, const QString& setting, const QString& folder,
                  const QLocale& systemLocale);
QString languageFolder();

// The text for a key, or a shared empty string when it is absent.
const QString& lookupString(const TextDictionary& dictionary, const char* key);
// The same in the global dictionary (empty before it exists).
const QString& lookupString(const char* key);
