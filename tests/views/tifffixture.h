// Builds small TIFF files in memory for the reader's tests: either byte order, strips in
// directory order (optionally stored in reverse), SHORT or LONG strip tags, a chain of
// identical directories, and the positions needed to damage the result on purpose.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QMap>
#include <QPainter>
#include <QVector>

// Assembles a TIFF file from fields that a test sets beforehand: build() writes the header, then
// the strips, then the directories, and links these once their places are known. It also records
// where the directories and entries landed, so a test can overwrite single values afterwards with
// put16() and put32() in the file's own byte order. The free functions below make the JPEG streams
// and pieces that serve as strips.
struct TiffFixture {
    bool bigEndian = false;
    QList<QByteArray> strips;
    bool stripsReversedInFile = false;
    // With SHORT just the low 16 bits of each offset and count are written, so the strips have to
    // end below 65536 for the tags to be right.
    quint16 stripType = 4; // 3 SHORT or 4 LONG
    quint32 samplesPerPixel = 3;
    quint32 planar = 1;
    QVector<quint32> bitsPerSample{8, 8, 8};
    int directories = 1;
    // Without the tags the strip bytes are still in the file, but no entry points to them.
    bool withStripTags = true;
    QVector<quint32> offsetsOverride; // used when not empty
    QVector<quint32> countsOverride;

    // Filled by build().
    QVector<quint32> ifdOffsets;
    // Byte positions of the four-byte link at the end of each directory; writing an earlier
    // directory's offset there makes a loop.
    QVector<int> nextFieldPositions;
    // The position of the whole 12-byte entry: type at +2, count at +4, value or offset at +8.
    QMap<quint16, int> entryPositions; // of the first directory, by tag

