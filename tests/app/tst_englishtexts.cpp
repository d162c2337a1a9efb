// The English language file against the program: every text key the sources look up has
// an English text, texts take values only through the placeholders the substituter knows
// and only where the code fills them in, and texts the code compares with each other
// differ.
#include "textdictionary.h"

#include "testsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QDomDocument>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

namespace {

QString englishFile()
{
    return TestSupport::sourceDirectory() + QStringLiteral("/i18n/en.xml");
}

// The text with comments blanked out; string and character literals stay as they are.
QString withoutComments(const QString& source)
{
    QString out = source;
    enum { Code, Line, Block, String, Char } state = Code;
    for (int i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        const QChar next = i + 1 < out.size() ? out.at(i + 1) : QChar();
        switch (state) {
        case Code:
            if (c == '/' && next == '/') {
                state = Line;
                out[i] = ' ';
            } else if (c == '/' && next == '*') {
                state = Block;
                out[i] = ' ';
                out[++i] = ' ';
            } else if (c == '"') {
                state = String;
            } else if (c == '\'') {
                state = Char;
            }
            break;
        case Line:
            if (c == '\n')
                state = Code;
            else
                out[i] = ' ';
            break;
        case Block:
            if (c == '*' && next == '/') {
                out[i] = ' ';
                out[++i] = ' ';
                state = Code;
            } else if (c != '\n') {
                out[i] = ' ';
            }
            break;
        case String:
        case Char:
            if (c == '\\')
                ++i;
            else if ((state == String && c == '"') || (state == Char && c == '\'') || c == '\n')
                state = Code;
            break;
        }
    }
    return out;
}

bool skippedFolder(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    // Tests use keys of their own; build trees hold generated copies.
    return name.startsWith('.') || name == QLatin1String("tests") ||
           name.startsWith(QLatin1String("build")) || QFile::exists(path + QStringLiteral("/CMakeCache.txt"));
}

void collectSources(const QString& folder, QStringList& files)
{
    const QDir dir(folder);
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (info.isDir()) {
            if (!skippedFolder(info.filePath()))
                collectSources(info.filePath(), files);
        } else if (QStringList{"cpp", "h", "hpp", "cc", "cxx"}.contains(info.suffix())) {
            files << info.filePath();
        }
    }
}

// Every key the sources name: literals that have the form of a text key, and the first
// literal given to lookupString. A key put together at run time is not seen.
QMap<QString, QString> keysInSources(const QString& root)
{
    static const QRegularExpression keyLiteral(
        QString::fromLatin1("\"((?:ids_[a-z0-9_]+)|(?:IDD_[A-Za-z0-9_]+\\.[A-Za-z0-9_]+))\""));
    static const QRegularExpression lookedUp(QString::fromLatin1(
        "\\blookupString\\s*\\(\\s*(?:[*&]?[A-Za-z_][\\w:.>*-]*\\s*,\\s*)?(?:QStringLiteral\\s*\\(\\s*)?"
        "\"([^\"\\\\]+)\""));
    QMap<QString, QString> keys; // key -> first file naming it
    QStringList files;
    collectSources(root, files);
    for (const QString& path : files) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString code = withoutComments(QString::fromUtf8(f.readAll()));
        for (const QRegularExpression* re : {&keyLiteral, &lookedUp}) {
            auto it = re->globalMatch(code);
            while (it.hasNext()) {
                const QString key = it.next().captured(1);
                if (!keys.contains(key))
                    keys.insert(key, QDir(root).relativeFilePath(path));
            }
        }
    }
    return keys;
}

// The placeholders of a text in order ("d", "s", "f"), or "?" for a "%" sequence the
// substituter does not know.
QStringList placeholders(const QString& text)
{
    static const QRegularExpression percent(QString::fromLatin1("%(%|d|s|f|\\.\\d{1,2}f|.?)"));
    QStringList found;
    auto it = percent.globalMatch(text);
    while (it.hasNext()) {
        const QString specifier = it.next().captured(1);
        if (specifier == QLatin1String("%"))
            continue;
        if (specifier == QLatin1String("d") || specifier == QLatin1String("s"))
            found << specifier;
        else if (specifier.endsWith('f'))
            found << QStringLiteral("f");
        else
            found << QStringLiteral("?");
    }
    return found;
}

// Keys whose texts receive values, with the values the code puts in.
const QMap<QString, QStringList>& filledTexts()
{
    static const QMap<QString, QStringList> filled{
        {"ids_bits", {"d"}},                              // bit count
        {"ids_exptimeoutofrange", {"s", "s"}},            // minimum and maximum time
        {"ids_calibratedlgmagnificationexists", {"s"}},   // magnification name
        {"ids_calibrationremoved", {"s"}},                // magnification name
        {"ids_calibrationchangedelsewhere", {"s"}},       // magnification name
        {"ids_exportcsvfail", {"s"}},                     // file path
        {"ids_noframe", {"d"}},                           // seconds without a frame
        {"ids_lapseskipped", {"d"}},                      // time points without a new frame
        {"ids_lapseend", {"d", "d"}},                     // frames left out, time points skipped
        {"ids_triggerleftout", {"d"}},                    // triggered frames left out
        {"ids_closedropped", {"d", "d", "d"}},            // stills, quick saves, triggered frames
        {"ids_openimagefail", {"s"}},                     // file path
        {"ids_openfitsfail", {"s"}},                      // file path
        {"ids_openunreadable", {"s"}},                    // file path
        {"IDD_PROMTSAVE.com", {"s"}},                     // the image's tab title
        {"ids_settingsaside", {"s"}},                     // file path
        {"ids_foldpanel", {"s"}},                         // panel title
        {"ids_recordlost", {"s", "d"}},                   // file path, frames left out
        {"ids_savefilefail2", {"s"}},                     // file path
        {"ids_savefilesfail", {"s"}},                     // file paths, one a line
        {"ids_savefilesmore", {"d"}},                     // images not named in that list
        {"ids_savelayerfail", {"s"}},                     // file path
        {"ids_savepages", {"s", "d"}},                    // file path, pages in it
        {"ids_scalebartoolong", {"s", "s"}},              // longest length, unit name
        {"ids_savemakernote", {"s"}},                     // file path
        {"ids_saveexiffull", {"s", "s"}},                 // file path, Exif tags left out
        {"ids_settingsnotkept", {"s"}},                   // settings file path
        {"ids_unfoldpanel", {"s"}},                       // panel title
        {"ids_videocalibratemax1", {"d", "d", "d", "d"}}, // current and largest size
        {"ids_videozoomfloat", {"f"}},                    // zoom in percent
    };
    return filled;
}

} // namespace

