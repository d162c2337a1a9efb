// End to end: a serpentine scan of 640 x 480 frames through the camera-SDK stand-in's specimen
// (overlapping rows, sensor noise, a pause, a jump far away and back), stitched frame by frame.
// Every frame is reported; positions match the stage (median 0.3 pixels, 95th percentile 1
// pixel); one loss and one recovery for the jump; the drained mosaic covers the path and
// matches the specimen. MIRELVA_STITCH_MOSAIC=file.png writes the mosaic.
// The stitching material (bench/stitchmaterial.h: sub-pixel moves, vignetting, flicker, JPEG)
// at 320 x 240 and 640 x 480: positions within the goals, the jump's frames not placed and
// the scan painted again after it, the same positions and statuses whether or not the
// compositor keeps up, and a frame out of focus and one of another part of the slide kept out
// of the mosaic.
#include "stitchtestsupport.h"

#include <QImage>
#include <QtTest>

namespace {

// Two rows of the material at 320 x 240 in long moves: a pause and a jump in about 40 frames.
stitchmaterial::Options shortMaterial()
{
    stitchmaterial::Options o;
    o.width = 320;
    o.height = 240;
    o.rows = 2;
    o.minMove = 110;
    o.maxMove = 250;
    o.pauseAt = 10;
    o.jumpAt = 18;
    return o;
}

} // namespace

class TestStitchQuality : public QObject
{
    Q_OBJECT

private slots:
    void serpentineScan();
    void material_data();
    void material();
    void sameWhateverTheCompositorDoes();
    void blurredAndUnrelatedFramesAreRefused();
};

void TestStitchQuality::material_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("320x240") << 320 << 240;
    QTest::newRow("640x480") << 640 << 480;
}

void TestStitchQuality::material()
{
    QFETCH(int, width);
    QFETCH(int, height);
    stitchmaterial::Options o;
    o.width = width;
    o.height = height;
    // Fewer, longer moves than the full-size material: the same path in about 110 frames.
    o.minMove = 110;
    o.maxMove = 250;
    o.pauseAt = 15;
    o.jumpAt = 24;
    const std::vector<stitchmaterial::Frame> path = stitchmaterial::path(o);
    const stitchscan::MaterialRun run = stitchscan::runMaterial(stitchmaterial::photographs(o, path));
    const stitchmaterial::Score s = stitchmaterial::score(path, run.found);
    qInfo("%d frames, placed %.1f %%, median %.3f px, p95 %.3f px, worst %.3f px", s.frames,
          100 * s.placedShare, s.median, s.p95, s.worst);
    QCOMPARE(s.frames, int(path.size()));
    QVERIFY(s.placedShare >= 0.95);
    QVERIFY(s.median >= 0 && s.median <= 0.2);
    QVERIFY(s.p95 <= 0.5);
    // The four frames of the jump are not placed (too short a jump for tracking to be lost),
    // and the first frame back is painted where it belongs.
    QCOMPARE(s.awayPlaced, 0);
    QVERIFY(s.regained);
}

void TestStitchQuality::sameWhateverTheCompositorDoes()
{
    // The compositing worker held for the whole run (its queue overflows and drops frames)
    // changes nothing that registration reports.
    const stitchmaterial::Options o = shortMaterial();
    const std::vector<cv::Mat> frames = stitchmaterial::photographs(o, stitchmaterial::path(o));
    const stitchscan::MaterialRun free = stitchscan::runMaterial(frames, false);
    const stitchscan::MaterialRun held = stitchscan::runMaterial(frames, true);
    QCOMPARE(held.found.size(), free.found.size());
    for (size_t i = 0; i < free.found.size(); ++i) {
        QCOMPARE(held.found[i].status, free.found[i].status);
        QCOMPARE(held.found[i].at.x, free.found[i].at.x);
        QCOMPARE(held.found[i].at.y, free.found[i].at.y);
    }
    QCOMPARE(held.events, free.events);
}

void TestStitchQuality::blurredAndUnrelatedFramesAreRefused()
{
    // Two frames the clean scan pastes are replaced, one by itself out of focus, one by a
    // frame of another part of the slide: neither reaches the mosaic, and the scan goes on.
    const stitchmaterial::Options o = shortMaterial();
    const std::vector<stitchmaterial::Frame> path = stitchmaterial::path(o);
    std::vector<cv::Mat> frames = stitchmaterial::photographs(o, path);
    const stitchscan::MaterialRun clean = stitchscan::runMaterial(frames);
    std::vector<int> pasted;
    for (size_t i = 5; i < clean.pastes.size(); ++i)
        if (clean.pastes[i] == CZtProcessor::PasteQueued)
            pasted.push_back(int(i));
    QVERIFY(pasted.size() >= 4);
    const int blurred = pasted[1], elsewhere = pasted[3];
    frames[size_t(blurred)] = stitchmaterial::outOfFocus(frames[size_t(blurred)]);
    frames[size_t(elsewhere)] = stitchmaterial::elsewhere(o, elsewhere);
    const stitchscan::MaterialRun run = stitchscan::runMaterial(frames);
    QCOMPARE(run.pastes.size(), frames.size());
    for (int i : {blurred, elsewhere})
        QVERIFY2(run.pastes[size_t(i)] != CZtProcessor::PasteQueued,
                 qPrintable(QString("frame %1: status %2, paste %3")
                                .arg(i)
                                .arg(run.found[size_t(i)].status)
                                .arg(int(run.pastes[size_t(i)]))));
    // The blurred frame is where it belongs but refused as less sharp than the reference (or
    // not trusted for want of sharpness); the other one is not trusted where it lies.
    QVERIFY(run.pastes[size_t(blurred)] == CZtProcessor::PasteRefusedBlurred ||
            run.found[size_t(blurred)].status != 1);
    QVERIFY(run.found[size_t(elsewhere)].status != 1 ||
            run.pastes[size_t(elsewhere)] == CZtProcessor::PasteRefusedContent);
    const stitchmaterial::Score s = stitchmaterial::score(path, run.found);
    QVERIFY(s.placedShare >= 0.95);
    QVERIFY(s.median >= 0 && s.median <= 0.2);
}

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
    // Tracking is lost by the classification's own rule, a far shift that still correlates
    // or nine failures in a row, not at the first weak matches away.
    const auto firstLost = std::find(r.status.begin(), r.status.end(), 3) - r.status.begin();
    QVERIFY2(firstLost > jumpAt + 1 && firstLost < jumpAt + jumpLength,
             qPrintable(QString::number(firstLost)));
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
