// The TIFF strip reader and the JPEG-in-TIFF loader: fixtures of both byte orders with
// one and several strips, damaged files that must fail cleanly, and a bounded loop of
// mutated files.
#include "imagefiles.h"
#include "tifffixture.h"
#include "tiffreader.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <iterator>
#include <vector>

namespace {

// Named after the first step that reports a damaged file, in the order in which the steps run.
// damagedFiles() compares with <=, so a new stage has to go in at its place in the sequence.
enum Stage { OpenFails, FrameFails, CountFails, RawFails };

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A reader over bytes held in memory.
TiffReaderPtr openBytes(QByteArray& bytes)
{
    // fmemopen() may refuse a length of 0, so an empty array goes in as a null stream.
    // mutatedFiles() gets here when a cut at position 0 leaves nothing.
    if (bytes.isEmpty())
        return TiffReaderPtr(tiffReaderOpenStream(nullptr, 0));
    // The stream reads straight from the caller's array, which therefore has to outlive the reader
    // and keep its size. The non-const reference matters: data() detaches, so the stream does not
    // sit on a buffer shared with another QByteArray.
    return TiffReaderPtr(tiffReaderOpenStream(fmemopen(bytes.data(), bytes.size(), "rb"), bytes.size()));
}

// JPEG is lossy, so a channel may be up to 23 off and still count as the same.
bool sameColour(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) < 24 && qAbs(qGreen(a) - qGreen(b)) < 24 && qAbs(qBlue(a) - qBlue(b)) < 24;
}

// Two split values give three strips and an empty list gives one; joined in order, the strips are
// the whole JPEG again.
TiffFixture jpegFixture(bool big, const QList<int>& splits)
{
    TiffFixture f;
    f.bigEndian = big;
    f.strips = splitBytes(jpegBytes(fixturePicture()), splits);
    return f;
}

} // namespace

// Lets Stage be a column of the data table, which keeps its values as QVariant. The macro
// specialises a Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Stage)

