// The ring's pictures against the one-pass conversion: a large frame is written in bands
// of rows on several threads, and the picture and its half-size version must be what one
// pass gives, at odd sizes where a band edge could leave a row or a half-size row out.
#include "frameops.h"
#include "framepicture.h"
#include "picturering.h"

#include <QtTest>

#include <vector>

class TestPictureRing : public QObject
{
    Q_OBJECT

private slots:
    void bandsMatchOnePass_data();
    void bandsMatchOnePass();
};

void TestPictureRing::bandsMatchOnePass_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("deviceLayout");
    QTest::addRow("small") << 131 << 7 << true;
    QTest::addRow("large odd device") << 1001 << 1003 << true;
    QTest::addRow("large odd upright") << 1003 << 1001 << false;
    QTest::addRow("large even device") << 1280 << 800 << true;
    QTest::addRow("wide and low") << 400001 << 3 << true;
}

void TestPictureRing::bandsMatchOnePass()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, deviceLayout);
    const qint64 stride = frameStride(width);
    std::vector<uchar> frame(size_t(stride) * size_t(height));
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = uchar(i * 7 + i / size_t(stride) * 13);

    QImage expected(width, height, QImage::Format_RGB32);
    QImage expectedHalf(width / 2, height / 2, QImage::Format_RGB32);
    if (deviceLayout)
        copyDeviceFrameToPicture(frame.data(), stride, expected, &expectedHalf);
    else
        copyFrameToPicture(frame.data(), stride, expected, &expectedHalf);

    PictureRing ring;
    // Twice, so the second picture is written into a reused buffer.
    for (int round = 0; round < 2; ++round) {
        QCOMPARE(ring.publish(frame.data(), width, height, deviceLayout), PictureRing::Published::Notify);
        const LivePicture live = ring.take();
        QCOMPARE(live.picture, expected);
        QCOMPARE(live.half, expectedHalf);
    }
}

QTEST_MAIN(TestPictureRing)
#include "tst_picturering.moc"
