// Language choice and the reading of language files. A file has up to four sections
// ("all", "string", "dialog", "menu"), each found by tag name anywhere in the document;
// only the first element of each kind counts, and only its direct children are read.
#include "textdictionary.h"

#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTextCodec>

TextDictionary* textDictionary = nullptr;

void setTextDictionary(TextDictionary* dictionary)
{
    textDictionary = dictionary;
}

const LanguageRow languageTable[21] = {
    {"def", u"Default"},
    {"en", u"English"},
    {"ar", u"Arabic (\u0627\u0644\u0639\u0631\u0628\u064a\u0629)"},
    {"bg", u"Bulgarian (\u0411\u044a\u043b\u0433\u0430\u0440\u0441\u043a\u0438)"},
    {"ca", u"Catalan (Catal\u00e0)"},
    {"fr", u"French (Fran\u00e7ais)"},
    {"de", u"German (Deutsch)"},
    {"id", u"Indonesian (Bahasa Indonesia)"},
    {"it", u"Italian (Italiano)"},
    {"ja", u"Japanese (\u65e5\u672c\u8a9e)"},
    {"ko", u"Korean (\ud55c\uad6d\uc5b4)"},
    {"pl", u"Polish (Polski)"},
    {"pt", u"Portuguese (Portugu\u00eas)"},
    {"ptbr", u"Portuguese Brazil (Portugu\u00eas (Brasil))"},
    {"ru", u"Russian (\u0420\u0443\u0441\u0441\u043a\u0438\u0439)"},
    {"hans", u"Simplified Chinese (\u7b80\u4f53\u4e2d\u6587)"},
    {"es", u"Spanish (Espa\u00f1ol)"},
    {"th", u"Thai (\u0e44\u0e17\u0e22)"},
    {"hant", u"Traditional Chinese (\u7e41\u9ad4\u4e2d\u6587)"},
    {"tr", u"Turkish (T\u00fcrk\u00e7e)"},
    {"uk", u"Ukrainian (\u0423\u043a\u0440\u0430\u0457\u043d\u0441\u044c\u043a\u0430)"},
};

QString systemLanguageCode()
{
    return languageCodeForLocale(QLocale::system());
}

QString languageCodeForLocale(const QLocale& locale)
{
    switch (locale.language()) {
    case QLocale::Arabic: return QStringLiteral("ar");
    case QLocale::Bulgarian: return QStringLiteral("bg");
    case QLocale::Catalan: return QStringLiteral("ca");
    case QLocale::Chinese:
        switch (locale.country()) {
        case QLocale::HongKong:
        case QLocale::Macau:
        case QLocale::Taiwan:
            return QStringLiteral("hant");
        default:
            return QStringLiteral("hans");
        }
    case QLocale::French: return QStringLiteral("fr");
    case QLocale::German: return QStringLiteral("de");
    case QLocale::Indonesian: return QStringLiteral("id");
    case QLocale::Italian: return QStringLiteral("it");
    case QLocale::Japanese: return QStringLiteral("ja");
    case QLocale::Korean: return QStringLiteral("ko");
    case QLocale::Polish: return QStringLiteral("pl");
    case QLocale::Portuguese:
        return locale.country() == QLocale::Brazil ? QStringLiteral("ptbr") : QStringLiteral("pt");
    case QLocale::Russian: return QStringLiteral("ru");
    case QLocale::Spanish: return QStringLiteral("es");
    case QLocale::Thai: return QStringLiteral("th");
    case QLocale::Turkish: return QStringLiteral("tr");
    case QLocale::Ukrainian: return QStringLiteral("uk");
    default: return QStringLiteral("en");
    }
}

QString languageSettingCode(const QString& setting)
{
    for (const LanguageRow& row : languageTable) {
        if (setting == QLatin1String(row.code))
            return setting;
    }
    return QStringLiteral("def");
}

QList<int> installedLanguageRows(const QString& folder)
{
    const QDir dir(folder);
    QList<int> rows{0};
    for (int i = 1; i < int(sizeof(languageTable) / sizeof(languageTable[0])); ++i) {
        if (QFileInfo(dir.filePath(QString::fromLatin1(languageTable[i].code) + QStringLiteral(".xml"))).isFile())
            rows.append(i);
    }
    return rows;
}

namespace {

void putText(TextDictionary& dictionary, const QString& key, const QString& text, LanguageMerge mode)
{
    if (mode == LanguageMerge::Replace || !dictionary.contains(key))
        dictionary.insert(key, text);
}

// Every direct child element named "str" of a parent, in document order.
template <typename Fn>
void forEachChild(const QDomElement& parent, const QString& tag, Fn fn)
{
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() == tag)
            fn(e);
    }
}

// The markup of a file as characters: UTF-16 and UTF-32 by their byte-order mark or, for
// UTF-16 without one, by the zero byte beside the first "<"; anything else byte by byte,
// as the markup characters are single ASCII bytes in every 8-bit and multi-byte encoding.
QString markupText(const QByteArray& content)
{
    if (QTextCodec* codec = QTextCodec::codecForUtfText(content, nullptr))
        return codec->toUnicode(content);
    if (content.startsWith(QByteArray("\0<", 2)))
        return QTextCodec::codecForName("UTF-16BE")->toUnicode(content);
    if (content.startsWith(QByteArray("<\0", 2)))
        return QTextCodec::codecForName("UTF-16LE")->toUnicode(content);
    return QString::fromLatin1(content);
}

