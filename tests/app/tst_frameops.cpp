// The in-place frame conversions against a plain reference, on odd and even widths, with
// the row padding and the bytes after the frame left untouched.
#include "frameops.h"

#include <QtTest>

#include <vector>

namespace {

// Sits after the last row, so a write that runs past the frame by up to 64 bytes lands in the
// vector and shows up in the comparison.
constexpr int guardBytes = 64;

// A frame of distinct bytes; the padding of each row and the guard bytes hold markers
// of their own that the conversions must leave where they are.
std::vector<uchar> makeFrame(int width, int height)
{
    // Bytes per row with padding: width 5 has 15 pixel bytes and a stride of 16, so one padding
    // byte a row.
    const qint64 stride = frameStride(width);
    std::vector<uchar> frame(size_t(stride * height + guardBytes), 0xEE);
    for (int y = 0; y < height; ++y) {
        // 251 is prime, so a row's values repeat only after 251 bytes, and two bytes closer than
        // that always differ.
        for (int x = 0; x < 3 * width; ++x)
            frame[size_t(y * stride + x)] = uchar((y * 31 + x * 7 + 1) % 251);
        // The marker changes with the row, so a flip that moved whole strides, padding included,
        // would fail the comparison.
        for (qint64 x = 3 * width; x < stride; ++x)
            frame[size_t(y * stride + x)] = uchar(0xF0 + y);
    }
    return frame;
}

using Op = void (*)(uchar*, int, int);

std::vector<uchar> reference(const std::vector<uchar>& in, int width, int height, const QString& op)
{
    const qint64 stride = frameStride(width);
    // Starting from a copy carries padding and guard bytes over unchanged; the loops below
    // overwrite only the 3 * width pixel bytes of each row.
    std::vector<uchar> out = in;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 3; ++c) {
                // Source row, pixel and channel for the output byte at y, x, c; each operation
                // changes only the coordinates it moves.
                int sy = y, sx = x, sc = c;
                if (op == "flip")
                    sy = height - 1 - y;
                else if (op == "mirror")
                    sx = width - 1 - x;
                else if (op == "upright") {
                    // With height 2, output row 0, channel 0 comes from row 1, channel 2.
                    sy = height - 1 - y;
                    sc = 2 - c;
                } else
                    sc = 2 - c;
                out[size_t(y * stride + 3 * x + c)] = in[size_t(sy * stride + 3 * sx + sc)];
            }
        }
    }
    return out;
}

// Any name not listed, "swap" included, means swapRedBlue, as in reference(). A new operation
// needs a branch in both, or its rows would only test the swap again.
Op operation(const QString& op)
{
    if (op == "flip")
        return flipVertical;
    if (op == "mirror")
        return mirrorRows;
    if (op == "upright")
        return flipVerticalSwapRedBlue;
    return swapRedBlue;
}

} // namespace

class TestFrameOps : public QObject
{
    Q_OBJECT

private slots:
    void stride_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<qint64>("stride");
        // Each value is cast because a row's data must have exactly its column's type.
        QTest::newRow("1") << 1 << qint64(4);
        QTest::newRow("3") << 3 << qint64(12);
        QTest::newRow("5") << 5 << qint64(16);
        QTest::newRow("1000") << 1000 << qint64(3000);
        // 3 * 1921 is 5763, one byte short of a multiple of 4.
        QTest::newRow("1921") << 1921 << qint64(5764);
    }
    void stride()
    {
        QFETCH(int, width);
        QTEST(frameStride(width), "stride");
    }

    void againstReference_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        // Widths around the 4-byte padding and the 16- and 32-pixel blocks (with 48-byte
        // tails), and rows longer than the mirror's 1024-pixel stretches.
        const QList<int> widths{1, 2, 3, 4, 5, 6, 7, 10, 11, 16, 17, 33, 48, 50, 1000, 1501, 2051, 4099};
        for (const char* op : {"flip", "mirror", "swap", "upright"}) {
            for (int w : widths) {
                // Height 1 has no row to exchange, and 3 has a middle row that a flip leaves in
                // place.
                for (int h : {1, 2, 3, 6}) {
                    QTest::addRow("%s %dx%d", op, w, h) << QString(op) << w << h;
                }
            }
        }
    }
    void againstReference()
    {
        QFETCH(QString, op);
        QFETCH(int, width);
        QFETCH(int, height);
        std::vector<uchar> frame = makeFrame(width, height);
        // Must be computed before the call below, which overwrites the frame in place.
        const std::vector<uchar> expected = reference(frame, width, height, op);
        operation(op)(frame.data(), width, height);
        // Compares the whole vector, so padding and guard bytes count as well as pixels.
        QVERIFY(frame == expected);
    }

    void twiceIsIdentity()
    {
        for (const char* op : {"flip", "mirror", "swap"}) {
            std::vector<uchar> frame = makeFrame(37, 5);
            const std::vector<uchar> original = frame;
            operation(op)(frame.data(), 37, 5);
            // Without this check, an operation that did nothing would pass as its own inverse.
            QVERIFY(frame != original);
            operation(op)(frame.data(), 37, 5);
            QVERIFY(frame == original);
        }
    }

    // Small frames checked byte by byte.
    void examples()
    {
        {
            std::vector<uchar> f(6000);
            std::fill(f.begin(), f.begin() + 3000, 1);
            std::fill(f.begin() + 3000, f.end(), 2);
            flipVertical(f.data(), 1000, 2);
            QCOMPARE(int(f[0]), 2);
            QCOMPARE(int(f[2999]), 2);
            QCOMPARE(int(f[3000]), 1);
            QCOMPARE(int(f[5999]), 1);
        }
        {
            // Three pixels fill 9 bytes and the stride is 12, so 90, 91 and 92 are padding. Whole
            // pixels trade places while the bytes inside each keep their order.
            uchar f[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 90, 91, 92};
            mirrorRows(f, 3, 1);
            const uchar want[12] = {7, 8, 9, 4, 5, 6, 1, 2, 3, 90, 91, 92};
            QVERIFY(std::equal(f, f + 12, want));
        }
        {
            uchar f[32];
            for (int i = 0; i < 32; ++i)
                f[i] = uchar(i);
            swapRedBlue(f, 5, 2);
            for (int row = 0; row < 2; ++row) {
                for (int p = 0; p < 5; ++p) {
                    // Each byte starts out equal to its index, so after the swap the first byte of
                    // a pixel holds at + 2. Row 1 starts at the stride, 16, not at 15.
                    const int at = row * 16 + 3 * p;
                    QCOMPARE(int(f[at]), at + 2);
                    QCOMPARE(int(f[at + 1]), at + 1);
                    QCOMPARE(int(f[at + 2]), at);
                }
            }
            QCOMPARE(int(f[15]), 15);
            QCOMPARE(int(f[31]), 31);
        }
    }

    void degenerateSizes()
    {
        uchar byte = 7;
        for (Op op : {flipVertical, mirrorRows, swapRedBlue}) {
            op(&byte, 0, 5);
            op(&byte, 5, 0);
            // Two negative sizes multiply to a positive 9, so a check on the product alone would
            // let this call through.
            op(&byte, -3, -3);
            // Here the sizes are valid, so only a check of the pointer itself keeps the call from
            // touching memory.
            op(nullptr, 4, 4);
        }
        QCOMPARE(int(byte), 7);
    }
};

QTEST_GUILESS_MAIN(TestFrameOps)
#include "tst_frameops.moc"
