// Camera buffers of the four pixel layouts into 8-bit, 3-channel matrices and back: row
// strides (default and given, odd widths), 16 to 8 bit rounding, alpha dropped and added.
#include "frameconversion.h"

#include <QtTest>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Size of one sample in bytes and interleaved samples per pixel; their product is the pixel size
// in bytes.
struct Layout
{
    int bytesPerSample;
    int channels;
};

// Codes 1 to 3 have their own layouts. Code 0 and every other value share the default of three
// 8-bit samples.
Layout layoutOf(int type)
{
    switch (type) {
    case 1: return {2, 3};
    case 2: return {1, 4};
    case 3: return {2, 4};
    default: return {1, 3};
    }
}

// A buffer of the given layout whose sample (x, y, c) is sample(x, y, c) and whose row
// padding holds 0xAB bytes.
std::vector<uint8_t> makeBuffer(int type, int width, int height, int stride,
                                uint16_t (*sample)(int, int, int))
{
    const Layout l = layoutOf(type);
    // The stride must hold at least width * channels * bytesPerSample bytes, otherwise the last
    // row is written past the end of the buffer. The 0xAB filler makes a conversion that reads
    // padding as pixels show up as wrong values.
    std::vector<uint8_t> buf(size_t(stride) * size_t(height), 0xAB);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < l.channels; ++c) {
                uint8_t *p = buf.data() + size_t(y) * size_t(stride)
                             + size_t((x * l.channels + c) * l.bytesPerSample);
                const uint16_t v = sample(x, y, c);
                // Two-byte samples are copied with memcpy in the machine's own byte order, which
                // needs no aligned uint16_t at that address.
                if (l.bytesPerSample == 1)
                    *p = uint8_t(v);
                else
                    std::memcpy(p, &v, 2);
            }
    return buf;
}

// Different steps for column, row and channel make swapped channels or a wrong stride change the
// values. The result wraps at 256, so it fits one byte.
uint16_t pattern8(int x, int y, int c) { return uint16_t((x * 7 + y * 13 + c * 50) % 256); }
uint16_t pattern16(int x, int y, int c) { return uint16_t((x * 977 + y * 3001 + c * 20011) % 65536); }

int expected8(int type, int x, int y, int c)
{
    if (type == 1 || type == 3)
        return int(std::lround(pattern16(x, y, c) / 257.0));
    return pattern8(x, y, c);
}

} // namespace

