// Frames into the canvas's 32-bit picture and its half-size version: from an upright RGB
// frame and straight from a device's bottom-up BGR frame, against Qt's own conversion, at
// widths that leave pixels over at a row's end and with rows padded to 4 bytes.
#include "frameops.h"
#include "framepicture.h"

#include <QtTest>

#include <vector>

namespace {

// A frame of distinct pixels, rows padded to 4 bytes; the padding holds a pattern the
// picture must not show.
std::vector<uchar> makeFrame(int width, int height)
{
    const qint64 stride = frameStride(width);
    std::vector<uchar> frame(size_t(stride) * size_t(height), 0xEE);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * 3; ++x)
            frame[size_t(y * stride + x)] = uchar(x * 7 + y * 31 + 3);
    return frame;
}

} // namespace

class TestFramePicture : public QObject
{
    Q_OBJECT

private slots:
    void bothLayouts_data();
    void bothLayouts();
};

void TestFramePicture::bothLayouts_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    for (int width : {1, 2, 3, 15, 16, 17, 33, 38, 131})
        QTest::addRow("%dx5", width) << width << 5;
    QTest::addRow("640x2") << 640 << 2;
}

void TestFramePicture::bothLayouts()
{
    QFETCH(int, width);
    QFETCH(int, height);
    std::vector<uchar> frame = makeFrame(width, height);
    const QImage rgb = QImage(frame.data(), width, height, int(frameStride(width)), QImage::Format_RGB888);
    const QImage expected = rgb.convertToFormat(QImage::Format_RGB32);

    // The half-size picture: every other pixel of every other row, from the first.
    QImage expectedHalf(width / 2, height / 2, QImage::Format_RGB32);
    for (int y = 0; y < expectedHalf.height(); ++y)
        for (int x = 0; x < expectedHalf.width(); ++x)
            expectedHalf.setPixel(x, y, expected.pixel(2 * x, 2 * y));

    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::black);
    copyFrameToPicture(frame.data(), frameStride(width), picture);
    QCOMPARE(picture, expected);
    QImage half(width / 2, height / 2, QImage::Format_RGB32);
    half.fill(Qt::black);
    picture.fill(Qt::black);
    copyFrameToPicture(frame.data(), frameStride(width), picture, &half);
    QCOMPARE(picture, expected);
    QCOMPARE(half, expectedHalf);

    // The same pixels as a device delivers them: bottom row first, blue first.
    std::vector<uchar> device = frame;
    flipVerticalSwapRedBlue(device.data(), width, height);
    QImage fromDevice(width, height, QImage::Format_RGB32);
    fromDevice.fill(Qt::black);
    half.fill(Qt::black);
    copyDeviceFrameToPicture(device.data(), frameStride(width), fromDevice, &half);
    QCOMPARE(fromDevice, expected);
    QCOMPARE(half, expectedHalf);
}

QTEST_MAIN(TestFramePicture)
#include "tst_framepicture.moc"
