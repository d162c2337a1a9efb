// The shared specimen renderer: deterministic frames, exactly within the rows it is given,
// mirrors, grey, light and gains, focus against the known depth, noise that grows with
// the signal, a fixed pattern that stays on the sensor, shading, seamless tiles, folds whose
// blurred edges spread over the section beside them.
#include "specimen.h"
#include "specimentiles.h"

#include <QtTest>

#include <cmath>
#include <functional>
#include <thread>
#include <vector>

using standin::FrameRequest;

namespace {

constexpr int64_t strideOf(int width)
{
    return (24 * int64_t(width) + 31) / 32 * 4;
}

struct Frame {
    int width, height;
    int64_t stride;
    std::vector<uint8_t> bytes;
    Frame(int w, int h, uint8_t fill = 0x3C)
        : width(w), height(h), stride(strideOf(w)), bytes(size_t(stride * h), fill)
    {}
    uint8_t at(int x, int y, int c) const { return bytes[size_t((height - 1 - y) * stride + 3 * x + c)]; }
    double mean(int c) const
    {
        double s = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                s += at(x, y, c);
        return s / (double(width) * height);
    }
};

Frame render(const FrameRequest& r)
{
    Frame f(r.width, r.height);
    standin::renderFrame(r, f.bytes.data(), f.stride);
    return f;
}

FrameRequest request(int w = 160, int h = 120)
{
    FrameRequest r;
    r.width = w;
    r.height = h;
    return r;
}

// A request with the whole sensor model on: noise, fixed pattern, hot pixels, shading.
FrameRequest wholeSensor(int w, int h)
{
    FrameRequest r = request(w, h);
    r.noiseSeed = 5;
    r.sensorSeed = 9;
    r.fixedPattern = 2;
    r.hotPixels = 40;
    r.hotLevel = 250;
    r.vignetting = 0.3;
    return r;
}

double detail(const Frame& f)
{
    double s = 0;
    for (int y = 0; y < f.height; ++y)
        for (int x = 1; x < f.width; ++x)
            s += std::abs(int(f.at(x, y, 1)) - int(f.at(x - 1, y, 1)));
    return s / (f.height * (f.width - 1.0));
}

} // namespace

class TestSpecimen : public QObject
{
    Q_OBJECT

private slots:
    void sameRequestSameFrame()
    {
        FrameRequest r = request();
        QCOMPARE(render(r).bytes, render(r).bytes);
        r.noiseSeed = 5;
        const Frame a = render(r);
        QCOMPARE(a.bytes, render(r).bytes);
        r.noiseSeed = 6;
        QVERIFY(a.bytes != render(r).bytes);
        QVERIFY(a.mean(1) > 40);
    }

