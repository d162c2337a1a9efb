// Bringing one program's calibration edits into the list another program stored meanwhile:
// every edit of either program stays, nothing removed comes back, and each entry of the
// result says where it came from (so that the chosen calibration follows its own entry).
#include "calibrationmerge.h"

#include <QtTest>

namespace {

// A list written as "name:resolution" words, each with "#mark" when it has a store mark;
// in ours a word may end in "@place", the place in base the entry came from ("@-" or
// nothing: added here).
QList<Calibration> parse(const QString& text, QList<int>* origins = nullptr)
{
    // An empty text gives an empty list, because empty parts are skipped; the rows where one side
    // has no entries rely on this.
    QList<Calibration> list;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // The word is cut from its end inwards: "x:1#2@1" gives place 1, then mark 2, then
        // resolution 1 and the name x.
        const QStringList parts = word.split(QLatin1Char('@'));
        const QStringList marked = parts.at(0).split(QLatin1Char('#'));
        const QStringList fields = marked.at(0).split(QLatin1Char(':'));
        Calibration c;
        c.Magnification = fields.at(0);
        c.Resolution = fields.value(1, QStringLiteral("1")).toDouble();
        c.Unit = 2;
        // A word without "#" yields an empty string here, which converts to 0, the value print()
        // takes as "no mark".
        c.storeId = marked.value(1).toULongLong();
        list.append(c);
        if (origins) {
            // A failed conversion returns 0, which would be a valid place, so ok decides: "@-" and
            // a missing place both become -1.
            bool ok = false;
            const int origin = parts.value(1).toInt(&ok);
            origins->append(ok ? origin : -1);
        }
    }
    return list;
}

// Writes a list back in the form parse() reads, so that a row compares whole lists as one string.
// Unit is left out; the mark is shown when it is not 0.
QString print(const QList<Calibration>& list)
{
    QStringList words;
    for (const Calibration& c : list)
        words << c.Magnification + QLatin1Char(':') + QString::number(c.Resolution) +
                     (c.storeId ? QStringLiteral("#%1").arg(c.storeId) : QString());
    return words.join(QLatin1Char(' '));
}

// A negative place becomes "-", meaning that the entry does not come from that list.
QString print(const QList<int>& places)
{
    QStringList words;
    for (int place : places)
        words << (place < 0 ? QStringLiteral("-") : QString::number(place));
    return words.join(QLatin1Char(' '));
}

} // namespace

