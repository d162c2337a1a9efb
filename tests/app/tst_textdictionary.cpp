// Language choice, reading and merging of language files, lookup, and the substituter
// that puts values into texts.
#include "textdictionary.h"
#include "textformat.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// QVERIFY in a helper returns only from the helper, so after a failed open the calling test still
// runs on without the file. The destructor of QFile closes and flushes on return, so the reader
// sees the full content.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// ids_only_en occurs in this file alone. Finding it after another language was loaded shows that
// the English texts lie beneath that language.
const QByteArray english = R"(<?xml version="1.0" encoding="UTF-8"?>
<lang>
  <string>
    <str id="ids_capture" val="Capture"/>
    <str id="ids_record" val="Record"/>
    <str id="ids_only_en" val="English only"/>
  </string>
</lang>)";

// Holds one key on purpose: what it lacks has to come from English. It also has no XML
// declaration, so files without one are covered too.
const QByteArray french = R"(<lang>
  <string><str id="ids_capture" val="Capturer"/></string>
</lang>)";

// A file in UTF-16 with its byte-order mark.
QByteArray utf16(const QString& text)
{
    const QString withMark = QChar(QChar::ByteOrderMark) + text;
    // utf16() gives the code units in the byte order of the machine, and the mark in front tells
    // the reader which order that is. Each unit is two bytes, hence size() * 2, without the
    // terminator. QByteArray copies the bytes, so they outlive withMark.
    return QByteArray(reinterpret_cast<const char*>(withMark.utf16()), withMark.size() * 2);
}

} // namespace

// The short name is needed by QFETCH: the comma inside QMap<QString, QString> would split the
// macro's argument in two.
typedef QMap<QString, QString> Texts;