    // Overwrites bytes that must already exist. 258 is 0x0102 and becomes 02 01 in little-endian
    // order, 01 02 in big-endian.
    void put16(QByteArray& b, int pos, quint32 v) const
    {
        const char bytes[2] = {char(v), char(v >> 8)};
        for (int i = 0; i < 2; ++i)
            b[pos + i] = bigEndian ? bytes[1 - i] : bytes[i];
    }
    void put32(QByteArray& b, int pos, quint32 v) const
    {
        const char bytes[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
        for (int i = 0; i < 4; ++i)
            b[pos + i] = bigEndian ? bytes[3 - i] : bytes[i];
    }
    void append16(QByteArray& b, quint32 v) const
    {
        b.append(2, '\0');
        put16(b, b.size() - 2, v);
    }
    void append32(QByteArray& b, quint32 v) const
    {
        b.append(4, '\0');
        put32(b, b.size() - 4, v);
    }
    QByteArray encode(quint16 type, const QVector<quint32>& values) const
    {
        QByteArray out;
        for (quint32 v : values)
            type == 3 ? append16(out, v) : append32(out, v);
        return out;
    }

    QByteArray build()
    {
        QByteArray b(bigEndian ? "MM" : "II");
        append16(b, 42);
        // A placeholder for the first directory's offset, which is filled in at the end because
        // the strips come before it.
        append32(b, 0);

        QVector<quint32> offsets(strips.size()), counts(strips.size());
        for (int n = 0; n < strips.size(); ++n) {
            // Only the place in the file changes, not the index: of three reversed strips, strip 2
            // is written first at offset 8 and is still noted in offsets[2].
            const int i = stripsReversedInFile ? strips.size() - 1 - n : n;
            offsets[i] = quint32(b.size());
            counts[i] = quint32(strips[i].size());
            b.append(strips[i]);
        }
        // An override changes what the tags claim, and its length becomes the entry's count; the
        // strip bytes stay where they are.
        if (!offsetsOverride.isEmpty())
            offsets = offsetsOverride;
        if (!countsOverride.isEmpty())
            counts = countsOverride;

        struct Entry {
            quint16 tag, type;
            QVector<quint32> values;
        };
        // Tags must ascend in a TIFF directory, so new ones belong in their numeric place. The
        // size of 16 x 8 is fixed, whatever the strips hold.
        QList<Entry> entries{
            {256, 4, {16}}, {257, 4, {8}}, {258, 3, bitsPerSample}, {259, 3, {7}}, {262, 3, {6}}};
        if (withStripTags)
            entries.append({273, stripType, offsets});
        entries.append({277, 3, {samplesPerPixel}});
        entries.append({278, 4, {8}});
        if (withStripTags)
            entries.append({279, stripType, counts});
        entries.append({284, 3, {planar}});

        ifdOffsets.clear();
        nextFieldPositions.clear();
        for (int d = 0; d < directories; ++d) {
            // TIFF wants directories at even offsets, and strips of odd total length would break
            // that.
            if (b.size() % 2)
                b.append('\0');
            const int start = b.size();
            ifdOffsets.append(quint32(start));
            // Long values follow the directory: 2 bytes for the entry count, 12 for each entry, 4
            // for the link. With ten entries and a start at 8 they begin at 134.
            int dataPos = start + 2 + 12 * entries.size() + 4;
            QByteArray data;
            append16(b, quint32(entries.size()));
            for (const Entry& e : entries) {
                if (d == 0)
                    entryPositions[e.tag] = b.size();
                append16(b, e.tag);
                append16(b, e.type);
                append32(b, quint32(e.values.size()));
                QByteArray v = encode(e.type, e.values);
                // Up to four bytes stand in the entry itself, left-aligned in either byte order.
                // Three SHORT values take 6 bytes, so they go to the data area and the entry holds
                // their offset.
                if (v.size() <= 4) {
                    b.append(v.leftJustified(4, '\0'));
                } else {
                    append32(b, quint32(dataPos + data.size()));
                    data.append(v);
                }
            }
            nextFieldPositions.append(b.size());
            append32(b, 0);
            b.append(data);
        }
        put32(b, 4, ifdOffsets.value(0));
        // Each directory but the last gets the offset of the next; the 0 left in the last ends the
        // chain.
        for (int d = 0; d + 1 < directories; ++d)
            put32(b, nextFieldPositions[d], ifdOffsets[d + 1]);
        return b;
    }
};

// A small colourful test picture and its JPEG stream.
inline QImage fixturePicture(int width = 40, int height = 24)
{
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(QColor(200, 30, 30));
    QPainter p(&image);
    p.fillRect(width / 2, 0, width - width / 2, height, QColor(30, 30, 200));
    return image;
}

inline QByteArray jpegBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 100);
    return bytes;
}

// Splits bytes into parts of the given sizes, the last part taking the rest.
inline QList<QByteArray> splitBytes(const QByteArray& bytes, const QList<int>& sizes)
{
    QList<QByteArray> parts;
    int pos = 0;
    for (int s : sizes) {
        parts.append(bytes.mid(pos, s));
        pos += s;
    }
    // The parts joined again always give the input; 10 bytes split by {3, 4} give 3, 4 and 3. The
    // last part is empty when the sizes use everything up.
    parts.append(bytes.mid(pos));
    return parts;
}

// A JPEG of 16 x 16 pixels whose frame header declares another size.
inline QByteArray jpegDeclaring(int width, int height)
{
    QByteArray bytes = jpegBytes(fixturePicture(16, 16));
    // The search starts behind the two-byte start marker, and the bound of i + 8 keeps the four
    // writes inside the array.
    for (int i = 2; i + 8 < bytes.size(); ++i) {
        const uchar marker = uchar(bytes[i + 1]);
        if (uchar(bytes[i]) == 0xFF && (marker == 0xC0 || marker == 0xC2)) {
            // After the marker come two length bytes and one for the precision, then height and
            // width, high byte first: 20000 is 0x4E20, stored as 4E 20. The picture data stays
            // that of 16 x 16 pixels.
            bytes[i + 5] = char(height >> 8);
            bytes[i + 6] = char(height & 0xFF);
            bytes[i + 7] = char(width >> 8);
            bytes[i + 8] = char(width & 0xFF);
            break;
        }
    }
    return bytes;
}