// A language file nests four levels deep, but the DOM parser recurses once per level of
// whatever it is given, so a file nested far deeper would exhaust the stack. This counts
// the levels without parsing: comments, processing instructions, character data and the
// document type are skipped, quoted attribute values may hold ">", and an element that
// closes itself adds no level. It judges malformed files only roughly; the DOM parser
// still decides what is well-formed.
bool nestingWithinBounds(const QByteArray& content)
{
    constexpr int maxDepth = 256;
    const QString text = markupText(content);
    const int n = text.size();
    auto skipPast = [&](int from, QLatin1String end) {
        const int at = text.indexOf(end, from);
        return at < 0 ? n : at + end.size();
    };
    int depth = 0;
    int i = text.indexOf(QLatin1Char('<'));
    while (i >= 0 && i < n) {
        const QStringRef at = text.midRef(i);
        if (at.startsWith(QLatin1String("<!--"))) {
            i = skipPast(i + 4, QLatin1String("-->"));
        } else if (at.startsWith(QLatin1String("<![CDATA["))) {
            i = skipPast(i + 9, QLatin1String("]]>"));
        } else if (at.startsWith(QLatin1String("<?"))) {
            i = skipPast(i + 2, QLatin1String("?>"));
        } else if (at.startsWith(QLatin1String("<!"))) {
            // The document type; its internal subset in brackets holds declarations.
            int brackets = 0;
            for (++i; i < n; ++i) {
                const QChar c = text.at(i);
                if (c == QLatin1Char('['))
                    ++brackets;
                else if (c == QLatin1Char(']'))
                    --brackets;
                else if (c == QLatin1Char('>') && brackets <= 0)
                    break;
            }
            ++i;
        } else if (at.startsWith(QLatin1String("</"))) {
            --depth;
            i = skipPast(i + 2, QLatin1String(">"));
        } else {
            QChar quote;
            int j = i + 1;
            for (; j < n; ++j) {
                const QChar c = text.at(j);
                if (!quote.isNull()) {
                    if (c == quote)
                        quote = QChar();
                } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                    quote = c;
                } else if (c == QLatin1Char('>')) {
                    break;
                }
            }
            if (j >= n)
                break;
            if (text.at(j - 1) != QLatin1Char('/') && ++depth > maxDepth)
                return false;
            i = j + 1;
        }
        i = i < n ? text.indexOf(QLatin1Char('<'), i) : n;
    }
    return true;
}

QDomElement firstSection(const QDomDocument& document, const char* tag)
{
    const QDomNodeList sections = document.elementsByTagName(QLatin1String(tag));
    return sections.isEmpty() ? QDomElement() : sections.at(0).toElement();
}

} // namespace

void loadLanguageFile(TextDictionary& dictionary, const QString& path, LanguageMerge mode)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray content = file.readAll();
    file.close();
    QDomDocument document;
    if (!nestingWithinBounds(content) || !document.setContent(content))
        return;

    const QString str = QStringLiteral("str");
    const QString id = QStringLiteral("id");
    const QString val = QStringLiteral("val");
    auto readStrings = [&](const QDomElement& section, const QString& keyPrefix) {
        forEachChild(section, str, [&](const QDomElement& e) {
            putText(dictionary, keyPrefix + e.attribute(id), e.attribute(val), mode);
        });
    };

    readStrings(firstSection(document, "all"), QString());
    readStrings(firstSection(document, "string"), QString());
    const QDomElement dialog = firstSection(document, "dialog");
    for (QDomElement e = dialog.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() == QLatin1String("dlg"))
            readStrings(e, e.attribute(id) + QLatin1Char('.'));
        else if (e.tagName() == str)
            putText(dictionary, e.attribute(id), e.attribute(val), mode);
    }
    readStrings(firstSection(document, "menu"), QString());
}

QString languageFolder()
{
    QDir dir(QCoreApplication::applicationDirPath());
    dir.cdUp();
    dir.cd(QStringLiteral("i18n"));
    return dir.path();
}

void loadLanguage(TextDictionary& dictionary, const QString& setting)
{
    loadLanguage(dictionary, setting, languageFolder());
}

void loadLanguage(TextDictionary& dictionary, const QString& setting, const QString& folder)
{
    loadLanguage(dictionary, setting, folder, QLocale::system());
}

void loadLanguage(TextDictionary& dictionary, const QString& setting, const QString& folder,
                  const QLocale& systemLocale)
{
    // Only one of the table's codes ever forms a file name.
    QString code = languageSettingCode(setting);
    if (code == QLatin1String("def"))
        code = languageCodeForLocale(systemLocale);
    const QDir dir(folder);
    loadLanguageFile(dictionary, dir.filePath(code + QStringLiteral(".xml")), LanguageMerge::Replace);
    if (code != QLatin1String("en"))
        loadLanguageFile(dictionary, dir.filePath(QStringLiteral("en.xml")), LanguageMerge::FillOnly);
}

namespace {
const QString emptyText;
}

const QString& lookupString(const TextDictionary& dictionary, const char* key)
{
    const auto it = dictionary.constFind(QString::fromLatin1(key));
    return it == dictionary.constEnd() ? emptyText : it.value();
}

const QString& lookupString(const char* key)
{
    return textDictionary ? lookupString(*textDictionary, key) : emptyText;
}