// Each data row plays one merge of three lists: what both programs started from, what this one
// made of it and what the store holds now. The expected texts use the same notation as the input.
class TestCalibrationMerge : public QObject
{
    Q_OBJECT

private slots:
    void editsOfBothStay_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("ours");
        QTest::addColumn<QString>("theirs");
        QTest::addColumn<QString>("merged");
        // The last two columns run parallel to merged: for each of its entries, the place in ours
        // and the place in theirs.
        QTest::addColumn<QString>("fromOurs");
        QTest::addColumn<QString>("fromTheirs");
        QTest::newRow("added here, nothing there") << "a:1 b:2" << "a:1@0 b:2@1 c:3" << "a:1 b:2"
                                                   << "a:1 b:2 c:3" << "0 1 2" << "0 1 -";
        // What the other program stored keeps its order and our addition goes behind it. So c, at
        // place 2 in ours, comes after d.
        QTest::newRow("added on both sides") << "a:1 b:2" << "a:1@0 b:2@1 c:3" << "a:1 b:2 d:4"
                                             << "a:1 b:2 d:4 c:3" << "0 1 - 2" << "0 1 2 -";
        // b was not edited here, so its deletion there counts. c still reports place 2, its place
        // in ours and not in the result.
        QTest::newRow("added here, deleted there") << "a:1 b:2" << "a:1@0 b:2@1 c:3" << "a:1"
                                                   << "a:1 c:3" << "0 2" << "0 -";
        // Our b is unchanged, so it gives way to e instead of coming back beside it; e has no
        // place in ours.
        QTest::newRow("added here, renamed there") << "a:1 b:2" << "a:1@0 b:2@1 c:3" << "a:1 e:2"
                                                   << "a:1 e:2 c:3" << "0 - 2" << "0 1 -";
        QTest::newRow("deleted here, renamed there") << "a:1 b:2" << "b:2@1" << "a:1 e:2"
                                                     << "e:2" << "-" << "1";
        QTest::newRow("renamed on both sides, other entries") << "a:1 b:2" << "a:1@0 f:2@1" << "e:1 b:2"
                                                              << "e:1 f:2" << "- 1" << "0 -";
        // Neither edit may be lost, so one entry of base becomes two: their e stays where it is
        // stored and our f follows.
        QTest::newRow("one entry renamed on both sides") << "a:1 b:2" << "a:1@0 f:2@1" << "a:1 e:2"
                                                         << "a:1 e:2 f:2" << "0 - 1" << "0 1 -";
        QTest::newRow("value changed here, renamed there") << "a:1 b:2" << "a:1@0 b:5@1" << "a:1 e:2"
                                                           << "a:1 e:2 b:5" << "0 - 1" << "0 1 -";
        // An edit outweighs a deletion on the other side, here and with the sides swapped two rows
        // below.
        QTest::newRow("changed here, deleted there") << "a:1 b:2" << "a:1@0 f:2@1" << "a:1"
                                                     << "a:1 f:2" << "0 1" << "0 -";
        QTest::newRow("deleted here, changed there") << "a:1 b:2" << "a:1@0" << "a:1 e:2"
                                                     << "a:1 e:2" << "0 -" << "0 1";
        QTest::newRow("deleted on both sides") << "a:1 b:2 c:3" << "a:1@0 c:3@2" << "a:1 c:3"
                                               << "a:1 c:3" << "0 1" << "0 1";
        // Equal additions are merged into one entry, which then has a place in both lists.
        QTest::newRow("the same added on both sides") << "a:1" << "a:1@0 c:3" << "a:1 c:3"
                                                      << "a:1 c:3" << "0 1" << "0 1";
        QTest::newRow("all deleted here, one added there") << "a:1 b:2" << "" << "a:1 b:2 d:4"
                                                           << "d:4" << "-" << "2";
        // Entries are matched by what they are, not by position: b is at place 1 in ours but at 0
        // in the store once a is gone.
        QTest::newRow("moved up by a deletion there") << "a:1 b:2 c:3" << "a:1@0 b:2@1 c:3@2 g:7"
                                                      << "b:2 c:3" << "b:2 c:3 g:7" << "1 2 3" << "0 1 -";
        QTest::newRow("store emptied, nothing edited there kept") << "a:1 b:2" << "a:1@0 b:2@1 c:3" << ""
                                                                  << "c:3" << "2" << "-";
        // The name alone does not identify an entry. a:2 became a:9 here, so the stored a:2 is
        // replaced and a:1 stays.
        QTest::newRow("same names, other values") << "a:1 a:2" << "a:1@0 a:9@1" << "a:1 a:2"
                                                  << "a:1 a:9" << "0 1" << "0 -";
        // Two equal entries x, told apart by their marks; an entry changed gets a new mark
        // when it is stored.
        QTest::newRow("1st renamed there, 1st deleted here")
            << "x:1#1 x:1#2" << "x:1#2@1" << "y:1#3 x:1#2" << "y:1#3 x:1#2" << "- 0" << "0 1";
        // Mark 1 was deleted here and mark 2 became y there. By value alone the stored x would
        // pass for the one kept here and come back.
        QTest::newRow("2nd renamed there, 1st deleted here")
            << "x:1#1 x:1#2" << "x:1#2@1" << "x:1#1 y:1#3" << "y:1#3" << "-" << "1";
        // The x left in the store has mark 2, the entry that became z here, so z replaces it. Our
        // other x has mark 1, was not edited and goes with its deletion there.
        QTest::newRow("1st deleted there, 2nd renamed here")
            << "x:1#1 x:1#2" << "x:1#1@0 z:1@1" << "x:1#2" << "z:1" << "1" << "-";
        QTest::newRow("2nd deleted there, 2nd renamed here")
            << "x:1#1 x:1#2" << "x:1#1@0 z:1@1" << "x:1#1" << "x:1#1 z:1" << "0 1" << "0 -";
        QTest::newRow("1st deleted there, 1st renamed here")
            << "x:1#1 x:1#2" << "z:1@0 x:1#2@1" << "x:1#2" << "x:1#2 z:1" << "1 0" << "0 -";
        QTest::newRow("2nd deleted there, 1st renamed here")
            << "x:1#1 x:1#2" << "z:1@0 x:1#2@1" << "x:1#1" << "z:1" << "0" << "-";
        // Each side deleted a different one of the two equal entries, so nothing is left, although
        // both lists still show an x:1.
        QTest::newRow("1st deleted here, 2nd there")
            << "x:1#1 x:1#2" << "x:1#1@0" << "x:1#2" << "" << "" << "";
        // A store written without marks: its entries are found by their value.
        QTest::newRow("marked base, unmarked store")
            << "a:1#1 b:2#2" << "a:1#1@0" << "a:1 b:2" << "a:1" << "0" << "0";
        // Made alike on both sides: kept once, where the other program stored it.
        QTest::newRow("renamed here to what was calibrated there")
            << "a:1#1 c:3#2" << "b:2@0 c:3#2@1" << "a:1#1 c:3#2 b:2#5" << "c:3#2 b:2#5" << "1 0" << "1 2";
        // Both sides turned a into b, and the result carries the store's mark 6. c was deleted
        // there and not edited here, so it goes.
        QTest::newRow("two entries renamed alike")
            << "a:1#1 c:3#2" << "b:2@0 c:3#2@1" << "a:1#1 b:2#6" << "b:2#6" << "0" << "1";
        // Our b has no mark yet and the stored one has mark 5; they still count as the same
        // calibration.
        QTest::newRow("calibrated alike on both sides")
            << "a:1#1" << "a:1#1@0 b:2" << "a:1#1 b:2#5" << "a:1#1 b:2#5" << "0 1" << "0 1";
    }

    void editsOfBothStay()
    {
        QFETCH(QString, base);
        QFETCH(QString, ours);
        QFETCH(QString, theirs);
        QList<int> origins;
        // parse() fills origins in step with ourList, one place per entry, as the merge expects
        // them.
        const QList<Calibration> ourList = parse(ours, &origins);
        const CalibrationMerge merged = mergeCalibrationEdits(parse(base), ourList, origins, parse(theirs));
        // These comparisons come before the loop because a mismatch ends the test here, so the
        // loop can index the two place lists by the entries of the result.
        QTEST(print(merged.list), "merged");
        QTEST(print(merged.fromOurs), "fromOurs");
        QTEST(print(merged.fromTheirs), "fromTheirs");
        // Each entry said to come from a list is that list's entry, unchanged.
        for (int i = 0; i < merged.list.size(); ++i) {
            if (merged.fromOurs.at(i) >= 0)
                QVERIFY(sameCalibration(merged.list.at(i), ourList.at(merged.fromOurs.at(i))));
            if (merged.fromTheirs.at(i) >= 0)
                QVERIFY(sameCalibration(merged.list.at(i), parse(theirs).at(merged.fromTheirs.at(i))));
        }
    }

    // Places that lie outside base (a list edited before it was read) count as added here.
    void placesOutsideBaseAreAdditions()
    {
        // Place 7 does not exist in a base of one entry, so c must be kept as new, not looked up
        // there.
        const CalibrationMerge merged =
            mergeCalibrationEdits(parse("a:1"), parse("a:1 c:3"), {0, 7}, parse("a:1"));
        QCOMPARE(print(merged.list), QStringLiteral("a:1 c:3"));
        // With fewer places than entries, c has none at all and is still kept.
        const CalibrationMerge shortOrigins = mergeCalibrationEdits(parse("a:1"), parse("a:1 c:3"), {0}, parse("a:1"));
        QCOMPARE(print(shortOrigins.list), QStringLiteral("a:1 c:3"));
    }
};

QTEST_GUILESS_MAIN(TestCalibrationMerge)
#include "tst_calibrationmerge.moc"