class TestTiffReader : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    int fileNumber = 0;

    QString store(const QByteArray& bytes)
    {
        const QString path = dir.filePath(QStringLiteral("f%1.tif").arg(++fileNumber));
        return writeFile(path, bytes) ? path : QString();
    }

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    void jpegStrips_data()
    {
        QTest::addColumn<bool>("big");
        QTest::addColumn<int>("stripType");
        QTest::addColumn<QList<int>>("splits");
        QTest::addColumn<bool>("reversed");
        QTest::newRow("little-endian, one strip") << false << 4 << QList<int>{} << false;
        QTest::newRow("big-endian, one strip") << true << 4 << QList<int>{} << false;
        QTest::newRow("little-endian, three strips") << false << 4 << QList<int>{100, 211} << false;
        // Directory order and file order differ here, so a reader that ran through the file from
        // front to back would join the strips wrongly.
        QTest::newRow("big-endian, three strips stored backwards")
            << true << 4 << QList<int>{57, 300} << true;
        // Type 3 is SHORT and 4 is LONG. TIFF keeps values of up to 4 bytes inside the directory
        // entry, so two SHORTs sit there side by side, whereas two LONGs need 8 bytes elsewhere in
        // the file.
        QTest::newRow("big-endian, two SHORT strips") << true << 3 << QList<int>{120} << false;
        QTest::newRow("little-endian, one SHORT strip") << false << 3 << QList<int>{} << false;
    }
    void jpegStrips()
    {
        QFETCH(bool, big);
        QFETCH(int, stripType);
        QFETCH(QList<int>, splits);
        QFETCH(bool, reversed);
        TiffFixture fixture = jpegFixture(big, splits);
        fixture.stripType = quint16(stripType);
        fixture.stripsReversedInFile = reversed;
        const QString path = store(fixture.build());

        TiffReaderPtr reader(tiffReaderOpen(path.toUtf8().constData()));
        QVERIFY(reader);
        QVERIFY(!tiffReaderWasError(reader.get()));
        QCOMPARE(tiffReaderCountFrames(reader.get()), 1);
        const QByteArray jpeg = fixture.strips.join();
        QCOMPARE(tiffReaderRawSize(reader.get()), quint64(jpeg.size()));
        QByteArray raw(jpeg.size(), '\0');
        QVERIFY(tiffReaderReadRaw(reader.get(), raw.data()));
        QCOMPARE(raw, jpeg);

        // The picture is red at the left and blue at the right, so swapped channels or a mirrored
        // image would show up here.
        const QImage image = loadJpegTiff(path);
        QCOMPARE(image.size(), QSize(40, 24));
        QVERIFY(sameColour(image.pixel(5, 12), qRgb(200, 30, 30)));
        QVERIFY(sameColour(image.pixel(35, 12), qRgb(30, 30, 200)));
    }

    void stripsInDirectoryOrder()
    {
        // Strips of 100, 200 and 50 bytes, stored in the file in reverse.
        TiffFixture fixture;
        fixture.strips = {QByteArray(100, 'a'), QByteArray(200, 'b'), QByteArray(50, 'c')};
        fixture.stripsReversedInFile = true;
        QByteArray bytes = fixture.build();
        TiffReaderPtr reader = openBytes(bytes);
        QVERIFY(!tiffReaderWasError(reader.get()));
        QCOMPARE(tiffReaderRawSize(reader.get()), quint64(350));
        QByteArray raw(350, '\0');
        QVERIFY(tiffReaderReadRaw(reader.get(), raw.data()));
        QCOMPARE(raw, QByteArray(100, 'a') + QByteArray(200, 'b') + QByteArray(50, 'c'));
    }

    void countingKeepsThePosition()
    {
        TiffFixture fixture = jpegFixture(true, {});
        fixture.directories = 3;
        QByteArray bytes = fixture.build();
        TiffReaderPtr reader = openBytes(bytes);
        QVERIFY(!tiffReaderWasError(reader.get()));
        // Position 5 is the start of no header field, so finding it again shows that counting and
        // raw reading both put the position back.
        QVERIFY(fseeko(reader->file, 5, SEEK_SET) == 0);
        QCOMPARE(tiffReaderCountFrames(reader.get()), 3);
        QCOMPARE(ftello(reader->file), off_t(5));
        QVERIFY(!tiffReaderWasError(reader.get()));
        QByteArray raw(int(tiffReaderRawSize(reader.get())), '\0');
        QVERIFY(tiffReaderReadRaw(reader.get(), raw.data()));
        QCOMPARE(ftello(reader->file), off_t(5));

        // The following directories read in turn; past the last one the reader fails.
        tiffReaderReadFrame(reader.get());
        QVERIFY(!tiffReaderWasError(reader.get()));
        tiffReaderReadFrame(reader.get());
        QVERIFY(!tiffReaderWasError(reader.get()));
        // Opening has already read the first of the three directories, and the two calls above the
        // second and third, so this one has nothing left to read.
        tiffReaderReadFrame(reader.get());
        QVERIFY(tiffReaderWasError(reader.get()));
        QCOMPARE(tiffReaderRawSize(reader.get()), quint64(0));
    }

    void longDirectoryChain()
    {
        // An image followed by a long chain of empty directories: the walk over the chain
        // takes one pass, finds a loop back into its middle, and the strips still read.
        TiffFixture fixture = jpegFixture(false, {});
        QByteArray bytes = fixture.build();
        if (bytes.size() % 2)
            bytes.append('\0');
        const int extra = 700000;
        const int start = bytes.size();
        fixture.put32(bytes, fixture.nextFieldPositions[0], quint32(start));
        // An empty directory is 6 bytes, a 2-byte entry count and the 4-byte offset of the next
        // one. The zero fill already gives entry counts of 0, so the loop writes just the links,
        // at + 2; a last link of 0 ends the chain.
        bytes.append(6 * extra, '\0');
        for (int i = 0; i < extra; ++i) {
            const int at = start + 6 * i;
            fixture.put32(bytes, at + 2, i + 1 < extra ? quint32(at + 6) : 0);
        }
        TiffReaderPtr reader = openBytes(bytes);
        // The image's own directory makes it 700001. Comparing every directory with all earlier
        // ones would take about 245 billion steps here.
        QCOMPARE(tiffReaderCountFrames(reader.get()), extra + 1);
        QVERIFY(!tiffReaderWasError(reader.get()));
        const QByteArray jpeg = fixture.strips.join();
        QByteArray raw(jpeg.size(), '\0');
        QVERIFY(tiffReaderReadRaw(reader.get(), raw.data()));
        QCOMPARE(raw, jpeg);

        // The last directory, number 699999, now points back to number 350000, so the loop leaves
        // out the first half of the chain. Opening reads the first directory alone and sees
        // nothing of it; counting does.
        fixture.put32(bytes, start + 6 * (extra - 1) + 2, quint32(start + 6 * (extra / 2)));
        TiffReaderPtr looped = openBytes(bytes);
        QVERIFY(!tiffReaderWasError(looped.get()));
        tiffReaderCountFrames(looped.get());
        QVERIFY(tiffReaderWasError(looped.get()));
    }

    void nullReader()
    {
        // A null reader counts as failed, so a caller may ask for the error straight after opening
        // without a null check. mutatedFiles() relies on that.
        QVERIFY(tiffReaderWasError(nullptr));
        QCOMPARE(tiffReaderCountFrames(nullptr), 0);
        QCOMPARE(tiffReaderRawSize(nullptr), quint64(0));
        char b;
        QVERIFY(!tiffReaderReadRaw(nullptr, &b));
        tiffReaderReadFrame(nullptr);
        tiffReaderClose(nullptr);
        QVERIFY(!tiffReaderOpen(nullptr));
        QVERIFY(!tiffReaderOpen(dir.filePath("missing.tif").toUtf8().constData()));
        QVERIFY(!tiffReaderOpen(dir.path().toUtf8().constData())); // a folder
        QVERIFY(loadJpegTiff(dir.filePath("missing.tif")).isNull());
    }

    void damagedFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Stage>("stage");

        const auto good = [](bool big = false) { return jpegFixture(big, {200}); };
        auto add = [](const char* name, const QByteArray& b, Stage s) { QTest::newRow(name) << b << s; };

        TiffFixture f = good();
        QByteArray b = f.build();
        // f is kept because build() recorded in it where the fields of b lie. The rows damage
        // fresh copies, on which those positions still hold.
        QByteArray m = b;
        f.put16(m, 2, 43);
        add("magic 43", m, OpenFails);
        m = b;
        m[1] = 'M';
        add("mixed byte-order marks", m, OpenFails);
        add("not a TIFF", QByteArray("GIF89a\x01\x00\x01\x00", 10), OpenFails);
        add("empty", QByteArray(), OpenFails);
        // A TIFF header has 8 bytes; 6 keep the byte order and the magic but cut the offset of the
        // first directory.
        add("header cut short", b.left(6), OpenFails);

        m = b;
        f.put32(m, 4, 0);
        add("first directory 0", m, FrameFails);
        m = b;
        f.put32(m, 4, quint32(b.size()) + 100);
        add("first directory past the end", m, FrameFails);
        add("directory cut short", b.left(int(f.ifdOffsets[0]) + 30), FrameFails);
        m = b;
        f.put16(m, int(f.ifdOffsets[0]), 0xffff);
        add("entry count beyond the file", m, FrameFails);

        m = b;
        // The first directory itself is in order, so the reader opens without an error and meets
        // the loop when it counts.
        f.put32(m, f.nextFieldPositions[0], f.ifdOffsets[0]);
        add("directory chain loops to itself", m, CountFails);
        TiffFixture three = good(true);
        three.directories = 3;
        m = three.build();
        // The third directory points back to the second, so a check for a return to the first
        // would miss this loop.
        three.put32(m, three.nextFieldPositions[2], three.ifdOffsets[1]);
        add("directory chain loops back", m, CountFails);
        m = b;
        f.put32(m, f.nextFieldPositions[0], 0xffffff00u);
        add("next directory past the end", m, CountFails);

        TiffFixture s = good();
        s.offsetsOverride = {8, 0x00100000};
        add("strip past the end", s.build(), FrameFails);
        s = good(true);
        // 0xffffff00 + 0x200 is 0x100000100, which 32 bits cut to 0x100, an offset that looks
        // harmless. The end has to be worked out in 64 bits.
        s.offsetsOverride = {8, 0xffffff00u};
        s.countsOverride = {16, 0x200};
        add("strip end wraps 32 bits", s.build(), FrameFails);
        s = good();
        // This build() just tells the size. In a file of 1000 bytes, three strips of 500 from
        // offset 8 fit one by one yet add up to 1500, so the sum needs a limit of its own.
        const quint32 size = quint32(s.build().size());
        s.offsetsOverride = {8, 8, 8};
        s.countsOverride = {size / 2, size / 2, size / 2};
        add("strips add up to more than the file", s.build(), FrameFails);
        s = good();
        // Twice 0x80000000 is 2^32, which a 32-bit sum would take for 0.
        s.countsOverride = {0x80000000u, 0x80000000u};
        s.offsetsOverride = {8, 8};
        add("strip counts wrap 32 bits", s.build(), FrameFails);
        s = good();
        s.countsOverride = {10};
        add("unequal strip offsets and counts", s.build(), FrameFails);
        s = good(true);
        m = s.build();
        // An entry holds tag, type, count and value at offsets 0, 2, 4 and 8, so this sets the
        // count. 0x40000000 values of 4 bytes are 2^32 bytes, again 0 in 32 bits.
        s.put32(m, s.entryPositions[273] + 4, 0x40000000u);
        add("strip offsets that cannot fit in the file", m, FrameFails);
        s = good();
        m = s.build();
        s.put32(m, s.entryPositions[279] + 8, quint32(m.size()) - 4);
        add("strip counts stored past the end", m, FrameFails);
        s = good();
        s.bitsPerSample = {8, 16, 8};
        add("different sample sizes", s.build(), FrameFails);

        // In the rows from here on the directories read and count without an error; it is the raw
        // read that refuses them, for want of strips or because of the sample layout.
        s = good();
        s.withStripTags = false;
        add("no strip tags", s.build(), RawFails);
        s = good();
        s.samplesPerPixel = 1;
        s.bitsPerSample = {8};
        add("grey", s.build(), RawFails);
        s = good(true);
        s.planar = 2;
        add("separate planes", s.build(), RawFails);
    }
    void damagedFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(Stage, stage);
        const QString path = store(bytes);

        TiffReaderPtr reader(tiffReaderOpen(path.toUtf8().constData()));
        QCOMPARE(!reader, stage == OpenFails);
        if (reader) {
            QCOMPARE(tiffReaderWasError(reader.get()), stage == FrameFails);
            tiffReaderCountFrames(reader.get());
            // An error from the first directory stays set through counting. OpenFails gave no
            // reader, so <= means FrameFails or CountFails here.
            QCOMPARE(tiffReaderWasError(reader.get()), stage <= CountFails);
            if (stage == RawFails) {
                // Nothing is copied, and nothing undefined is handed to the decoder.
                const quint64 size = tiffReaderRawSize(reader.get());
                QVERIFY(size <= quint64(bytes.size()));
                // The extra byte keeps data() a valid pointer when the size is 0.
                std::vector<char> raw(size + 1);
                QVERIFY(!tiffReaderReadRaw(reader.get(), raw.data()));
                QVERIFY(tiffReaderWasError(reader.get()));
            }
            if (stage == FrameFails)
                QCOMPARE(tiffReaderRawSize(reader.get()), quint64(0));
        }
        QVERIFY(loadJpegTiff(path).isNull());
    }

    void mutatedFiles()
    {
        // A bounded loop of damaged variants of valid files: each must load or fail without
        // touching memory outside what it was given (the sanitizer build checks that).
        QList<QByteArray> seeds;
        TiffFixture a = jpegFixture(false, {});
        seeds << a.build();
        TiffFixture b = jpegFixture(true, {40, 90});
        b.directories = 2;
        seeds << b.build();
        TiffFixture c = jpegFixture(true, {30});
        c.stripType = 3;
        seeds << c.build();

        // The fixed seed repeats the same edits in every run, so a failing round can be
        // reproduced.
        QRandomGenerator random(20250624);
        const quint32 interesting[] = {0, 1, 2, 8, 0x7fffffff, 0x80000000u, 0xffffffffu, 0xffff, 0x10000};
        int decoded = 0;
        for (int i = 0; i < 4000; ++i) {
            QByteArray bytes = seeds[i % seeds.size()];
            const int edits = 1 + random.bounded(4);
            for (int e = 0; e < edits && !bytes.isEmpty(); ++e) {
                const int pos = random.bounded(bytes.size());
                switch (random.bounded(4)) {
                case 0:
                    bytes[pos] = char(random.bounded(256));
                    break;
                case 1:
                    if (pos + 4 <= bytes.size()) {
                        quint32 v = interesting[random.bounded(int(std::size(interesting)))];
                        // Half the time the value falls 0 to 7 below the file size, where an end
                        // check that is off by one shows.
                        if (random.bounded(2))
                            v = quint32(bytes.size()) - random.bounded(8);
                        // The value goes in in the host's byte order: on a little-endian machine,
                        // 8 written into a big-endian file reads as 0x08000000.
                        std::memcpy(bytes.data() + pos, &v, 4);
                    }
                    break;
                case 2:
                    bytes.truncate(pos);
                    break;
                default:
                    bytes[pos] = char(bytes[pos] ^ (1 << random.bounded(8)));
                    break;
                }
            }
            TiffReaderPtr reader = openBytes(bytes);
            // The error is asked for twice because counting can itself set it. A null reader stops
            // at the first question.
            if (tiffReaderWasError(reader.get()) || tiffReaderCountFrames(reader.get()) == 0 ||
                tiffReaderWasError(reader.get()))
                continue;
            const quint64 size = tiffReaderRawSize(reader.get());
            // Checked before the buffer is made, so a damaged strip count cannot lead to a huge
            // allocation.
            QVERIFY(size <= quint64(bytes.size()));
            std::vector<uchar> raw(size);
            if (size && tiffReaderReadRaw(reader.get(), raw.data()))
                decoded += !QImage::fromData(raw.data(), int(raw.size()), "JPG").isNull();
        }
        QVERIFY(decoded > 0); // the loop also reaches the decoder
    }
};

QTEST_MAIN(TestTiffReader)
#include "tst_tiffreader.moc"
