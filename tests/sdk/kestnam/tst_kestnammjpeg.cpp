// The MJPEG decoder: samples of every usual sampling decode into the bottom-up BGR
// padded frame with the picture's top row last; truncated, corrupt, empty and
// wrongly sized samples fail without writing past the frame.
#include "kestnamsim.h"

#include <QtTest>

#include <turbojpeg.h>

#include <cstring>
#include <vector>

namespace {

// Bytes placed after each frame buffer; a changed one shows that a decoder wrote past the end.
constexpr int kGuard = 64;
constexpr uint8_t kGuardByte = 0x5A;

struct Rgb {
    int r, g, b;
};

// Top half orange, bottom half teal; the left quarter of the top half white.
Rgb pictureAt(int x, int y, int width, int height)
{
    // Integer division sets the edges: at 70x48 the top half is rows 0 to 23 and the white block
    // is columns 0 to 16.
    if (y < height / 2)
        return x < width / 4 ? Rgb{240, 240, 240} : Rgb{220, 120, 30};
    return Rgb{30, 140, 160};
}

// Encodes the test picture in memory as tightly packed RGB, top row first. The decoder's output is
// BGR and bottom-up, so a test that compares the two checks both conversions.
QByteArray compress(int width, int height, int subsampling, int quality = 95)
{
    std::vector<uint8_t> rgb(size_t(width) * 3 * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Rgb c = pictureAt(x, y, width, height);
            uint8_t* p = rgb.data() + (size_t(y) * size_t(width) + size_t(x)) * 3;
            p[0] = uint8_t(c.r);
            p[1] = uint8_t(c.g);
            p[2] = uint8_t(c.b);
        }
    tjhandle handle = tjInitCompress();
    // A null buffer with size zero makes TurboJPEG allocate the output itself. It therefore has to
    // go back through tjFree, after the QByteArray has taken its copy.
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    const int pixelFormat = subsampling == TJSAMP_GRAY ? TJPF_RGB : TJPF_RGB;
    tjCompress2(handle, rgb.data(), width, 0, height, pixelFormat, &jpeg, &size, subsampling, quality, 0);
    QByteArray out(reinterpret_cast<const char*>(jpeg), int(size));
    tjFree(jpeg);
    tjDestroy(handle);
    return out;
}

// A frame buffer of exactly stride * height bytes followed by a guard band.
struct Frame {
    // The initialisers run in the order the members are declared, so bytes must stay declared
    // before data, which is sized from it. At 70x48 that is 212 * 48 = 10176 frame bytes plus 64
    // guard bytes.
    Frame(int w, int h)
        : width(w), height(h), bytes(size_t(sdkFrameStride(w) * h)), data(bytes + kGuard, 0xEE)
    {
        std::memset(data.data() + bytes, kGuardByte, kGuard);
    }
    bool guardIntact() const
    {
        for (int i = 0; i < kGuard; ++i)
            if (data[bytes + size_t(i)] != kGuardByte)
                return false;
        return true;
    }
    const uint8_t* pixel(int x, int yFromTop) const
    {
        // Rows are stored bottom-up, so the top row is the last one in memory. At 70x48, pixel (4,
        // 4) starts at 43 * 212 + 12 = 9128.
        return data.data() + size_t(height - 1 - yFromTop) * size_t(sdkFrameStride(width)) + size_t(3 * x);
    }
    int width;
    int height;
    size_t bytes;
    std::vector<uint8_t> data;
};

// Motion JPEG from cameras leaves out the Huffman tables when they are the standard ones.
QByteArray withoutHuffmanTables(const QByteArray& jpeg)
{
    // The first two bytes are the start-of-image marker, which has no length field, so they are
    // copied before the segment walk begins.
    QByteArray out = jpeg.left(2);
    int at = 2;
    // Four bytes must remain, because the marker and its big-endian length are read together.
    while (at + 4 <= jpeg.size() && uint8_t(jpeg[at]) == 0xFF) {
        const int marker = uint8_t(jpeg[at + 1]);
        const int length = (uint8_t(jpeg[at + 2]) << 8) | uint8_t(jpeg[at + 3]);
        // Entropy-coded data follows the start-of-scan segment and cannot be walked by lengths, so
        // the loop stops and everything from here on is copied unchanged.
        if (marker == 0xDA)
            break;
        // 0xC4 marks a Huffman table segment, the only kind dropped. The length counts its own two
        // bytes but not the marker's, hence 2 + length.
        if (marker != 0xC4)
            out += jpeg.mid(at, 2 + length);
        at += 2 + length;
    }
    return out + jpeg.mid(at);
}

} // namespace

