// The camera-SDK stand-in's pictures follow the settings: exposure and gain, white and
// black balance, black level, colour or grey, flips, the stage, the region of interest,
// the lens cap, focus and the image controls.
#include "raveradtestsupport.h"

#include <QtTest>

#include <cmath>

using namespace RaveradTest;

namespace {

using Camera = StreamingCamera;

// Rows are stored bottom-up, so in a 64-row frame y = 0 reads stored row 63 and y = 63 reads
// stored row 0. The stride, not three times the width, steps between rows. Channel c is 0 for
// blue, 1 for green and 2 for red. There is no range check: the caller keeps x and y inside the
// frame.
uint8_t at(const FrameBuffer& f, int x, int y, int c) // picture coordinates, top row 0
{
    return f.bytes[size_t((f.height - 1 - y) * f.stride + 3 * x + c)];
}

// Mean absolute difference between a and b moved by (dx, dy), over the overlap, below
// the stamped top row.
double difference(const FrameBuffer& a, const FrameBuffer& b, int dx, int dy, bool mirrorX = false,
                  bool mirrorY = false)
{
    // The sum runs over the three colour channels and n counts channel samples, so the result is
    // in 8-bit grey levels whatever the size of the overlap.
    double sum = 0;
    int n = 0;
    for (int y = 1; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            // The vertical mirror uses height - y, not height - 1 - y, because the stamped row
            // stays out of it: with 64 rows, row 1 pairs with 63 and row 63 with 1. The horizontal
            // mirror covers the full width, so in 96 columns 0 pairs with 95. A mirrored axis
            // ignores its dx or dy.
            int bx = mirrorX ? a.width - 1 - x : x + dx, by = mirrorY ? a.height - y : y + dy;
            // The lower bound for by is 1 so that the stamped row of b is left out as well as that
            // of a.
            if (bx < 0 || bx >= b.width || by < 1 || by >= b.height)
                continue;
            for (int c = 0; c < 3; ++c)
                sum += std::abs(int(at(a, x, y, c)) - int(at(b, bx, by, c)));
            n += 3;
        }
    // Without any overlap the result is huge, so a check such as "less than 5" fails instead of
    // passing on nothing.
    return n ? sum / n : 1e9;
}

// Mean step between horizontal neighbours: how much fine detail a frame shows.
double detail(const FrameBuffer& f)
{
    double sum = 0;
    // Only green is compared. The divisor below is the exact number of pairs visited, so frames of
    // different sizes can be compared; the frame needs at least two rows and two columns.
    for (int y = 1; y < f.height; ++y)
        for (int x = 1; x < f.width; ++x)
            sum += std::abs(int(at(f, x, y, 1)) - int(at(f, x - 1, y, 1)));
    return sum / ((f.height - 1) * (f.width - 1));
}

double luma(const FrameBuffer& f)
{
    // The weights follow the blue, green, red channel order and add up to 1, so a grey frame keeps
    // its own value.
    return 0.114 * channelMean(f, 0) + 0.587 * channelMean(f, 1) + 0.299 * channelMean(f, 2);
}

} // namespace

class TestRaveradImage : public CameraTestCase
{
    Q_OBJECT

private slots:
    void exposureAndGainScaleTheLight()
    {
        Camera cam(0);
        QVERIFY(cam.h);
        QCOMPARE(rvd().SetCovered(0, 1), SDK_S_OK);
        // The mean under the lens cap is the offset that is there without light. It does not grow
        // with exposure, so it is subtracted below before ratios are taken. The test relies on
        // next() giving a frame made with the settings just put.
        const double dark = channelMean(*cam.next(), 1);
        QCOMPARE(rvd().SetCovered(0, 0), SDK_S_OK);
        QCOMPARE(rvd().Rvd_put_ExpoTime(cam.h, 5000), SDK_S_OK);
        const double short1 = channelMean(*cam.next(), 1) - dark;
        QCOMPARE(rvd().Rvd_put_ExpoTime(cam.h, 10000), SDK_S_OK);
        const double long1 = channelMean(*cam.next(), 1) - dark;
        QVERIFY2(std::abs(long1 / short1 - 2) < 0.15,
                 qPrintable(QStringLiteral("%1 %2").arg(short1).arg(long1)));
        // Back at half the exposure, a gain of 200 has to make up the factor of two, so the result
        // is compared with the long exposure at the earlier gain.
        QCOMPARE(rvd().Rvd_put_ExpoTime(cam.h, 5000), SDK_S_OK);
        QCOMPARE(rvd().Rvd_put_ExpoAGain(cam.h, 200), SDK_S_OK);
        const double gained = channelMean(*cam.next(), 1) - dark;
        QVERIFY(std::abs(gained / long1 - 1) < 0.1);
    }