class TestEnglishTexts : public QObject
{
    Q_OBJECT

private:
    TextDictionary english;

private slots:
    void initTestCase()
    {
        QFile file(englishFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QDomDocument document;
        QString error;
        int line = 0;
        QVERIFY2(document.setContent(&file, &error, &line),
                 qPrintable(QStringLiteral("line %1: %2").arg(line).arg(error)));
        loadLanguageFile(english, englishFile(), LanguageMerge::Replace);
        QVERIFY(english.size() > 300);
    }

    void everyTextIsWritten()
    {
        for (auto it = english.cbegin(); it != english.cend(); ++it) {
            QVERIFY2(!it.key().isEmpty(), "an entry without id");
            QVERIFY2(!it.value().trimmed().isEmpty(), qPrintable(it.key()));
        }
    }

    void everyKeyInTheSourcesHasAText()
    {
        const QMap<QString, QString> keys = keysInSources(TestSupport::sourceDirectory());
        QStringList missing;
        for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
            if (!english.contains(it.key()))
                missing << it.key() + QStringLiteral(" (") + it.value() + ')';
        }
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("no English text for: ") + missing.join(", ")));
    }

    // The scanner itself: it must see keys in the forms the code writes them and must not
    // take keys from comments.
    void scannerFindsKeys()
    {
        QTemporaryDir dir;
        QDir(dir.path()).mkpath("src");
        QDir(dir.path()).mkpath("tests");
        QFile f(dir.filePath("src/a.cpp"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("// \"ids_incomment\"\n/* lookupString(\"blockcomment\") */\n"
                "auto a = lookupString(\"nccls\");\n"
                "auto b = lookupString(*textDictionary, \"menukey\");\n"
                "auto c = QStringLiteral(\"IDD_AUTO.tl\");\n"
                "const char* d = \"ids_plain\"; char q = '\"'; auto e = \"ids_after_quote\";\n"
                "auto g = \"ids_%1\";\n");
        f.close();
        QFile t(dir.filePath("tests/t.cpp"));
        QVERIFY(t.open(QIODevice::WriteOnly));
        t.write("lookupString(\"ids_testonly\");\n");
        t.close();
        const QStringList keys = keysInSources(dir.path()).keys();
        QCOMPARE(keys, (QStringList{"IDD_AUTO.tl", "ids_after_quote", "ids_plain", "menukey", "nccls"}));
    }

    void placeholdersMatchTheCode()
    {
        for (auto it = english.cbegin(); it != english.cend(); ++it) {
            const QStringList want = filledTexts().value(it.key());
            QVERIFY2(placeholders(it.value()) == want,
                     qPrintable(it.key() + QStringLiteral(": ") + it.value()));
        }
    }

    void placeholderParsing()
    {
        QCOMPARE(placeholders("%s and %d at %.2f, %f, 100%%"), (QStringList{"s", "d", "f", "f"}));
        QCOMPARE(placeholders("%1 %u %ls"), (QStringList{"?", "?", "?"}));
        QCOMPARE(placeholders("50%"), QStringList{"?"});
    }

    // Texts the code tells apart by comparing them.
    void comparedTextsDiffer_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("result columns")
            << QStringList{"ids_layer0",    "ids_lock",      "ids_type",      "ids_name",     "ids_label",
                           "ids_text",      "ids_sheet2",    "ids_sheet7",    "ids_sheet8",   "ids_sheet3",
                           "ids_perimeter", "ids_sheet4",    "ids_sheet5",    "ids_angle",    "ids_sheet9",
                           "ids_width",     "ids_linewidth", "ids_linecolor", "ids_linestyle"};
        QTest::newRow("series button") << QStringList{"ids_strtdspz", "ids_stopdspz"};
        QTest::newRow("processing tabs") << QStringList{"ids_edf", "ids_stitch"};
        QTest::newRow("message box buttons")
            << QStringList{"ids_yes",    "ids_no", "IDD_PROMTSAVE.yes", "IDD_PROMTSAVE.no", "IDD_SFT.con",
                           "ids_cancel", "ids_ok", "IDD_SFT.res"};
    }
    void comparedTextsDiffer()
    {
        QFETCH(QStringList, keys);
        QSet<QString> texts;
        for (const QString& key : keys) {
            QVERIFY2(english.contains(key), qPrintable(key));
            texts.insert(english.value(key));
        }
        QCOMPARE(texts.size(), keys.size());
    }
};

QTEST_GUILESS_MAIN(TestEnglishTexts)
#include "tst_englishtexts.moc"