class TestKestnamMjpeg : public QObject
{
    Q_OBJECT

private slots:
    void decodesIntoBottomUpBgr_data()
    {
        QTest::addColumn<int>("subsampling");
        QTest::addColumn<bool>("stripTables");
        QTest::newRow("4:2:2") << int(TJSAMP_422) << false;
        QTest::newRow("4:2:0") << int(TJSAMP_420) << false;
        QTest::newRow("4:4:4") << int(TJSAMP_444) << false;
        QTest::newRow("4:2:2 without Huffman tables") << int(TJSAMP_422) << true;
    }
    void decodesIntoBottomUpBgr()
    {
        QFETCH(int, subsampling);
        QFETCH(bool, stripTables);
        constexpr int width = 70; // rows of 210 bytes padded to 212
        constexpr int height = 48;
        QByteArray jpeg = compress(width, height, subsampling);
        // The encoder's default tables are the standard ones, so the stripped picture still
        // decodes correctly if the decoder supplies them itself.
        if (stripTables)
            jpeg = withoutHuffmanTables(jpeg);
        void* decoder = MJPGDecoderOpen(SDK_FOURCC_MJPG, width, height);
        QVERIFY(decoder);
        Frame frame(width, height);
        QCOMPARE(MJPGDecoderDecode(decoder, jpeg.constData(), jpeg.size(), frame.data.data()), SDK_S_OK);
        QVERIFY(frame.guardIntact());
        // The points sit away from the colour edges, where subsampled chroma would blend. (4, 4)
        // is white, (50, 10) orange and the last two teal, so an upside-down or mirrored result
        // fails.
        const struct {
            int x, y;
        } points[] = {{4, 4}, {50, 10}, {35, 40}, {65, 44}};
        for (const auto& p : points) {
            const Rgb want = pictureAt(p.x, p.y, width, height);
            const uint8_t* got = frame.pixel(p.x, p.y);
            const QByteArray where = QByteArray::number(p.x) + "," + QByteArray::number(p.y);
            // Blue comes first in the output. The tolerance of 10 absorbs the loss from JPEG
            // compression and colour conversion.
            QVERIFY2(std::abs(got[0] - want.b) <= 10, where);
            QVERIFY2(std::abs(got[1] - want.g) <= 10, where);
            QVERIFY2(std::abs(got[2] - want.r) <= 10, where);
        }
        MJPGDecoderClose(decoder);
    }

