// End to end: a serpentine scan of 640 x 480 frames through the camera-SDK stand-in's specimen
// (overlapping rows, sensor noise, a pause, a jump far away and back), stitched frame by frame.
// Every frame is reported; positions match the stage (median 0.3 pixels, 95th percentile 1
// pixel); one loss and one recovery for the jump; the drained mosaic covers the path and
// matches the specimen. MIRELVA_STITCH_MOSAIC=file.png writes the mosaic.
#include "stitchtestsupport.h"

#include <QImage>
#include <QtTest>

class TestStitchQuality : public QObject
{
    Q_OBJECT

private slots:
    void serpentineScan();
};

void TestStitchQuality::serpentineScan()
{
    const int count = 60, pauseAt = 20, jumpAt = 34, jumpLength = 12;
    const stitchscan::ScanResult r = stitchscan::runScan(640, 480, count, pauseAt, jumpAt, jumpLength);
    const QByteArray sheet = qgetenv("MIRELVA_STITCH_MOSAIC");
    if (!sheet.isEmpty() && !r.mosaic.empty()) {
        QImage(r.mosaic.data, r.mosaic.cols, r.mosaic.rows, int(r.mosaic.step), QImage::Format_RGB888)
            .save(QString::fromLocal8Bit(sheet));
    }
    qInfo("median %.3f px, 95th percentile %.3f px, PSNR %.2f dB, path covered %.1f %%, %.1f ms per frame",
          r.medianError, r.p95Error, r.psnr, 100 * r.coveredShare, r.msPerFrame);

    QCOMPARE(int(r.status.size()), count);
    for (int s : r.status)
        QVERIFY(s >= 1 && s <= 4);
    // The frames on the scan are all trusted; the ones far away are not.
    int good = 0;
    for (int i = 0; i < count; ++i) {
        const bool away = r.truth[size_t(i)].away;
        if (away)
            QVERIFY2(r.status[size_t(i)] >= 3, qPrintable(QString("frame %1").arg(i)));
        else
            good += r.status[size_t(i)] <= 2;
    }
    QCOMPARE(good, count - jumpLength);
    QVERIFY(r.medianError >= 0 && r.medianError <= 0.3);
    QVERIFY(r.p95Error <= 1.0);
    QCOMPARE(int(std::count(r.events.begin(), r.events.end(), int(CZtProcessor::EventTrackingLost))), 1);
    QCOMPARE(int(std::count(r.events.begin(), r.events.end(), int(CZtProcessor::EventTrackingRegained))), 1);
    const auto lost = std::find(r.events.begin(), r.events.end(), int(CZtProcessor::EventTrackingLost));
    const auto regained =
        std::find(r.events.begin(), r.events.end(), int(CZtProcessor::EventTrackingRegained));
    QVERIFY(lost < regained);
    QVERIFY(std::find(r.events.begin(), r.events.end(), int(CZtProcessor::EventFailure)) == r.events.end());
    QVERIFY(r.coveredShare >= 0.95);
    QVERIFY(r.psnr >= 30.0);
}

QTEST_APPLESS_MAIN(TestStitchQuality)
#include "tst_stitchquality.moc"