    void writesOnlyItsRows_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("padded rows") << 5;
        QTest::newRow("odd width") << 37;
        QTest::newRow("wider than a tile") << 300;
    }
    void writesOnlyItsRows()
    {
        QFETCH(int, width);
        FrameRequest r = request(width, 20);
        r.noiseSeed = 3;
        r.hflip = true;
        const int64_t stride = strideOf(width);
        std::vector<uint8_t> bytes(size_t(stride * 20 + 64), 0x3C);
        standin::renderFrame(r, bytes.data(), stride);
        for (int y = 0; y < 20; ++y)
            for (int64_t i = 3 * width; i < stride; ++i)
                QCOMPARE(int(bytes[size_t(y * stride + i)]), 0x3C);
        for (size_t i = size_t(stride * 20); i < bytes.size(); ++i)
            QCOMPARE(int(bytes[i]), 0x3C);
    }

    void refusesImpossibleRequests_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("strideCut");
        QTest::newRow("no width") << 0 << 10 << 0;
        QTest::newRow("negative height") << 10 << -1 << 0;
        QTest::newRow("stride below a row") << 10 << 10 << 3;
        QTest::newRow("too large") << 20000 << 1 << 0;
    }
    void refusesImpossibleRequests()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, strideCut);
        FrameRequest r = request(width, height);
        std::vector<uint8_t> bytes(4096, 0x3C);
        standin::renderFrame(r, bytes.data(), 3 * int64_t(width) - strideCut);
        for (uint8_t b : bytes)
            QCOMPARE(int(b), 0x3C);
        standin::renderFrame(request(), nullptr, 480); // no frame: nothing to do
    }

    void flipsAreMirrors_data()
    {
        QTest::addColumn<bool>("hflip");
        QTest::addColumn<bool>("vflip");
        QTest::addColumn<bool>("mono");
        QTest::newRow("left to right") << true << false << false;
        QTest::newRow("upside down") << false << true << false;
        QTest::newRow("both") << true << true << false;
        QTest::newRow("both, grey") << true << true << true;
    }
    void flipsAreMirrors()
    {
        QFETCH(bool, hflip);
        QFETCH(bool, vflip);
        FrameRequest r = request(130, 70);
        QFETCH(bool, mono);
        r.mono = mono;
        const Frame plain = render(r);
        r.hflip = hflip;
        r.vflip = vflip;
        const Frame flipped = render(r);
        QVERIFY(flipped.bytes != plain.bytes);
        for (int y = 0; y < 70; ++y)
            for (int x = 0; x < 130; ++x)
                for (int c = 0; c < 3; ++c)
                    QCOMPARE(flipped.at(hflip ? 129 - x : x, vflip ? 69 - y : y, c), plain.at(x, y, c));
    }

    void monoIsGrey()
    {
        FrameRequest r = request();
        r.mono = true;
        r.noiseSeed = 9;
        r.red = 1.4;
        const Frame f = render(r);
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x)
                QVERIFY(f.at(x, y, 0) == f.at(x, y, 1) && f.at(x, y, 1) == f.at(x, y, 2));
    }

    void lightAndGains()
    {
        FrameRequest r = request();
        r.brightness = 0.4;
        const Frame dim = render(r);
        r.brightness = 0.8;
        const Frame bright = render(r);
        QVERIFY(std::abs(bright.mean(1) / dim.mean(1) - 2) < 0.05);
        r.red = 0.5;
        const Frame lessRed = render(r);
        QVERIFY(std::abs(lessRed.mean(2) / bright.mean(2) - 0.5) < 0.05);
        QCOMPARE(lessRed.mean(1), bright.mean(1));
        r.blackLevel = 10;
        r.offsetBlue = 4;
        const Frame raised = render(r);
        QVERIFY(std::abs(raised.mean(1) - lessRed.mean(1) - 10) < 0.5);
        QVERIFY(std::abs(raised.mean(0) - lessRed.mean(0) - 14) < 0.5);
    }

    void focusFollowsTheKnownDepth()
    {
        FrameRequest r = request(256, 192);
        double glass[3];
        standin::glassLevel(glass);
        QVERIFY(glass[1] > 200);
        r.focus = standin::specimenDepth(0, 0);
        const double sharp = detail(render(r));
        r.focus += 12;
        const double softer = detail(render(r));
        r.focus += 30;
        const double softest = detail(render(r));
        QVERIFY2(sharp > 1.3 * softer && softer > softest,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(sharp).arg(softer).arg(softest)));
        QCOMPARE(standin::defocusBlur(0), 0.0);
        QVERIFY(standin::defocusBlur(-10) == standin::defocusBlur(10));
        QVERIFY(std::abs(standin::specimenDepth(0, 0) - standin::specimenDepth(5000, 3000)) > 0.5);
    }

    // A field across the edge between the section (left) and a fold raised by 8 um
    // (right), at several scales: the fold is the section twice as dense; a blurred fold
    // spreads its light over the sharp section beside it, a sharp fold hides the blurred
    // section behind it.
    void foldsAtDepthEdges_data()
    {
        QTest::addColumn<double>("scale");
        QTest::newRow("1:1") << 1.0;
        QTest::newRow("resampled") << 0.7;
        QTest::newRow("coarser level") << 2.0;
        QTest::newRow("coarser, resampled") << 3.0;
    }
    void foldsAtDepthEdges()
    {
        QFETCH(double, scale);
        constexpr double kStep = 8;
        constexpr int kEdge = 80; // frame column of the edge at specimen column 1280
        FrameRequest r = request(2 * kEdge, 64);
        r.centreX = 1280;
        r.centreY = 3000;
        r.scale = scale;
        const double depth = standin::specimenDepth(1280, 3000);
        FrameRequest flat = r;
        flat.allInFocus = true;
        const Frame section = render(flat);
        flat.depthStep = kStep;
        const Frame truth = render(flat);
        // Mean |frame - truth| of the columns whose centres lie from..to specimen pixels
        // from the edge (negative: on the section's side).
        auto change = [&](const Frame& f, double from, double to) {
            double sum = 0;
            int n = 0;
            for (int x = 0; x < f.width; ++x) {
                const double d = (x + 0.5 - kEdge) * scale;
                if (d < from || d > to)
                    continue;
                for (int y = 0; y < f.height; ++y)
                    for (int c = 0; c < 3; ++c) {
                        sum += std::abs(int(f.at(x, y, c)) - int(truth.at(x, y, c)));
                        ++n;
                    }
            }
            return sum / std::max(1, n);
        };

        // The fold: twice the stain, the section beside it as it was.
        int darker = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 2 * kEdge; ++x)
                for (int c = 0; c < 3; ++c) {
                    const int v = section.at(x, y, c), folded = truth.at(x, y, c);
                    if ((x + 0.5 - kEdge) * scale < -1) {
                        QCOMPARE(folded, v);
                    } else if ((x + 0.5 - kEdge) * scale > 1) {
                        QVERIFY2(
                            std::abs(folded - v * v / 242.0) <= 3,
                            qPrintable(QStringLiteral("%1 %2 at %3, %4").arg(v).arg(folded).arg(x).arg(y)));
                        darker += folded < v - 10;
                    }
                }
        QVERIFY(darker > 64 * kEdge / 4);

        r.depthStep = kStep;
        r.focus = depth; // the section sharp, the fold 4.4 px blurred
        const Frame sectionSharp = render(r);
        const double spread = change(sectionSharp, -4, -1), beyond = change(sectionSharp, -60, -24);
        QVERIFY2(spread > 3 && beyond < 1, qPrintable(QStringLiteral("%1 %2").arg(spread).arg(beyond)));

        r.focus = depth + kStep; // the fold sharp, the section 4.4 px blurred
        const Frame foldSharp = render(r);
        const double hidden = change(foldSharp, 1, 4), inside = change(foldSharp, 24, 60);
        QVERIFY2(hidden < inside + 1 && inside < 1,
                 qPrintable(QStringLiteral("%1 %2").arg(hidden).arg(inside)));
        QVERIFY(change(foldSharp, -4, -1) > 3); // the blurred section, as a lens shows it
    }

    void noiseGrowsWithTheSignal()
    {
        // Difference of two frames with different noise: twice the noise variance.
        auto noiseOf = [](double brightness) {
            FrameRequest r = request(200, 150);
            r.brightness = brightness;
            r.photonNoise = 0.5;
            r.readNoise = 1;
            r.noiseSeed = 1;
            const Frame a = render(r);
            r.noiseSeed = 2;
            const Frame b = render(r);
            double s = 0;
            for (size_t i = 0; i < a.bytes.size(); ++i)
                s += std::pow(int(a.bytes[i]) - int(b.bytes[i]), 2);
            return std::sqrt(s / double(a.bytes.size()) / 2);
        };
        const double dark = noiseOf(0.05), bright = noiseOf(0.9);
        QVERIFY2(dark > 0.5 && bright > 2 * dark, qPrintable(QStringLiteral("%1 %2").arg(dark).arg(bright)));
    }

    // The fixed pattern and hot pixels belong to sensor pixels, wherever the frame starts.
    void fixedPatternStaysOnTheSensor()
    {
        FrameRequest full = request(120, 80);
        full.covered = true;
        full.blackLevel = 20;
        full.sensorSeed = 77;
        full.fixedPattern = 3;
        full.hotPixels = 30;
        full.hotLevel = 200;
        full.brightness = 1;
        const Frame whole = render(full);
        FrameRequest part = full;
        part.width = 50;
        part.height = 30;
        part.sensorX = 40;
        part.sensorY = 20;
        part.sensorWidth = 120;
        part.sensorHeight = 80;
        const Frame cut = render(part);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 50; ++x)
                for (int c = 0; c < 3; ++c)
                    QCOMPARE(cut.at(x, y, c), whole.at(x + 40, y + 20, c));
        int hot = 0;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 120; ++x)
                hot += whole.at(x, y, 1) > 150;
        QVERIFY(hot > 0 && hot <= 30);
        QVERIFY(std::abs(whole.mean(0) - 20) < 3);
    }

    // A scene kept from frame to frame gives exactly the bytes of drawing every frame whole:
    // fresh noise on the same field, hot pixels that follow the exposure and never stay in
    // the kept scene, and a new field, focus, colour mode or size drawn anew.
    void keptSceneGivesTheWholeFrames()
    {
        FrameRequest r = wholeSensor(200, 90);
        standin::SceneCache scene;
        const auto changes = std::vector<std::function<void(FrameRequest&)>>{
            [](FrameRequest&) {},
            [](FrameRequest& q) { ++q.noiseSeed; },
            [](FrameRequest& q) { q.hotLevel = 10; }, // dimmer hot pixels on the kept scene
            [](FrameRequest& q) {
                q.brightness = 0.5;
                q.red = 1.3;
            },
            [](FrameRequest& q) {
                q.hflip = true;
                q.vflip = true;
            },
            [](FrameRequest& q) { q.centreX += 37; },
            [](FrameRequest& q) { q.focus = 6; },
            [](FrameRequest& q) { q.mono = true; },
            [](FrameRequest& q) {
                q.mono = false;
                ++q.noiseSeed;
            },
            [](FrameRequest& q) { q.depthStep = 6; }, // a fold across the field
            [](FrameRequest& q) { q.allInFocus = true; },
            [](FrameRequest& q) { q.width = 120; },
            [](FrameRequest& q) { q.covered = true; },
            [](FrameRequest& q) { q.covered = false; },
        };
        for (size_t i = 0; i < changes.size(); ++i) {
            changes[i](r);
            Frame kept(r.width, r.height);
            standin::renderFrame(r, kept.bytes.data(), kept.stride, &scene);
            QVERIFY2(kept.bytes == render(r).bytes, qPrintable(QStringLiteral("frame %1").arg(i)));
        }
    }

    // Flagged rows only are written, each as the whole frame has it; a copy of the cache
    // keeps drawing its own field after the original has moved on to another.
    void chosenRowsAndSharedScenes()
    {
        FrameRequest r = request(96, 40);
        r.noiseSeed = 3;
        r.sensorSeed = 4;
        r.hotPixels = 30;
        r.hotLevel = 200;
        r.vflip = true;
        const Frame whole = render(r);
        standin::SceneCache scene;
        std::vector<uint8_t> rows(size_t(r.height), 0);
        for (int y : {0, 7, 8, 39})
            rows[size_t(y)] = 1;
        Frame some(r.width, r.height, 0x11);
        standin::renderFrame(r, some.bytes.data(), some.stride, &scene, &rows);
        for (int y = 0; y < r.height; ++y) // top-down rows of the request; the frame is flipped
            for (int x = 0; x < r.width; ++x)
                QCOMPARE(some.at(x, r.height - 1 - y, 1),
                         rows[size_t(y)] ? whole.at(x, r.height - 1 - y, 1) : 0x11);
        QVERIFY(scene.holds(r)); // kept whole all the same

        const standin::SceneCache kept = scene;
        FrameRequest moved = r;
        moved.centreX += 500;
        Frame other(r.width, r.height);
        standin::renderFrame(moved, other.bytes.data(), other.stride, &scene);
        QVERIFY(scene.holds(moved) && !scene.holds(r));
        standin::SceneCache again = kept;
        QVERIFY(again.holds(r));
        Frame fromCopy(r.width, r.height);
        standin::renderFrame(r, fromCopy.bytes.data(), fromCopy.stride, &again);
        QVERIFY(fromCopy.bytes == whole.bytes);
    }

    // A frame over a kept scene drawn in bands on several threads gives the bytes of drawing
    // it whole, whatever the split (more bands than rows included), and the scene stays.
    void bandsOverAKeptScene_data()
    {
        QTest::addColumn<int>("bands");
        QTest::addColumn<bool>("vflip");
        QTest::addColumn<bool>("mono");
        QTest::newRow("one") << 1 << false << false;
        QTest::newRow("two, flipped") << 2 << true << false;
        QTest::newRow("three, mono") << 3 << false << true;
        QTest::newRow("seven, flipped") << 7 << true << false;
        QTest::newRow("more than rows") << 50 << false << false;
        QTest::newRow("none asked") << 0 << false << false;
    }
    void bandsOverAKeptScene()
    {
        QFETCH(int, bands);
        QFETCH(bool, vflip);
        QFETCH(bool, mono);
        FrameRequest r = wholeSensor(150, 37);
        r.vflip = vflip;
        r.mono = mono;
        standin::SceneCache scene;
        Frame first(r.width, r.height);
        standin::renderFrame(r, first.bytes.data(), first.stride, &scene);
        ++r.noiseSeed; // the next frame, over the same field
        QVERIFY(scene.holds(r));
        Frame banded(r.width, r.height);
        standin::renderHeldScene(r, banded.bytes.data(), banded.stride, scene, bands);
        QVERIFY(banded.bytes == render(r).bytes);
        QVERIFY(scene.holds(r));
    }

    void shadingDarkensTheCorners()
    {
        FrameRequest r = request(160, 120);
        r.vignetting = 0.5;
        r.covered = true;
        r.blackLevel = 0;
        // With the lens capped only the offsets remain: shading touches the light alone.
        const Frame capped = render(r);
        QCOMPARE(capped.mean(1), 0.0);
        r.covered = false;
        const Frame shaded = render(r);
        r.vignetting = 0;
        const Frame even = render(r);
        double cornerRatio = 0, centreRatio = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                cornerRatio += double(shaded.at(x, y, 1)) / std::max(1, int(even.at(x, y, 1)));
                centreRatio +=
                    double(shaded.at(76 + x, 56 + y, 1)) / std::max(1, int(even.at(76 + x, 56 + y, 1)));
            }
        QVERIFY2(cornerRatio / 64 < 0.65 && centreRatio / 64 > 0.95,
                 qPrintable(QStringLiteral("%1 %2").arg(cornerRatio / 64).arg(centreRatio / 64)));
    }

    // Two frames side by side make the frame that covers both: tiles join seamlessly.
    void framesJoinAcrossTiles()
    {
        FrameRequest wide = request(600, 40);
        wide.centreX = 130;
        wide.centreY = -300;
        wide.focus = 3;
        const Frame whole = render(wide);
        FrameRequest right = wide;
        right.width = 300;
        right.centreX = 130 + 150;
        const Frame half = render(right);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 300; ++x)
                for (int c = 0; c < 3; ++c)
                    QCOMPARE(half.at(x, y, c), whole.at(300 + x, y, c));
    }

    void coarserScalesShowTheSameField()
    {
        FrameRequest fine = request(256, 192);
        fine.focus = standin::specimenDepth(0, 0);
        const Frame a = render(fine);
        FrameRequest coarse = fine;
        coarse.width = 128;
        coarse.height = 96;
        coarse.scale = 2;
        const Frame b = render(coarse);
        double diff = 0;
        for (int y = 0; y < 96; ++y)
            for (int x = 0; x < 128; ++x) {
                const int avg = (a.at(2 * x, 2 * y, 1) + a.at(2 * x + 1, 2 * y, 1) +
                                 a.at(2 * x, 2 * y + 1, 1) + a.at(2 * x + 1, 2 * y + 1, 1)) /
                                4;
                diff += std::abs(avg - int(b.at(x, y, 1)));
            }
        QVERIFY2(diff / (128 * 96) < 12, qPrintable(QString::number(diff / (128 * 96))));
        coarse.scale = 2.5; // between the stored scales as well
        QVERIFY(render(coarse).mean(1) > 40);
        coarse.scale = 300; // a whole slide in view
        QVERIFY(render(coarse).mean(1) > 40);
    }

    void threadsRenderTheSame()
    {
        FrameRequest r = request(400, 300);
        r.centreX = -7000;
        r.centreY = 9000;
        r.noiseSeed = 4;
        std::vector<Frame> frames(4, Frame(400, 300));
        std::vector<std::thread> threads;
        for (Frame& f : frames)
            threads.emplace_back([&r, &f] { standin::renderFrame(r, f.bytes.data(), f.stride); });
        for (std::thread& t : threads)
            t.join();
        for (const Frame& f : frames)
            QCOMPARE(f.bytes, frames.front().bytes);
        QVERIFY(standin::specimenCacheBytes() > 0);
    }

    // However low the limit, the cache keeps the tiles one frame reads, so the next frame
    // of the field draws none again; past that the limit holds.
    void cacheKeepsWhatAFrameReads()
    {
        constexpr int64_t tile = standin::Tile::kBytes;
        standin::setSpecimenCacheLimit(1);
        QVERIFY(standin::specimenCacheBytes() <= tile); // down to the last tile drawn
        FrameRequest r = request(600, 300);             // three tiles wide, two high
        r.centreX = 200 * standin::kTileSize + 300;
        r.centreY = 10 * standin::kTileSize + 150;
        for (int field = 0; field < 2; ++field) {
            render(r);
            const int64_t kept = standin::specimenCacheBytes();
            QVERIFY2(kept >= 6 * tile && kept <= 7 * tile, qPrintable(QString::number(kept / tile)));
            r.centreX += 20 * standin::kTileSize; // a field elsewhere: the first one's tiles go
        }
        standin::setSpecimenCacheLimit(standin::kSpecimenCacheDefault);
    }
};

QTEST_GUILESS_MAIN(TestSpecimen)
#include "tst_specimen.moc"
