// Reading of the stand-ins' configuration files: statements without comments, words with
// quotes, keys, lists and numbers checked whole and against their range.
#include "configtext.h"

#include <QtTest>

#include <climits>

using namespace standin;

// Feeds short literal texts to the parsing functions and compares the pieces that come back, going
// from whole text to statements, then to words, keys and list items, and last to single numbers.
// Refusals are tested beside accepted input, since the functions report bad text through their
// bool result. No files are read and the tests share no state, so they can run in any order.
class TestConfigText : public QObject
{
    Q_OBJECT

private slots:
    void statements()
    {
        std::vector<std::pair<int, std::string>> seen;
        forEachStatement("# heading\n\n  camera color  # one\r\n\t\nkind = mono\nlast",
                         [&](int number, const std::string& text) { seen.emplace_back(number, text); });
        const std::vector<std::pair<int, std::string>> expected = {
            {3, "camera color"}, {5, "kind = mono"}, {6, "last"}};
        QVERIFY(seen == expected);
    }

    void wordsKeysAndLists()
    {
        std::vector<std::string> words;
        // Quotes are removed and the blanks inside them kept, while two blanks between words do
        // not produce an empty word.
        QVERIFY(splitWords("camera color name=\"Bench camera 2\"  id=x", words));
        QVERIFY((words == std::vector<std::string>{"camera", "color", "name=Bench camera 2", "id=x"}));
        words.clear();
        QVERIFY(!splitWords("name=\"open", words));
        std::string key, value;
        QVERIFY(splitKey(" frame_rate = 30 ", key, value));
        QCOMPARE(QString::fromStdString(key), QStringLiteral("frame_rate"));
        QCOMPARE(QString::fromStdString(value), QStringLiteral("30"));
        QVERIFY(!splitKey("=5", key, value));
        QVERIFY(!splitKey("novalue", key, value));
        // The empty item between the two commas is dropped rather than returned as an empty
        // string.
        QVERIFY((splitList("1920x1080, 1280x720 ,,640x360") ==
                 std::vector<std::string>{"1920x1080", "1280x720", "640x360"}));
    }

    void numbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isInt"); // within -100..100
        QTest::addColumn<bool>("isDouble");
        // A status is 32 bits wide and may be written signed or unsigned.
        QTest::addColumn<bool>("isStatus");
        QTest::newRow("decimal") << "42" << true << true << true;
        QTest::newRow("blanks") << " -7 " << true << true << true;
        QTest::newRow("hex") << "0x10" << true << true << true;
        QTest::newRow("out of range") << "101" << false << true << true;
        QTest::newRow("fraction") << "2.5" << false << true << false;
        QTest::newRow("trailing text") << "5x" << false << false << false;
        QTest::newRow("empty") << "" << false << false << false;
        QTest::newRow("infinite") << "inf" << false << false << false;
        // Too large for either integer form, yet a finite double, unlike "inf" above.
        QTest::newRow("overflow") << "99999999999999999999999" << false << true << false;
        QTest::newRow("status as unsigned") << "0x80004005" << false << true << true;
        QTest::newRow("past 32 bits") << "0x100000000" << false << true << false;
    }
    void numbers()
    {
        QFETCH(QString, text);
        const std::string t = text.toStdString();
        int i = 0;
        double d = 0;
        int32_t status = 0;
        QTEST(readInt(t, -100, 100, i), "isInt");
        QTEST(readDouble(t, d), "isDouble");
        QTEST(readStatus(t, status), "isStatus");
        // 0x80004005 is 2147500037, above the largest int32_t; the same bits must come back as
        // -2147467259.
        if (text == QLatin1String("0x80004005"))
            QCOMPARE(status, int32_t(0x80004005u));
    }
};

QTEST_APPLESS_MAIN(TestConfigText)
#include "tst_configtext.moc"
