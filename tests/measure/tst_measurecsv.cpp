// Shape vocabularies, names of new shapes, column titles and kinds, CSV header and rows,
// the CSV file, and the full-width number filter.
#include "measuretestsupport.h"

#include "diskfaults.h"
#include "measurecsv.h"
#include "shapenames.h"
#include "ztlineshape.h"
#include "ztpoint.h"
#include "ztrect.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The record reflects the host's resolution and unit at the time of the call, so a test that
// changes them has to call this again. The index defaults to 0 for tests that look at a single
// shape.
MeasureRecord recordOf(const ZtShape& shape, int index = 0)
{
    MeasureRecord record;
    fillMeasureRecord(shape, index, record);
    return record;
}

// A file that can't be opened yields a marker text, so a failed comparison tells a missing file
// from an empty one.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

// Each private slot is a test of its own, and a slot ending in _data supplies the rows for the
// test of the same name. Most tests build a MeasureFixture first, because the words in headers and
// rows come from its dictionary and the scale from its host. Shapes become records through
// recordOf, and records become CSV text through csvRow or measureCsvText.
class TestMeasureCsv : public QObject
{
    Q_OBJECT

private slots:
    void typeVocabulary_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("typeName");
        QTest::newRow("rectangle") << 0 << "R"
                                   << "Rectangle"
                                   << "Rectangle";
        QTest::newRow("ellipse") << 1 << "E"
                                 << "Ellipse"
                                 << "Ellipse";
        QTest::newRow("polygon") << 2 << "Py"
                                 << "Polygon"
                                 << "Polygon";
        QTest::newRow("horizontal line") << 3 << "L"
                                         << "Line"
                                         << "Horizontal line";
        QTest::newRow("vertical line") << 4 << "L"
                                       << "Line"
                                       << "Vertical line";
        QTest::newRow("line") << 5 << "L"
                              << "Line"
                              << "Line";
        QTest::newRow("arrow") << 6 << "Ao"
                               << "Arrow"
                               << "Arrow";
        QTest::newRow("point") << 7 << "Pt"
                               << "Point"
                               << "Point";
        QTest::newRow("scale bar") << 23 << "S"
                                   << "Scale bar"
                                   << "Scale bar";
        // Type 24 has a type name but no prefix and no group, while type 26 below has prefix and
        // group but a null type name. The three lookups therefore can't stand in for one another.
        QTest::newRow("calibration line") << 24 << "" << QString() << "Calibration";
        QTest::newRow("cross line") << 26 << "L"
                                    << "Line" << QString();
        // 27 is one past the last type code and -1 is below the first. Both have to give empty
        // answers rather than read outside a table.
        QTest::newRow("unknown") << 27 << "" << QString() << QString();
        QTest::newRow("negative") << -1 << "" << QString() << QString();
    }
    void typeVocabulary()
    {
        QFETCH(int, type);
        QFETCH(QString, prefix);
        QFETCH(QString, group);
        QFETCH(QString, typeName);
        MeasureFixture fixture;
        QCOMPARE(shapeLabelPrefix(type), prefix);
        QCOMPARE(shapeGroupName(type), group);
        // QCOMPARE treats a null and an empty QString as equal, so nullness is compared
        // separately. The prefix has no such check, so either form passes there.
        QCOMPARE(shapeGroupName(type).isNull(), group.isNull());
        QCOMPARE(shapeTypeName(type), typeName);
        QCOMPARE(shapeTypeName(type).isNull(), typeName.isNull());
    }

    // Since each answer is then a key, this pins which key every type code looks up, whatever its
    // translation says.
    void everyTypeHasItsWords()
    {
        // With a dictionary that answers every key with the key itself.
        TextDictionary echo;
        for (const char* key :
             {"ids_rect",       "ids_ellipse",    "ids_polygon",     "ids_line",     "ids_hline",
              "ids_vline",      "ids_arrow",      "ids_point",       "ids_angle",    "ids_angle3p",
              "ids_angle4p",    "ids_parallel",   "ids_line4",       "ids_vertical", "ids_vertical3p",
              "ids_vertical4p", "ids_circle",     "ids_circle2",     "ids_circle3",  "ids_curve",
              "ids_annulus",    "ids_twocircles", "ids_twocircle2p", "ids_arc",      "ids_text",
              "ids_scalebar",   "ids_calibrate"})
            echo.insert(key, key);
        setTextDictionary(&echo);
        // The position in each of the three lists is the type code. Type 8, for instance, has
        // prefix A, group ids_angle and type name ids_angle3p.
        const QStringList prefixes = {"R",  "E",  "Py", "L",  "L", "L", "Ao", "Pt", "A",
                                      "A",  "P",  "P",  "V",  "V", "C", "C",  "C",  "Cv",
                                      "An", "Tc", "Tc", "Ar", "T", "S", "",   "L",  "L"};
        // Variants of a shape share one group key: codes 3, 4 and 5 all give ids_line here, but
        // ids_hline, ids_vline and ids_line in the type list.
        const QStringList groups = {
            "ids_rect",     "ids_ellipse",    "ids_polygon",    "ids_line",   "ids_line",     "ids_line",
            "ids_arrow",    "ids_point",      "ids_angle",      "ids_angle",  "ids_parallel", "ids_line4",
            "ids_vertical", "ids_vertical",   "ids_circle",     "ids_circle", "ids_circle",   "ids_curve",
            "ids_annulus",  "ids_twocircles", "ids_twocircles", "ids_arc",    "ids_text",     "ids_scalebar",
            QString(),      "ids_line",       "ids_line"};
        const QStringList types = {"ids_rect",        "ids_ellipse",    "ids_polygon",  "ids_hline",
                                   "ids_vline",       "ids_line",       "ids_arrow",    "ids_point",
                                   "ids_angle3p",     "ids_angle4p",    "ids_parallel", "ids_line4",
                                   "ids_vertical3p",  "ids_vertical4p", "ids_circle",   "ids_circle2",
                                   "ids_circle3",     "ids_curve",      "ids_annulus",  "ids_twocircles",
                                   "ids_twocircle2p", "ids_arc",        "ids_text",     "ids_scalebar",
                                   "ids_calibrate",   QString(),        QString()};
        // at() needs an entry for every code, so a new shape type needs one more entry in all
        // three lists, at the position of its code.
        for (int type = 0; type < ShapeTypeCount; ++type) {
            QCOMPARE(shapeLabelPrefix(type), prefixes.at(type));
            QCOMPARE(shapeGroupName(type), groups.at(type));
            QCOMPARE(shapeTypeName(type), types.at(type));
        }
        // The dictionary was installed by pointer and echo is local, so it has to be taken out
        // before it goes out of scope.
        setTextDictionary(nullptr);
    }

    void newShapesAreNamedByPrefixCount()
    {
        MeasureFixture fixture;
        QList<ZtShape*> list;
        // The list holds plain pointers and owns nothing. The shapes live here until the test
        // ends, even after one is taken off the list.
        std::vector<std::unique_ptr<ZtShape>> owned;
        auto add = [&](ZtShape* shape) {
            owned.emplace_back(shape);
            // The name is worked out before the shape joins the list, so the count covers the
            // earlier shapes alone: none with prefix R gives R1, one gives R2.
            shape->name = nextShapeName(shape->type, list);
            list.append(shape);
            return shape->name;
        };
        QCOMPARE(add(new ZtRect), QString("R1"));
        QCOMPARE(add(new ZtRect), QString("R2"));
        QCOMPARE(add(new ZtHLine), QString("L1"));
        QCOMPARE(add(new ZtArbLine), QString("L2")); // all line types share one count
        QCOMPARE(add(new ZtVLine), QString("L3"));
        QCOMPARE(add(new ZtPoint), QString("Pt1"));
        list.removeFirst(); // deleting R1 of two: the next rectangle is R2 again
        // The number is the count plus one, not the highest number in use plus one. The list still
        // holds the earlier R2, so two shapes now bear that name.
        QCOMPARE(add(new ZtRect), QString("R2"));
    }

    void columnTitles()
    {
        MeasureFixture fixture;
        const QStringList english = propertyColumnNames(false);
        // These titles are fixed and don't come from the dictionary. They can differ from the
        // shown ones: column 16 is LineWidth here and "Line width" when translated.
        QCOMPARE(english, (QStringList{"Visible", "Lock", "Type", "Name", "Label", "Text", "Center", "Start",
                                       "End", "Diameter", "Perimeter", "Area", "Length", "Angle", "Distance",
                                       "Width", "LineWidth", "LineColor", "LineStyle"}));
        QCOMPARE(QSet<QString>(english.begin(), english.end()).size(), 19); // one settings key per column
        const QStringList translated = propertyColumnNames(true);
        QCOMPARE(translated.size(), 19);
        QCOMPARE(translated.at(10), QString("Perimeter"));
        QCOMPARE(translated.at(16), QString("Line width"));
        // The measure columns are the 12 from Label at index 4 to Width at index 15, in the same
        // order in both languages.
        QCOMPARE(measureColumnNames(false), english.mid(4, 12));
        QCOMPARE(measureColumnNames(true), translated.mid(4, 12));

        // Type and Name plus the 12 measure columns make 14 titles, Label included. The text that
        // measureCsvText builds has 13 columns, without Label.
        QCOMPARE(csvHeader(false), (QStringList{"Type", "Name"} + english.mid(4, 12)));
        QCOMPARE(csvHeader(true).size(), 14);
        QCOMPARE(csvHeader(true).first(), QString("Type"));

        // A text missing from the dictionary leaves its title empty, but the column stays.
        fixture.texts.remove("ids_sheet9");
        QCOMPARE(csvHeader(true).size(), 14);
        // Index 12 is Distance: it is property column 14, less the four columns before Label, plus
        // Type and Name in front.
        QCOMPARE(csvHeader(true).at(12), QString());
        QCOMPARE(propertyColumnNames(true).size(), 19);
    }

    void columnKinds_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("kind");
        QTest::newRow("visible") << "Visible" << 0;
        QTest::newRow("lock") << "Lock" << 1;
        QTest::newRow("label") << "Label" << 2;
        QTest::newRow("line width") << "Line width" << 3;
        QTest::newRow("line colour") << "Line colour" << 4;
        QTest::newRow("line style") << "Line style" << 5;
        QTest::newRow("type") << "Type" << 6;
        QTest::newRow("name") << "Name" << 6;
        QTest::newRow("length") << "Length" << 6;
        QTest::newRow("text") << "Text" << 7;
        QTest::newRow("centre") << "Center" << 9;
        QTest::newRow("start") << "Start" << 9;
        QTest::newRow("end") << "End" << 9;
        QTest::newRow("area") << "Area" << 8;
        QTest::newRow("perimeter") << "Perimeter" << 8;
        // An unknown title falls back to 8, the kind that Area and Perimeter also have, so 8 alone
        // doesn't show that a title was recognised.
        QTest::newRow("unknown") << "Something" << 8;
    }
    void columnKinds()
    {
        QFETCH(QString, title);
        QFETCH(int, kind);
        MeasureFixture fixture;
        QCOMPARE(columnKindByName(title), kind);
    }

    void rowOfAKnownRectangle()
    {
        MeasureFixture fixture;
        ZtRect rect;
        rect.name = "R1";
        rect.setPoint(0, {10, 20});
        rect.setPoint(1, {110, 70});
        // The sides are 100 and 50 pixels, so the perimeter is 2 * (100 + 50) = 300, the area 5000
        // and the centre (60,45). Length is written as a plain 100, while the other numbers get
        // two decimals.
        QCOMPARE(
            csvRow(recordOf(rect)),
            QString(
                "Rectangle,R1,,\"(60.00,45.00)\",\"(10.00,20.00)\",\"(110.00,70.00)\",,300.00,5000.00,100,,,"
                "50.00"));
        QCOMPARE(csvRow(recordOf(rect)).count(QLatin1Char(',')), 12 + 3); // each quoted point holds one more

        // 1e4 pixels per metre in millimetres: 0.1 mm per pixel.
        fixture.host.resolution = 1e4;
        fixture.host.unit = 3;
        // Lengths and coordinates shrink by 0.1 but the area by 0.1 * 0.1, so 300 becomes 30 and
        // 5000 becomes 50.
        QCOMPARE(
            csvRow(recordOf(rect)),
            QString("Rectangle,R1,,\"(6.00,4.50)\",\"(1.00,2.00)\",\"(11.00,7.00)\",,30.00,50.00,10,,,5.00"));
    }

    void pointFields_data()
    {
        QTest::addColumn<QPointF>("position");
        QTest::addColumn<QString>("row");
        // A point with both coordinates zero counts as unset and leaves its field empty. The next
        // row shows that one nonzero coordinate is enough for it to be written.
        QTest::newRow("origin: empty fields") << QPointF(0, 0) << "Point,Pt1,,,,,,,,,,,";
        QTest::newRow("half a pixel down") << QPointF(0, 0.5) << "Point,Pt1,,\"(0.00,0.50)\",,,,,,,,,";
    }
    void pointFields()
    {
        QFETCH(QPointF, position);
        QFETCH(QString, row);
        MeasureFixture fixture;
        ZtPoint point;
        point.name = "Pt1";
        point.setPoint(0, position);
        QCOMPARE(csvRow(recordOf(point)), row);
    }

    void textFieldsAreQuotedOnlyWhenNeeded_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("field");
        QTest::newRow("plain") << "L1"
                               << "L1";
        // A semicolon is no separator here, so it needs no quotes. Commas, quotes and both kinds
        // of line break do.
        QTest::newRow("spaces and semicolons") << "a b;c"
                                               << "a b;c";
        QTest::newRow("comma") << "L1,left"
                               << "\"L1,left\"";
        // Quotes inside a quoted field are doubled, so that a reader can tell them from the
        // closing one.
        QTest::newRow("quote") << "the \"big\" one"
                               << "\"the \"\"big\"\" one\"";
        QTest::newRow("line feed") << "two\nlines"
                                   << "\"two\nlines\"";
        QTest::newRow("carriage return") << "two\rlines"
                                         << "\"two\rlines\"";
    }
    void textFieldsAreQuotedOnlyWhenNeeded()
    {
        QFETCH(QString, name);
        QFETCH(QString, field);
        MeasureFixture fixture;
        ZtArbLine line;
        line.setPoint(0, {0, 0});
        line.setPoint(1, {0, 10});
        line.name = name;
        MeasureRecord record = recordOf(line);
        // The same string goes into Name and Text, so one row checks the quoting of both columns.
        record.text = name;
        // The start (0,0) leaves its field empty, while the centre (0,5) and the end (0,10) are
        // written.
        QCOMPARE(csvRow(record), QString("Line,%1,%1,\"(0.00,5.00)\",,\"(0.00,10.00)\",,,,10,,,").arg(field));
    }

    void numberFields()
    {
        MeasureRecord record;
        record.type = ShapeEllipse;
        record.diameter = 0.0;
        record.perimeter = std::numeric_limits<double>::quiet_NaN();
        // The double nearest 1.005 lies slightly below it, so two decimals give 1.00 and not 1.01.
        record.area = 1.005;
        record.angle = 12.3456;
        record.distance = -0.5;
        record.width = std::numeric_limits<double>::infinity();
        record.lengthText = "\"12.000000,7.500000\"";
        MeasureFixture fixture;
        // A zero number is kept as 0.00, unlike a zero point, while NaN, infinity and the negative
        // distance leave empty fields. The length text is already quoted and goes in as it is,
        // without a second pair of quotes.
        QCOMPARE(csvRow(record), QString("Ellipse,,,,,,0.00,,1.00,\"12.000000,7.500000\",12.35,,"));
    }

    void csvFile()
    {
        MeasureFixture fixture;
        ZtRect rect;
        rect.name = "R1";
        rect.points = {{10, 20}, {110, 70}};
        ZtArbLine hidden;
        hidden.name = "L1";
        hidden.points = {{0, 0}, {3, 4}};
        // A hidden shape gets no row, so the expected text goes from record 0 straight to record
        // 2.
        hidden.visible = false;
        ZtArbLine line;
        line.name = "L2";
        line.points = {{0, 0}, {3, 4}};
        const QList<MeasureRecord> records{recordOf(rect, 0), recordOf(hidden, 1), recordOf(line, 2)};

        const QString header =
            "Type,Name,Text,Center,Start,End,Diameter,Perimeter,Area,Length,Angle,Distance,Width";
        // Lines end in a single line feed, the last one included.
        const QString expected = header + "\n" + csvRow(records.at(0)) + "\n" + csvRow(records.at(2)) + "\n";
        QCOMPARE(measureCsvText(records), expected);
        QCOMPARE(header.count(',') + 1, 13);

        QTemporaryDir dir;
        const QString path = dir.filePath("results.csv");
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // The old content is much longer than the export, so any bytes left over from it would
        // show in the comparison.
        old.write(QByteArray(5000, 'x'));
        old.close();
        QVERIFY(writeMeasureCsv(path, records));
        QCOMPARE(readAll(path), expected.toUtf8()); // replaced as a whole

        // A missing folder makes the export fail; it isn't created on the way.
        QVERIFY(!writeMeasureCsv(dir.filePath("missing/results.csv"), records));
        QVERIFY(!QFile::exists(dir.filePath("missing/results.csv")));
    }

    // On a disk that fills at any byte the export reports failure and the old file keeps
    // every byte, with nothing left beside it.
    void fullDiskKeepsTheOldFile()
    {
        MeasureFixture fixture;
        QList<MeasureRecord> records;
        for (int i = 0; i < 40; ++i) {
            ZtArbLine line;
            line.name = QStringLiteral("L%1").arg(i);
            // The end points grow with i, so the rows differ in content and length. The first line
            // has both ends at (0,0).
            line.points = {{0, 0}, {3.0 * i, 4.0 * i}};
            records << recordOf(line, i);
        }
        // The limit counts bytes on disk, so the size is taken from the UTF-8 form and not from
        // the number of characters.
        const qint64 size = measureCsvText(records).toUtf8().size();
        QTemporaryDir dir;
        const QString path = dir.filePath("results.csv");
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("Type,Name\nan older export\n");
        old.close();
        const QByteArray original = TestSupport::fileBytes(path);
        // Every limit up to 100 is tried, then every 37th byte (137, 174 and so on), which covers
        // the start closely and keeps the run short. Each limit is below the full size, so no pass
        // can fit the whole export.
        for (qint64 limit = 0; limit < size; limit += limit < 100 ? 1 : 37) {
            bool written;
            {
                // The simulated full disk lasts as long as this object. The inner block ends it
                // before the file and folder are checked.
                TestSupport::DiskFullAt full(limit);
                written = writeMeasureCsv(path, records);
            }
            QVERIFY2(!written, qPrintable(QStringLiteral("disk full at byte %1 of %2").arg(limit).arg(size)));
            QCOMPARE(TestSupport::fileBytes(path), original);
            QCOMPARE(TestSupport::folderEntries(dir.path()), QStringList{"results.csv"});
        }
        // With room again the same call succeeds, so the failures above came from the limit. The
        // exact size also shows that no line feed was turned into two bytes.
        QVERIFY(writeMeasureCsv(path, records));
        QCOMPARE(QFileInfo(path).size(), size);
    }

    void headerTitlesWithCommasAreQuoted()
    {
        MeasureFixture fixture;
        // Header titles follow the same quoting rule as fields, and a changed dictionary text
        // reaches the file. An empty record list still yields the header.
        fixture.texts["ids_sheet4"] = "Area, total";
        QVERIFY(measureCsvText({}).startsWith(
            "Type,Name,Text,Center,Start,End,Diameter,Perimeter,\"Area, total\",Length,"));
    }

    void halfWidthText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("half");
        // Full-width forms lie 0xFEE0 above their ASCII characters: U+FF11 becomes 0x31, the digit
        // 1, and U+FF0E becomes the decimal point.
        QTest::newRow("full-width number")
            << QString::fromUtf8("\xef\xbc\x91\xef\xbc\x92\xef\xbc\x8e\xef\xbc\x95") << "12.5";
        // The ideographic space U+3000 doesn't fit that offset and needs a case of its own. U+FF5E
        // and U+FF01 are the two ends of the converted range.
        QTest::newRow("ideographic space and tilde")
            << QString::fromUtf8("\xe3\x80\x80\xef\xbd\x9e\xef\xbc\x81") << " ~!";
        QTest::newRow("ascii unchanged") << "12.5 mm"
                                         << "12.5 mm";
        // U+FF5F comes right after the last converted character, so it guards the upper bound, and
        // the micro sign shows that other non-ASCII text stays as it is.
        QTest::newRow("other text unchanged")
            << QString::fromUtf8("\xc2\xb5m \xef\xbd\x9f") << QString::fromUtf8("\xc2\xb5m \xef\xbd\x9f");
    }
    void halfWidthText()
    {
        QFETCH(QString, text);
        QFETCH(QString, half);
        QCOMPARE(toHalfWidthText(text), half);
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// after it for the slots to be found.
QTEST_MAIN(TestMeasureCsv)
#include "tst_measurecsv.moc"