    void whiteBalanceOnceNeutralisesATintedLight()
    {
        // The light is given as red, green, blue. Red over blue is then 1 / 0.45, about 2.2, which
        // leaves room above the 1.5 checked before balancing.
        QVERIFY(rvd().configure("camera color resolution=96x64 light=1,0.7,0.45"));
        Camera cam(0);
        QVERIFY(cam.h);
        const int whole[4] = {0, 0, 95, 63};
        QCOMPARE(rvd().Rvd_put_AWBAuxRect(cam.h, whole), SDK_S_OK);
        auto before = cam.next();
        QVERIFY(channelMean(*before, 2) > 1.5 * channelMean(*before, 0)); // red over blue
        // The callback is passed as a plain function, so the lambda cannot capture; statics are
        // reachable without a capture. They are atomic so that the callback may run on another
        // thread than the test.
        static std::atomic<int> reported{0}, temperature{0}, tint{0};
        // Statics keep their value between runs of the test, so the count starts afresh here.
        reported = 0;
        auto callback = [](int t, int n, void* context) {
            temperature = t;
            tint = n;
            // The right context adds 1 and a wrong one 100, so the expected total of 1 proves both
            // a single call and the right pointer.
            reported += context == &reported ? 1 : 100;
        };
        QCOMPARE(rvd().Rvd_AwbOnce(cam.h, callback, &reported), SDK_S_OK);
        // The one-shot balance works on a frame, so this one is only drawn to let it happen. Its
        // picture is not judged; the balanced one is fetched further down.
        cam.next();
        QCOMPARE(reported.load(), 1);
        QCOMPARE(cam.recorder.count(SDK_EVENT_TEMPTINT), 1);
        int t = 0, n = 0;
        QCOMPARE(rvd().Rvd_get_TempTint(cam.h, &t, &n), SDK_S_OK);
        QCOMPARE(t, temperature.load());
        QCOMPARE(n, tint.load());
        QVERIFY(t < 6503); // warm light: a low temperature
        auto after = cam.next();
        const double b = channelMean(*after, 0), g = channelMean(*after, 1), r = channelMean(*after, 2);
        QVERIFY2(std::abs(r / b - 1) < 0.08 && std::abs(g / b - 1) < 0.08,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(b).arg(g).arg(r)));
    }

    void blackBalanceOnceBringsTheDarkDown()
    {
        Camera cam(0);
        QVERIFY(cam.h);
        QCOMPARE(rvd().SetCovered(0, 1), SDK_S_OK);
        const int whole[4] = {0, 0, 95, 63};
        QCOMPARE(rvd().Rvd_put_ABBAuxRect(cam.h, whole), SDK_S_OK);
        QCOMPARE(rvd().Rvd_put_Option(cam.h, 21, 12), SDK_S_OK); // a raised black level
        QVERIFY(channelMean(*cam.next(), 1) > 12);
        // No callback is given here: the outcome is checked through the event and through the
        // stored balance.
        QCOMPARE(rvd().Rvd_AbbOnce(cam.h, nullptr, &cam), SDK_S_OK);
        cam.next();
        QCOMPARE(cam.recorder.count(SDK_EVENT_BLACK), 1);
        uint16_t rgb[3] = {};
        QCOMPARE(rvd().Rvd_get_BlackBalance(cam.h, rgb), SDK_S_OK);
        QVERIFY(rgb[0] > 10 && rgb[1] > 10 && rgb[2] > 10);
        auto after = cam.next();
        // The dark should settle near 3, not at 0. For example, a raised dark of 15 with an offset
        // of 12 taken away leaves 3; means between 1.5 and 4.5 pass.
        for (int c = 0; c < 3; ++c)
            QVERIFY2(std::abs(channelMean(*after, c) - 3) < 1.5,
                     qPrintable(QString::number(channelMean(*after, c))));
    }

    void blackLevelRaisesTheDark()
    {
        Camera cam(3);
        QVERIFY(cam.h);
        QCOMPARE(rvd().SetCovered(3, 1), SDK_S_OK);
        const double before = channelMean(*cam.next(), 1);
        QCOMPARE(rvd().Rvd_put_Option(cam.h, 21, 20), SDK_S_OK);
        const double after = channelMean(*cam.next(), 1);
        // One step of the black level is one 8-bit level: a dark mean of 4 has to become 24, give
        // or take 1.5.
        QVERIFY(std::abs(after - before - 20) < 1.5);
        QVERIFY(before < 10);
    }

    void greyFrames_data()
    {
        QTest::addColumn<int>("camera");
        QTest::addColumn<bool>("chrome");
        QTest::newRow("monochrome sensor") << 1 << false;
        QTest::newRow("colour sensor in monochrome mode") << 0 << true;
    }
    void greyFrames()
    {
        QFETCH(int, camera);
        QFETCH(bool, chrome);
        Camera cam(camera);
        QVERIFY(cam.h);
        if (chrome)
            QCOMPARE(rvd().Rvd_put_Chrome(cam.h, 1), SDK_S_OK);
        auto f = cam.next();
        // This loop starts at row 0, so the stamped row has to be grey too.
        for (int y = 0; y < f->height; ++y)
            for (int x = 0; x < f->width; ++x)
                QVERIFY(at(*f, x, y, 0) == at(*f, x, y, 1) && at(*f, x, y, 1) == at(*f, x, y, 2));
        // An all-black frame would pass the equality above, so the picture must also hold some
        // light.
        QVERIFY(channelMean(*f, 1) > 30);
    }

    void flipsMirrorThePicture_data()
    {
        QTest::addColumn<bool>("hflip");
        QTest::addColumn<bool>("vflip");
        QTest::newRow("horizontal") << true << false;
        QTest::newRow("vertical") << false << true;
        QTest::newRow("both") << true << true;
    }
    void flipsMirrorThePicture()
    {
        QFETCH(bool, hflip);
        QFETCH(bool, vflip);
        Camera cam(0);
        QVERIFY(cam.h);
        auto plain = cam.next();
        QCOMPARE(rvd().Rvd_put_HFlip(cam.h, hflip), SDK_S_OK);
        QCOMPARE(rvd().Rvd_put_VFlip(cam.h, vflip), SDK_S_OK);
        auto flipped = cam.next();
        // The flipped frame is compared both ways. The small mirrored difference shows the right
        // flip; the unmirrored one must be over twice as large, or a featureless picture would
        // pass with no flip at all.
        const double mirrored = difference(*plain, *flipped, 0, 0, hflip, vflip);
        const double unmirrored = difference(*plain, *flipped, 0, 0);
        QVERIFY2(mirrored < 5 && unmirrored > 2 * mirrored,
                 qPrintable(QStringLiteral("%1 %2").arg(mirrored).arg(unmirrored)));
    }

    void theStageMovesTheField()
    {
        Camera cam(0);
        QVERIFY(cam.h);
        QCOMPARE(rvd().MoveStage(0, 0, 0), SDK_S_OK);
        auto before = cam.next();
        QCOMPARE(rvd().MoveStage(10, 6, 0), SDK_S_OK);
        auto after = cam.next();
        // A pixel of the first frame shows up 10 left and 6 up in the second.
        const double matched = difference(*after, *before, 10, 6);
        const double still = difference(*after, *before, 0, 0);
        QVERIFY2(matched < 5 && still > 2 * matched,
                 qPrintable(QStringLiteral("%1 %2").arg(matched).arg(still)));
        // Focus starts at 1 because 0 is expected, which shows that the call really wrote it.
        double x = 0, y = 0, focus = 1;
        QCOMPARE(rvd().Stage(&x, &y, &focus), SDK_S_OK);
        QCOMPARE(x, 10.0);
        QCOMPARE(y, 6.0);
        QCOMPARE(focus, 0.0);
    }

    // A configured motion moves the stage with the simulated clock.
    void configuredMotion_data()
    {
        QTest::addColumn<QByteArray>("motion");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<double>("focus");
        // The row is centred on the configured x: 500 with width 1000 runs from 0 to 1000. At
        // speed 100 a row takes 10 seconds and the step of 200 takes 2, so 11 seconds is halfway
        // down at y = 40 + 100, and 13 seconds is one second into the way back, at x = 900 and y =
        // 240.
        const QByteArray serpentine =
            "motion serpentine speed=100 width=1000 step=200\nstage x=500 y=40 focus=2";
        QTest::newRow("serpentine, first row") << serpentine << 4.0 << 400.0 << 40.0 << 2.0;
        QTest::newRow("serpentine, going down") << serpentine << 11.0 << 1000.0 << 140.0 << 2.0;
        QTest::newRow("serpentine, second row back") << serpentine << 13.0 << 900.0 << 240.0 << 2.0;
        // The sweep starts at minus the amplitude, crosses 0 after a quarter period and peaks at
        // half. With period 4, second 5 is the same point as second 1.
        const QByteArray sweep = "motion focus amplitude=10 period=4";
        QTest::newRow("focus sweep, start") << sweep << 0.0 << 0.0 << 0.0 << -10.0;
        QTest::newRow("focus sweep, a quarter") << sweep << 1.0 << 0.0 << 0.0 << 0.0;
        QTest::newRow("focus sweep, top") << sweep << 2.0 << 0.0 << 0.0 << 10.0;
        QTest::newRow("focus sweep, next period") << sweep << 5.0 << 0.0 << 0.0 << 0.0;
    }
    void configuredMotion()
    {
        QFETCH(QByteArray, motion);
        QFETCH(double, seconds);
        QVERIFY(rvd().configure(motion));
        // The simulated clock is jumped forward, so no row has to wait for its seconds to pass.
        QCOMPARE(rvd().AdvanceClock(seconds), SDK_S_OK);
        double sx = 0, sy = 0, sf = 0;
        QCOMPARE(rvd().Stage(&sx, &sy, &sf), SDK_S_OK);
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(double, focus);
        // The real clock runs on too, by some milliseconds.
        QVERIFY2(std::abs(sx - x) < 3 && std::abs(sy - y) < 3 && std::abs(sf - focus) < 0.1,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(sx).arg(sy).arg(sf)));
    }

    void fieldOfView_data()
    {
        QTest::addColumn<uint32_t>("resolution");
        QTest::addColumn<QList<int>>("roi");
        QTest::addColumn<double>("left");
        QTest::addColumn<double>("top");
        QTest::addColumn<double>("pixel");
        // The stage position is the centre of the field. With the stage at (100, 50) and a 96x64
        // picture, the left edge is 100 - 48 = 52 and the top 50 - 32 = 18. Half size covers the
        // same field with pixels twice as large.
        QTest::newRow("full size") << 0u << QList<int>{} << 100.0 - 48 << 50.0 - 32 << 1.0;
        QTest::newRow("half size") << 1u << QList<int>{} << 100.0 - 48 << 50.0 - 32 << 2.0;
        // The region's offset is added to the full field's corner: 52 + 16 = 68, which is 100 -
        // 32, and 18 + 8 = 26, which is 50 - 24.
        QTest::newRow("region") << 0u << QList<int>{16, 8, 32, 24} << 100.0 - 32 << 50.0 - 24 << 1.0;
    }
    void fieldOfView()
    {
        QFETCH(uint32_t, resolution);
        QFETCH(QList<int>, roi);
        SdkHandle h = openListed(0);
        QCOMPARE(rvd().MoveStage(100, 50, 0), SDK_S_OK);
        // The size goes first because putting a size ends a region already set.
        QCOMPARE(rvd().Rvd_put_eSize(h, resolution), SDK_S_OK);
        if (!roi.isEmpty())
            QCOMPARE(rvd().Rvd_put_Roi(h, roi[0], roi[1], roi[2], roi[3]), SDK_S_OK);
        double left = 0, top = 0, pixel = 0;
        QCOMPARE(rvd().FieldOfView(h, &left, &top, &pixel), SDK_S_OK);
        QTEST(left, "left");
        QTEST(top, "top");
        QTEST(pixel, "pixel");
        QCOMPARE(rvd().Rvd_Close(h), SDK_S_OK);
    }

    void regionOfInterest()
    {
        Camera cam(0);
        QVERIFY(cam.h);
        auto full = cam.next();
        QCOMPARE(rvd().Rvd_put_Roi(cam.h, 16, 8, 32, 24), SDK_S_OK);
        int w = 0, h = 0;
        QCOMPARE(rvd().Rvd_get_Size(cam.h, &w, &h), SDK_S_OK);
        QCOMPARE(w, 32);
        QCOMPARE(h, 24);
        uint32_t x = 0, y = 0, rw = 0, rh = 0;
        QCOMPARE(rvd().Rvd_get_Roi(cam.h, &x, &y, &rw, &rh), SDK_S_OK);
        QCOMPARE(QList<uint32_t>({x, y, rw, rh}), QList<uint32_t>({16, 8, 32, 24}));
        auto part = cam.next();
        QVERIFY(part);
        // Pixel (0, 0) of the region is pixel (16, 8) of the full frame, hence the shift.
        QVERIFY(difference(*part, *full, 16, 8) < 5); // the same pixels of the specimen
        // 80 + 32 = 112 goes beyond the width of 96.
        QCOMPARE(rvd().Rvd_put_Roi(cam.h, 80, 0, 32, 24), SDK_E_INVALIDARG); // past the edge
        QCOMPARE(rvd().Rvd_put_Roi(cam.h, 0, 0, 8, 8), SDK_E_INVALIDARG);    // too small
        QCOMPARE(rvd().Rvd_put_eSize(cam.h, 0), SDK_S_OK);                   // a new size ends the region
        QCOMPARE(rvd().Rvd_get_Size(cam.h, &w, &h), SDK_S_OK);
        QCOMPARE(w, 96);
    }

    void theLensCapGivesDarkFramesWithHotPixels()
    {
        Camera cam(0);
        QVERIFY(cam.h);
        QCOMPARE(rvd().Rvd_put_ExpoTime(cam.h, 2000000), SDK_S_OK); // long: hot pixels glow
        QCOMPARE(rvd().SetCovered(0, 1), SDK_S_OK);
        auto dark = cam.next();
        QVERIFY(channelMean(*dark, 1) < 20);
        int hot = 0;
        for (int y = 1; y < dark->height; ++y)
            for (int x = 0; x < dark->width; ++x)
                hot += at(*dark, x, y, 1) > 100;
        // The lower bound proves that hot pixels exist, the upper one that they are isolated spots
        // and not a bright frame.
        QVERIFY2(hot >= 1 && hot <= 20, qPrintable(QString::number(hot)));
        // Only the side of the threshold is compared, not the value, so noise may differ between
        // the two frames.
        auto again = cam.next(); // on the sensor: the same pixels every frame
        for (int y = 1; y < dark->height; ++y)
            for (int x = 0; x < dark->width; ++x)
                QCOMPARE(at(*dark, x, y, 1) > 100, at(*again, x, y, 1) > 100);
        QCOMPARE(rvd().SetCovered(0, 0), SDK_S_OK);
        QVERIFY(channelMean(*cam.next(), 1) > 100);
    }

    void focusSoftensRegionsAwayFromTheirDepth()
    {
        QVERIFY(rvd().configure("camera accessory resolution=192x128"));
        Camera cam(0);
        QVERIFY(cam.h);
        // The focus is set to the specimen's own depth at the stage origin for the sharp picture,
        // then 25 away from it for the blurred one.
        const double depth = rvd().Depth(0, 0);
        QCOMPARE(rvd().MoveStage(0, 0, depth), SDK_S_OK);
        const double sharp = detail(*cam.next());
        QCOMPARE(rvd().MoveStage(0, 0, depth + 25), SDK_S_OK);
        const double blurred = detail(*cam.next());
        QVERIFY2(sharp > 1.5 * blurred, qPrintable(QStringLiteral("%1 %2").arg(sharp).arg(blurred)));
        // The focus motor moves the focus too: 0.01 micrometre a step about its middle.
        int motor[7] = {};
        QCOMPARE(rvd().Rvd_get_FocusMotor(cam.h, motor), SDK_S_OK);
        // The stage still stands 25 too deep. 2500 steps below the motor's middle are 2500 x 0.01
        // = 25 back, which cancels that, so the picture must be sharp again.
        QCOMPARE(rvd().Rvd_put_Option(cam.h, 36, motor[0] / 2 - 2500), SDK_S_OK);
        QVERIFY(detail(*cam.next()) > 1.5 * blurred);
    }

    void imageControls_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("value");
        QTest::newRow("gamma") << "gamma" << 180;
        QTest::newRow("brightness") << "brightness" << 100;
        QTest::newRow("contrast") << "contrast" << -255;
        QTest::newRow("saturation") << "saturation" << 0;
        QTest::newRow("levels") << "levels" << 0;
    }
    void imageControls()
    {
        QFETCH(QString, control);
        QFETCH(int, value);
        Camera cam(0);
        QVERIFY(cam.h);
        QCOMPARE(rvd().Rvd_put_ExpoTime(cam.h, 12000), SDK_S_OK);
        auto plain = cam.next();
        const double before = luma(*plain);
        if (control == "gamma")
            QCOMPARE(rvd().Rvd_put_Gamma(cam.h, value), SDK_S_OK);
        else if (control == "brightness")
            QCOMPARE(rvd().Rvd_put_Brightness(cam.h, value), SDK_S_OK);
        else if (control == "contrast")
            QCOMPARE(rvd().Rvd_put_Contrast(cam.h, value), SDK_S_OK);
        else if (control == "saturation")
            QCOMPARE(rvd().Rvd_put_Saturation(cam.h, value), SDK_S_OK);
        else {
            // The first three entries leave blue, green and red at full range; the fourth narrows
            // the range to 60..61. No whole level lies between those ends, so each channel value
            // becomes either 0 or 255.
            const uint16_t low[4] = {0, 0, 0, 60}, high[4] = {255, 255, 255, 61};
            QCOMPARE(rvd().Rvd_put_LevelRange(cam.h, low, high), SDK_S_OK);
        }
        auto f = cam.next();
        if (control == "gamma" || control == "brightness") {
            QVERIFY(luma(*f) > before + 10);
        } else if (control == "contrast") {
            // With the lowest contrast, neighbouring pixels hardly differ, so the mean step falls
            // to nearly nothing.
            QVERIFY(detail(*f) < 0.1); // flat grey
        } else {
            // Saturation 0 leaves grey; the narrow levels leave black and white.
            for (int y = 1; y < f->height; ++y)
                for (int x = 0; x < f->width; ++x) {
                    const int b = at(*f, x, y, 0), g = at(*f, x, y, 1), r = at(*f, x, y, 2);
                    if (control == "saturation")
                        QVERIFY(std::abs(b - g) <= 2 && std::abs(r - g) <= 2);
                    else
                        QVERIFY((b == 0 || b == 255) && (g == 0 || g == 255) && (r == 0 || r == 255));
                }
        }
    }

    // At half size, binning averages neighbours while skipping picks every other one:
    // the skipped picture keeps more (aliased) detail and all of the noise.
    void binningAveragesSkippingPicks()
    {
        // Two resolutions are listed so that size index 1 is half of index 0 in both directions.
        QVERIFY(rvd().configure("camera color resolution=384x256,192x128"));
        Camera cam(0);
        QVERIFY(cam.h);
        // The specimen is brought into focus first, since blur would remove the fine detail that
        // tells the two modes apart.
        QCOMPARE(rvd().MoveStage(0, 0, rvd().Depth(0, 0)), SDK_S_OK);
        QCOMPARE(rvd().Rvd_put_eSize(cam.h, 1), SDK_S_OK);
        QCOMPARE(rvd().Rvd_put_Mode(cam.h, 0), SDK_S_OK);
        // Mode 0 bins and mode 1 skips. Neighbours of 10 and 30 become 20 when binned, while
        // skipping keeps one of them unchanged, so steps between output pixels stay larger.
        const double binned = detail(*cam.next());
        QCOMPARE(rvd().Rvd_put_Mode(cam.h, 1), SDK_S_OK);
        const double skipped = detail(*cam.next());
        QVERIFY2(skipped > 1.1 * binned, qPrintable(QStringLiteral("%1 %2").arg(binned).arg(skipped)));
    }

    void readOutFollowsSpeedAndBandwidth()
    {
        SdkHandle h = openListed(2); // the cooled camera reports its precise frame rate
        QVERIFY(h);
        int fastest = 0, slower = 0, narrower = 0;
        // Option 44 reads the frame rate. The first reading, before any change, is the reference
        // for the slower speed.
        QCOMPARE(rvd().Rvd_get_Option(h, 44, &fastest), SDK_S_OK);
        QCOMPARE(rvd().Rvd_put_Speed(h, 0), SDK_S_OK);
        QCOMPARE(rvd().Rvd_get_Option(h, 44, &slower), SDK_S_OK);
        QVERIFY(slower < fastest);
        // The speed stays at 0 while option 46 limits the bandwidth to 50, so this reading is
        // compared with the slower rate and shows that both limits add up.
        QCOMPARE(rvd().Rvd_put_Option(h, 46, 50), SDK_S_OK);
        QCOMPARE(rvd().Rvd_get_Option(h, 44, &narrower), SDK_S_OK);
        QVERIFY(narrower < slower);
        // A bandwidth of 0 is refused.
        QCOMPARE(rvd().Rvd_put_Option(h, 46, 0), SDK_E_INVALIDARG);
        QCOMPARE(rvd().Rvd_Close(h), SDK_S_OK);
    }
};

// This main creates no GUI application, as the tests only examine frame bytes. The moc include
// after it is needed because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestRaveradImage)
#include "tst_raveradimage.moc"