class TestTextDictionary : public QObject
{
    Q_OBJECT

private slots:
    void fileFormat_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<Texts>("expected");
        QTest::newRow("all string menu")
            << QByteArray("<l><all><str id='a' val='A'/></all><string><str id='s' val='S'/></string>"
                          "<menu><str id='m' val='M'/></menu></l>")
            << Texts{{"a", "A"}, {"s", "S"}, {"m", "M"}};
        // A text inside a dlg gets the key "dlg id.str id", here IDD_AUTO.tl. A str directly under
        // dialog keeps its bare id.
        QTest::newRow("dialog items and direct strings")
            << QByteArray("<l><dialog><dlg id='IDD_AUTO'><str id='tl' val='T'/></dlg>"
                          "<str id='x' val='Y'/></dialog></l>")
            << Texts{{"IDD_AUTO.tl", "T"}, {"x", "Y"}};
        // The second string section is dropped whole, even though its key b clashes with nothing
        // in the first.
        QTest::newRow("only the first section of a kind")
            << QByteArray("<l><string><str id='a' val='1'/></string><string><str id='b' val='2'/></string></l>")
            << Texts{{"a", "1"}};
        // The section is found although it sits inside x, but the str inside g is not a direct
        // child of the section and gives no entry.
        QTest::newRow("sections anywhere, direct children only")
            << QByteArray("<l><x><string><str id='a' val='1'/><g><str id='deep' val='no'/></g></string></x></l>")
            << Texts{{"a", "1"}};
        QTest::newRow("later key replaces earlier")
            << QByteArray("<l><string><str id='a' val='1'/><str id='a' val='2'/></string></l>")
            << Texts{{"a", "2"}};
        // An entry without id is stored under the empty key, and one without val still creates its
        // key with an empty text. Neither is skipped.
        QTest::newRow("missing attributes are empty")
            << QByteArray("<l><string><str val='v'/><str id='k'/></string></l>")
            << Texts{{"", "v"}, {"k", ""}};
        QTest::newRow("other tags skipped")
            << QByteArray("<l><string><!-- c --><item id='a' val='1'/>text<str id='b' val='2'/></string></l>")
            << Texts{{"b", "2"}};
        // The str is never closed. A file that fails to parse adds nothing, not even the entry
        // seen before the fault.
        QTest::newRow("malformed") << QByteArray("<l><string><str id='a' val='1'></string>") << Texts{};
        QTest::newRow("empty file") << QByteArray() << Texts{};
        // The length is given because the data begins with a zero byte, at which a plain C string
        // would end and leave the same empty input as the row above.
        QTest::newRow("binary") << QByteArray("\x00\xff\xfe<", 4) << Texts{};
        // Nesting this deep would exhaust the stack of the recursive DOM parser.
        QTest::newRow("deeply nested")
            << QByteArray("<l>") + QByteArray("<a>").repeated(100000) + QByteArray("</a>").repeated(100000) +
                   QByteArray("<string><str id='a' val='1'/></string></l>")
            << Texts{};
        // Undeclared entities are tolerated, as a later row shows, so parsing goes on behind them.
        // The nesting has to be noticed there as well, not only up to the first fault.
        QTest::newRow("deeply nested after a fault")
            << QByteArray("<l>&undeclared;") + QByteArray("<a>").repeated(100000) +
                   QByteArray("</a>").repeated(100000) +
                   QByteArray("<string><str id='a' val='1'/></string></l>")
            << Texts{};
        // The same nesting in two-byte units: the limit has to hold whatever the encoding of the
        // file.
        QTest::newRow("deeply nested, UTF-16")
            << utf16(QStringLiteral("<l>") + QStringLiteral("<a>").repeated(100000) +
                     QStringLiteral("</a>").repeated(100000) +
                     QStringLiteral("<string><str id='a' val='1'/></string></l>"))
            << Texts{};
        QTest::newRow("UTF-16") << utf16(QStringLiteral(
                                       "<l><string><str id='a' val='\u00e9t\u00e9'/></string></l>"))
                                << Texts{{"a", QStringLiteral("\u00e9t\u00e9")}};
        // The angle brackets in the comment, the CDATA section, the processing instruction and the
        // quoted value open no elements, so they must neither count as nesting nor break the
        // parse. In the value, &lt; and &gt; are resolved to the characters themselves.
        QTest::newRow("markup characters in comments and values")
            << QByteArray("<!DOCTYPE l [<!ENTITY x 'y'>]><l><!-- <a> <b> --><![CDATA[<c><d>]]>"
                          "<?p <e>?><string><str id='a' val='&lt;x&gt; \">\"'/></string></l>")
            << Texts{{"a", "<x> \">\""}};
        // The unknown entity vanishes from the value, x&nbsp;y giving xy, and the entry after it
        // is still read.
        QTest::newRow("undeclared entity")
            << QByteArray("<l><string><str id='a' val='x&nbsp;y'/><str id='b' val='2'/></string></l>")
            << Texts{{"a", "xy"}, {"b", "2"}};
        // The lower side of the nesting limit: the 40 levels of a, plus l, string and str, must
        // still load.
        QTest::newRow("nested, but within bounds")
            << QByteArray("<l>") + QByteArray("<a>").repeated(40) +
                   QByteArray("<string><str id='a' val='1'/></string>") + QByteArray("</a>").repeated(40) +
                   QByteArray("</l>")
            << Texts{{"a", "1"}};
    }
    // The dictionary starts empty and is compared whole, so an unexpected extra key fails a row
    // just as a missing one does.
    void fileFormat()
    {
        QFETCH(QByteArray, xml);
        QFETCH(Texts, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath("x.xml");
        writeFile(path, xml);
        TextDictionary d;
        loadLanguageFile(d, path, LanguageMerge::Replace);
        QCOMPARE(Texts(d), expected);
    }

    // The file has Capture for ids_capture, but the text already present wins. Only the absent
    // ids_record is taken from the file.
    void fillOnlyKeepsPresentTexts()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("en.xml"), english);
        TextDictionary d{{"ids_capture", "Mine"}};
        loadLanguageFile(d, dir.filePath("en.xml"), LanguageMerge::FillOnly);
        QCOMPARE(d.value("ids_capture"), QString("Mine"));
        QCOMPARE(d.value("ids_record"), QString("Record"));
    }

    void languageChoice_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QLocale>("system");
        QTest::addColumn<QString>("capture");
        QTest::addColumn<QString>("onlyEn");
        const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
        const QLocale usa(QLocale::English, QLocale::UnitedStates);
        QTest::newRow("def follows Brazilian locale") << "def" << brazil << "Capturar" << "English only";
        // Paired with the Brazilian locale on purpose: Capturar here would mean that the locale
        // had overruled an explicit setting.
        QTest::newRow("en reads only English") << "en" << brazil << "Capture" << "English only";
        QTest::newRow("fr wins over English") << "fr" << usa << "Capturer" << "English only";
        QTest::newRow("unknown setting follows locale") << "xx" << brazil << "Capturar" << "English only";
        QTest::newRow("empty setting follows locale") << "" << usa << "Capture" << "English only";
        // FR does not match the code fr, so the US locale decides and gives Capture. A comparison
        // that ignored case would give Capturer.
        QTest::newRow("case-sensitive code") << "FR" << usa << "Capture" << "English only";
        QTest::newRow("path-like setting") << "../fr" << usa << "Capture" << "English only";
        // No de.xml is written by the test, so the English texts remain rather than an empty
        // dictionary.
        QTest::newRow("language without file") << "de" << usa << "Capture" << "English only";
    }
    // One lookup tells which language won, the other whether English still fills the gaps. With
    // fr, ids_capture is Capturer from fr.xml while ids_only_en comes from en.xml.
    void languageChoice()
    {
        QFETCH(QString, setting);
        QFETCH(QLocale, system);
        QTemporaryDir dir;
        writeFile(dir.filePath("en.xml"), english);
        writeFile(dir.filePath("fr.xml"), french);
        writeFile(dir.filePath("ptbr.xml"), R"(<l><string><str id="ids_capture" val="Capturar"/></string></l>)");
        QDir(dir.path()).mkdir("sub");
        writeFile(dir.filePath("sub/fr.xml"), R"(<l><string><str id="ids_capture" val="Wrong"/></string></l>)");
        TextDictionary d;
        loadLanguage(d, setting, dir.path(), system);
        QTEST(d.value("ids_capture"), "capture");
        QTEST(d.value("ids_only_en"), "onlyEn");
    }

    void missingFilesGiveEmptyTexts()
    {
        QTemporaryDir dir;
        TextDictionary d;
        loadLanguage(d, "fr", dir.path() + "/nowhere");
        QVERIFY(d.isEmpty());
        QCOMPARE(lookupString(d, "ids_capture"), QString());
        // Without a dictionary set, the lookup that takes only a key returns an empty string.
        setTextDictionary(nullptr);
        QCOMPARE(lookupString("ids_capture"), QString());
        setTextDictionary(&d);
        // Inserted after the dictionary was set, and found by the next lookup: the dictionary is
        // referred to by pointer, not copied.
        d.insert("ids_capture", "Capture");
        QCOMPARE(lookupString("ids_capture"), QString("Capture"));
        // d is local, so the global pointer has to be cleared before it goes out of scope.
        setTextDictionary(nullptr);
    }

    // The territory matters for Chinese and Portuguese, which each have two codes. Dutch has no
    // code of its own here and ends at en.
    void localeCodes_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("code");
        QTest::newRow("Taiwan") << QLocale(QLocale::Chinese, QLocale::Taiwan) << "hant";
        QTest::newRow("Hong Kong") << QLocale(QLocale::Chinese, QLocale::HongKong) << "hant";
        QTest::newRow("Macau") << QLocale(QLocale::Chinese, QLocale::Macau) << "hant";
        QTest::newRow("China") << QLocale(QLocale::Chinese, QLocale::China) << "hans";
        QTest::newRow("Brazil") << QLocale(QLocale::Portuguese, QLocale::Brazil) << "ptbr";
        QTest::newRow("Portugal") << QLocale(QLocale::Portuguese, QLocale::Portugal) << "pt";
        QTest::newRow("Ukrainian") << QLocale(QLocale::Ukrainian) << "uk";
        QTest::newRow("Dutch") << QLocale(QLocale::Dutch) << "en";
    }
    void localeCodes()
    {
        QFETCH(QLocale, locale);
        QTEST(languageCodeForLocale(locale), "code");
    }

    // Pins the row count and some positions, so inserting or reordering rows fails here.
    void languageTableRows()
    {
        QCOMPARE(int(sizeof languageTable / sizeof languageTable[0]), 21);
        QCOMPARE(QLatin1String(languageTable[0].code), QLatin1String("def"));
        QCOMPARE(QLatin1String(languageTable[13].code), QLatin1String("ptbr"));
        // Called without a length, fromUtf16 reads up to a zero unit, so each displayName has to
        // be zero-terminated UTF-16.
        QCOMPARE(QString::fromUtf16(languageTable[9].displayName), QString::fromUtf8("Japanese (日本語)"));
        // Each code in the table, def included, has to pass through languageSettingCode unchanged.
        for (const LanguageRow& row : languageTable)
            QCOMPARE(languageSettingCode(QLatin1String(row.code)), QLatin1String(row.code));
    }

    void substitution_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QString>("result");
        QTest::newRow("int and string") << "%s: %d" << QVariantList{"Frames", 42} << "Frames: 42";
        QTest::newRow("fixed") << "%.1f fps, %.2f, %f" << QVariantList{12.345, 1.0, 0.5}
                               << "12.3 fps, 1.00, 0.500000";
        QTest::newRow("percent") << "100%% done %d" << QVariantList{3} << "100% done 3";
        // Only %s, %d, %f, %.Nf and %% are handled in these rows. Other specifiers are copied as
        // they stand and use up no value.
        QTest::newRow("foreign specifiers copied") << "%n %x %p %ls %08d" << QVariantList{1, 2}
                                                    << "%n %x %p %ls %08d";
        // A specifier with no value left stays in the text.
        QTest::newRow("too few values") << "%s and %s" << QVariantList{"a"} << "a and %s";
        // An inserted value is not scanned again, so percent signs in a file name, for example,
        // stay as they are.
        QTest::newRow("values are not formats") << "%s" << QVariantList{"%s%n%d"} << "%s%n%d";
        QTest::newRow("trailing percent") << "50%" << QVariantList{} << "50%";
        QTest::newRow("dot without f") << "%.2d %.x" << QVariantList{1} << "%.2d %.x";
        // The fraction is cut off, not rounded: 7.9 gives 7, not 8.
        QTest::newRow("double as int") << "%d" << QVariantList{7.9} << "7";
        QTest::newRow("text as int") << "%d" << QVariantList{"abc"} << "abc";
    }
    void substitution()
    {
        QFETCH(QString, text);
        QFETCH(QVariantList, values);
        QTEST(formatText(text, values), "result");
    }

    void substitutionVariadic()
    {
        QCOMPARE(formatText(QStringLiteral("%s=%d"), QStringLiteral("x"), 5), QStringLiteral("x=5"));
    }
};

QTEST_GUILESS_MAIN(TestTextDictionary)
#include "tst_textdictionary.moc"