class TestFrameConversion : public QObject
{
    Q_OBJECT

private slots:
    void toMat_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("stride");          // passed in; 0 means the default
        QTest::addColumn<int>("effectiveStride"); // the layout of the buffer
        // The default stride is the pixel bytes rounded up to a multiple of 4: 641 * 3 = 1923
        // becomes 1924, while 4 * 3 = 12 stays as it is.
        QTest::newRow("rgb24 641 default") << 0 << 641 << 0 << 1924;
        QTest::newRow("rgb24 641 given") << 0 << 641 << 2000 << 2000;
        QTest::newRow("rgb24 4 default") << 0 << 4 << 0 << 12;
        QTest::newRow("rgb48 641 default") << 1 << 641 << 0 << 3848;
        QTest::newRow("rgb48 3 default") << 1 << 3 << 0 << 20;
        QTest::newRow("rgba32 641 default") << 2 << 641 << 0 << 2564;
        QTest::newRow("rgba32 5 given") << 2 << 5 << 24 << 24;
        QTest::newRow("rgba64 641 default") << 3 << 641 << 0 << 5128;
        QTest::newRow("rgba64 7 given") << 3 << 7 << 64 << 64;
        QTest::newRow("code 9 as rgb24") << 9 << 641 << 0 << 1924;
        QTest::newRow("code -1 as rgb24") << -1 << 5 << 0 << 16;
    }
    void toMat()
    {
        QFETCH(int, type);
        QFETCH(int, width);
        QFETCH(int, stride);
        QFETCH(int, effectiveStride);
        const int height = 3;
        // Codes outside 0 to 3 are expected to behave as code 0, so the buffer and the expected
        // values use layout 0 while frameToMat still receives the raw code.
        const int layoutType = type >= 0 && type <= 3 ? type : 0;
        const bool wide = layoutType == 1 || layoutType == 3;
        const std::vector<uint8_t> buf =
            makeBuffer(layoutType, width, height, effectiveStride, wide ? pattern16 : pattern8);
        const cv::Mat m = frameToMat(type, buf.data(), width, height, stride);
        QCOMPARE(m.type(), CV_8UC3);
        QCOMPARE(m.cols, width);
        QCOMPARE(m.rows, height);
        if (layoutType == 0) {
            // Wraps the buffer: nothing copied, the given or default stride kept.
            QCOMPARE(static_cast<const void *>(m.data), static_cast<const void *>(buf.data()));
            QCOMPARE(int(m.step[0]), effectiveStride);
        }
        // Only three channels are compared, so for the four-channel layouts this also shows that
        // alpha is left out and does not shift later pixels.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c)
                    QCOMPARE(int(m.at<cv::Vec3b>(y, x)[c]), expected8(layoutType, x, y, c));
    }

    void rounding_data()
    {
        QTest::addColumn<int>("sample");
        QTest::addColumn<int>("expected");
        QTest::newRow("65535") << 65535 << 255;
        // 128 / 257 = 0.498 and 129 / 257 = 0.502 lie on either side of the rounding step.
        // Dropping the low byte instead would turn both into 0.
        QTest::newRow("128") << 128 << 0;
        QTest::newRow("129") << 129 << 1;
        QTest::newRow("0") << 0 << 0;
        QTest::newRow("51400") << 51400 << 200;
        QTest::newRow("385") << 385 << 1;  // 1.498
        QTest::newRow("386") << 386 << 2;  // 1.502
    }
    void rounding()
    {
        QFETCH(int, sample);
        QFETCH(int, expected);
        for (int type : {1, 3}) {
            // One pixel serves both 16-bit layouts: type 1 uses the first three samples, type 3
            // all four. The fourth, 7, would show if alpha leaked into a colour. The stride of 8
            // bytes covers either pixel size.
            const uint16_t px[4] = {uint16_t(sample), uint16_t(sample), uint16_t(sample), 7};
            const cv::Mat m = frameToMat(type, px, 1, 1, 8);
            QCOMPARE(m.at<cv::Vec3b>(0, 0), cv::Vec3b(uchar(expected), uchar(expected), uchar(expected)));
        }
    }

    void toFrame_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("matType");
        QTest::addColumn<int>("scale");
        QTest::addColumn<int>("alpha"); // -1: no fourth channel
        // Scaling by 257 takes 255 to 65535, so full brightness stays full brightness in 16 bits;
        // opaque alpha is the largest value of the sample type.
        QTest::newRow("rgb48") << 1 << CV_16UC3 << 257 << -1;
        QTest::newRow("rgba32") << 2 << CV_8UC4 << 1 << 255;
        QTest::newRow("rgba64") << 3 << CV_16UC4 << 257 << 65535;
    }
    void toFrame()
    {
        QFETCH(int, type);
        QFETCH(int, matType);
        QFETCH(int, scale);
        QFETCH(int, alpha);
        cv::Mat in(2, 5, CV_8UC3);
        for (int y = 0; y < in.rows; ++y)
            for (int x = 0; x < in.cols; ++x)
                in.at<cv::Vec3b>(y, x) = cv::Vec3b(uchar(x * 50), uchar(y * 255), uchar(200));
        const cv::Mat out = matToFrame(type, in);
        QCOMPARE(out.type(), matType);
        QCOMPARE(out.size(), in.size());
        for (int y = 0; y < in.rows; ++y)
            for (int x = 0; x < in.cols; ++x)
                for (int c = 0; c < out.channels(); ++c) {
                    const int v = out.depth() == CV_16U ? out.ptr<uint16_t>(y)[x * out.channels() + c]
                                                        : out.ptr<uint8_t>(y)[x * out.channels() + c];
                    const int want = c < 3 ? in.at<cv::Vec3b>(y, x)[c] * scale : alpha;
                    QCOMPARE(v, want);
                }
        // And back again: the round trip is exact.
        const cv::Mat back = frameToMat(type, out.data, out.cols, out.rows, int(out.step[0]));
        QCOMPARE(cv::norm(back, in, cv::NORM_INF), 0.0);
    }

    void toFrameSharesForCodeZero()
    {
        // A write through the result must appear in the input, which proves shared pixels. Callers
        // who change the returned frame therefore change the source for code 0 and for unknown
        // codes.
        for (int type : {0, 4, -3}) {
            cv::Mat in(3, 3, CV_8UC3, cv::Scalar(1, 2, 3));
            cv::Mat out = matToFrame(type, in);
            out.at<cv::Vec3b>(1, 1) = cv::Vec3b(9, 9, 9);
            QCOMPARE(in.at<cv::Vec3b>(1, 1), cv::Vec3b(9, 9, 9));
        }
    }

    void badInput()
    {
        uint8_t buf[64] = {};
        QVERIFY(frameToMat(0, nullptr, 4, 4).empty());
        QVERIFY(frameToMat(0, buf, 0, 4).empty());
        QVERIFY(frameToMat(0, buf, 4, -1).empty());
        // Four pixels of three 2-byte samples need 4 * 3 * 2 = 24 bytes.
        QVERIFY(frameToMat(1, buf, 4, 1, 20).empty()); // shorter than 24 bytes of pixels
        QVERIFY(frameToMat(0, buf, 4, 1, -4).empty());
        // 17 bytes are enough for two 8-byte pixels, so only the odd stride can cause the refusal.
        // The same oddness is accepted for 8-bit samples below, where 7 bytes hold the 6 of a row.
        QVERIFY(frameToMat(3, buf, 2, 2, 17).empty()); // 16-bit rows on an odd byte
        QVERIFY(!frameToMat(0, buf, 2, 2, 7).empty());
        QVERIFY(matToFrame(1, cv::Mat()).empty());
        QVERIFY(matToFrame(2, cv::Mat(2, 2, CV_8UC1)).empty());
    }
};

// These tests need no event loop, so the runner creates no application object. The moc output is
// included afterwards because the Q_OBJECT class is defined in this source file.
QTEST_APPLESS_MAIN(TestFrameConversion)
#include "tst_frameconversion.moc"