    void badSamplesFailWithinTheFrame_data()
    {
        QTest::addColumn<QByteArray>("sample");
        QTest::addColumn<int>("decoderWidth");
        QTest::addColumn<int>("decoderHeight");
        const QByteArray good = compress(64, 48, TJSAMP_422);
        // QByteArray copies on write, so damaging this one leaves good intact for the rows below.
        QByteArray corrupt = good;
        for (int i = corrupt.size() / 2; i < corrupt.size() / 2 + 40; ++i)
            corrupt[i] = char(0xFF);
        QByteArray badHeader = good;
        badHeader[0] = 0;
        QTest::newRow("truncated") << good.left(good.size() / 2) << 64 << 48;
        QTest::newRow("header only") << good.left(300) << 64 << 48;
        QTest::newRow("corrupt scan") << corrupt << 64 << 48;
        QTest::newRow("no start marker") << badHeader << 64 << 48;
        QTest::newRow("garbage") << QByteArray(5000, char(0x37)) << 64 << 48;
        QTest::newRow("two bytes") << QByteArray("\xFF\xD8", 2) << 64 << 48;
        // The 64x48 picture needs 192 * 48 = 9216 bytes but this frame holds only 96 * 24 = 2304,
        // so decoding at the picture's own size would run over the guard.
        QTest::newRow("larger than the decoder") << good << 32 << 24;
        QTest::newRow("smaller than the decoder") << good << 128 << 96;
        // Both shapes need 9216 bytes, so neither a check on the total size nor the guard band
        // would notice the mismatch. Only comparing width and height separately does.
        QTest::newRow("same pixels, other shape") << good << 48 << 64;
    }
    void badSamplesFailWithinTheFrame()
    {
        QFETCH(QByteArray, sample);
        QFETCH(int, decoderWidth);
        QFETCH(int, decoderHeight);
        void* decoder = MJPGDecoderOpen(SDK_FOURCC_MJPG, decoderWidth, decoderHeight);
        QVERIFY(decoder);
        // The frame is sized from the decoder, not from the sample, since the decoder's dimensions
        // are all that a caller knows when it allocates.
        Frame frame(decoderWidth, decoderHeight);
        QVERIFY(MJPGDecoderDecode(decoder, sample.constData(), sample.size(), frame.data.data()) < 0);
        QVERIFY(frame.guardIntact());
        // The decoder still works after a bad sample.
        const QByteArray good = compress(decoderWidth, decoderHeight, TJSAMP_420);
        // The same decoder is used again, so state left over from the failed sample would show up
        // here. The new picture matches the decoder's size, which the bad sample's may not.
        QCOMPARE(MJPGDecoderDecode(decoder, good.constData(), good.size(), frame.data.data()), SDK_S_OK);
        QVERIFY(frame.guardIntact());
        MJPGDecoderClose(decoder);
    }

    // Each refused call gets one wrong argument and otherwise valid ones, so a failure points to
    // the check that is missing.
    void argumentsAreChecked()
    {
        QVERIFY(!MJPGDecoderOpen(0x32595559u, 64, 48)); // not MJPEG
        QVERIFY(!MJPGDecoderOpen(SDK_FOURCC_MJPG, 0, 48));
        QVERIFY(!MJPGDecoderOpen(SDK_FOURCC_MJPG, 64, -1));
        // JPEG stores dimensions in 16 bits, so no picture can be wider than 65535.
        QVERIFY(!MJPGDecoderOpen(SDK_FOURCC_MJPG, 70000, 48));
        void* decoder = MJPGDecoderOpen(SDK_FOURCC_MJPG, 64, 48);
        QVERIFY(decoder);
        const QByteArray good = compress(64, 48, TJSAMP_422);
        Frame frame(64, 48);
        QVERIFY(MJPGDecoderDecode(decoder, nullptr, good.size(), frame.data.data()) < 0);
        QVERIFY(MJPGDecoderDecode(decoder, good.constData(), 0, frame.data.data()) < 0);
        // A negative length must be refused before it is converted to an unsigned size, where it
        // would become huge.
        QVERIFY(MJPGDecoderDecode(decoder, good.constData(), -5, frame.data.data()) < 0);
        QVERIFY(MJPGDecoderDecode(decoder, good.constData(), good.size(), nullptr) < 0);
        QVERIFY(MJPGDecoderDecode(nullptr, good.constData(), good.size(), frame.data.data()) < 0);
        MJPGDecoderClose(decoder);
        // A closed decoder is refused, and closing twice or null is harmless.
        QCOMPARE(MJPGDecoderDecode(decoder, good.constData(), good.size(), frame.data.data()),
                 SDK_E_INVALIDARG);
        MJPGDecoderClose(decoder);
        MJPGDecoderClose(nullptr);
        // One look at the end covers all the refused calls above, as they share this frame.
        QVERIFY(frame.guardIntact());
    }
};

QTEST_GUILESS_MAIN(TestKestnamMjpeg)
#include "tst_kestnammjpeg.moc"
