// The video-file writer: ".mp4" read back through libavformat (frame count, size,
// orientation, colours, both encoders, each frame's time and the length), ".ser" checked
// byte for byte, the recording's time line, the failures that must give a null writer,
// and a disk that fills up while recording.
#include "kestnamsim.h"
#include "recordingclock.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <cstring>
#include <random>
#include <thread>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Rgb {
    int r, g, b;
};

// Three bands from top to bottom, with a white block at the top left.
constexpr Rgb kTop{200, 40, 40};
// Each band is strongest in a different channel, so a flipped picture or swapped red and blue
// moves a sample by 160, far beyond the tolerance of 12 used on the decoded colours.
constexpr Rgb kMiddle{40, 200, 40};
constexpr Rgb kBottom{40, 40, 200};
// The block lies on the left side alone, so a mirrored picture shows up too: the sample at its
// place would read 200, 40, 40.
constexpr Rgb kMarker{230, 230, 230};

// y counts from the top and the divisions are integer ones. At 96x72 the bands start at rows 0, 24
// and 48, and the block covers columns 0 to 23 of the first band.
Rgb expectedAt(int x, int y, int width, int height)
{
    if (y < height / 3)
        return x < width / 4 ? kMarker : kTop;
    return y < 2 * height / 3 ? kMiddle : kBottom;
}

// The frame as the frame road hands it over: bottom-up rows, B, G, R, padded rows.
std::vector<uint8_t> bandFrame(int width, int height)
{
    const int64_t stride = sdkFrameStride(width);
    // Padding bytes keep the value 0xEE, so a writer that took them for pixels would produce
    // colours that no band has.
    std::vector<uint8_t> frame(size_t(stride * height), 0xEE);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Rgb c = expectedAt(x, y, width, height);
            // Row 0 of the picture goes to the last row in memory, and row height - 1 to the start
            // of the buffer.
            uint8_t* p = frame.data() + (height - 1 - y) * stride + 3 * x;
            p[0] = uint8_t(c.b);
            p[1] = uint8_t(c.g);
            p[2] = uint8_t(c.r);
        }
    return frame;
}

// Noise hardly compresses, so files grow with each frame, which the full-disk tests need. The same
// seed gives the same bytes, so a recording can be repeated with identical input.
std::vector<uint8_t> noiseFrame(int width, int height, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> frame(size_t(sdkFrameStride(width) * height));
    for (uint8_t& b : frame)
        b = uint8_t(random());
    return frame;
}

// The defaults are the result for a file that can't be opened: not opened, no frames and no
// pixels.
struct VideoContents {
    bool opened = false;
    bool endedCleanly = false; // the demuxer reached the end without an error
    int frames = 0;
    int width = 0;
    int height = 0;
    QByteArray codec;
    // Stays empty until a frame has been decoded, so check the frame count before indexing into
    // it.
    std::vector<uint8_t> firstRgb; // top-down RGB, width * 3 per row
};

// Demuxes and decodes the whole file, counting every decoded frame but converting just the first
// one to RGB. Failures show up in the returned fields, since nothing here raises a test failure.
VideoContents readVideo(const QString& path)
{
    VideoContents contents;
    AVFormatContext* format = nullptr;
    // libavformat frees the context itself when opening fails, so this early return has nothing to
    // release.
    if (avformat_open_input(&format, path.toUtf8().constData(), nullptr, nullptr) < 0)
        return contents;
    const AVCodec* codec = nullptr;
    AVCodecContext* decoder = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int index = -1;
    if (avformat_find_stream_info(format, nullptr) >= 0)
        index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    // Without a usable video stream the decoder stays null and opened stays false. The loop and
    // the flush are then skipped, and the free calls at the end accept the null decoder.
    if (index >= 0 && codec) {
        AVStream* stream = format->streams[index];
        decoder = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(decoder, stream->codecpar);
        contents.opened = avcodec_open2(decoder, codec, nullptr) >= 0;
        contents.codec = codec->name;
    }
    // One packet may give no frame or several, so this takes frames until the decoder asks for
    // more input or reports its end.
    auto take = [&]() {
        while (avcodec_receive_frame(decoder, frame) >= 0) {
            if (contents.frames++ == 0) {
                contents.width = frame->width;
                contents.height = frame->height;
                SwsContext* sws =
                    sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                                   frame->height, AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr, nullptr);
                // The matrix and range must match what the file declares, or the conversion itself
                // could shift the colours and be mistaken for a fault of the writer.
                const int space = frame->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_DEFAULT;
                sws_setColorspaceDetails(sws, sws_getCoefficients(space),
                                         frame->color_range == AVCOL_RANGE_JPEG,
                                         sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
                contents.firstRgb.assign(size_t(frame->width) * 3 * size_t(frame->height), 0);
                uint8_t* out[1] = {contents.firstRgb.data()};
                const int pitch[1] = {frame->width * 3};
                sws_scale(sws, frame->data, frame->linesize, 0, frame->height, out, pitch);
                sws_freeContext(sws);
            }
            av_frame_unref(frame);
        }
    };
    // Starts at 0, which differs from AVERROR_EOF, so a file whose decoder didn't open isn't
    // reported as cleanly ended.
    int read = 0;
    while (contents.opened && (read = av_read_frame(format, packet)) >= 0) {
        // A packet that the decoder refuses is passed over, which shows as a lower frame count.
        if (packet->stream_index == index && avcodec_send_packet(decoder, packet) >= 0)
            take();
        av_packet_unref(packet);
    }
    contents.endedCleanly = read == AVERROR_EOF;
    if (contents.opened) {
        // The null packet starts draining. Decoders can hold frames back for reordering, and
        // without this step the last ones would be missing from the count.
        avcodec_send_packet(decoder, nullptr);
        take();
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
    return contents;
}

// When each frame of a video file shows, in milliseconds, with its key-frame flag, and
// the file's length as a player reads it (the container's duration).
struct VideoTimes {
    // Runs parallel to keys: entry i of both describes the same packet.
    std::vector<int64_t> framesMs;
    std::vector<bool> keys;
    double durationMs = -1;
};

// Reads packets without decoding them, so the times come in file order. Comparing them one by one
// with the stamps therefore also requires that the encoder doesn't reorder frames.
VideoTimes readTimes(const QString& path)
{
    VideoTimes times;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.toUtf8().constData(), nullptr, nullptr) < 0)
        return times;
    if (avformat_find_stream_info(format, nullptr) >= 0) {
        const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        // The container's duration is in microseconds; dividing by 1000.0 gives milliseconds and
        // keeps the fraction. With no duration known, the field stays at -1.
        if (format->duration != AV_NOPTS_VALUE)
            times.durationMs = format->duration / 1000.0;
        AVPacket* packet = av_packet_alloc();
        while (index >= 0 && av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == index) {
                // Packet times count in units of the stream's time base. With a base of 1/12800,
                // for example, 512 units become 512 * 1000 / 12800 = 40 ms.
                times.framesMs.push_back(
                    av_rescale_q(packet->pts, format->streams[index]->time_base, AVRational{1, 1000}));
                times.keys.push_back((packet->flags & AV_PKT_FLAG_KEY) != 0);
            }
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
    }
    avformat_close_input(&format);
    return times;
}

// Little-endian: the loop starts at the highest byte, so 65 00 00 00 in hex gives 0x65 = 101. The
// uint8_t cast keeps a char above 127 from being sign-extended over the other bytes.
uint32_t readU32(const QByteArray& data, int offset)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | uint8_t(data[offset + i]);
    return v;
}

// Same byte order as readU32. The value is built unsigned, so bits can be shifted into the top
// position before the final cast to a signed number.
int64_t readI64(const QByteArray& data, int offset)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | uint8_t(data[offset + i]);
    return int64_t(v);
}

// The top bit is set, so the cast makes the constant negative and it compares equal to the signed
// status that the writer functions return.
constexpr int32_t kDiskFull = static_cast<int32_t>(0x80070070u);

} // namespace

// The tests share one temporary folder and the simulator's settings, which are set without a
// writer handle. Each test therefore uses file names of its own and relies on cleanup() to undo
// the settings.
class TestKestnamVideo : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // Returns a temporary UTF-8 array. Its constData() lasts until the end of the full expression,
    // so keep the array in a variable if the pointer is needed longer.
    QByteArray path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)).toUtf8(); }

private slots:
    // Qt Test runs this after each test function and each data row, also after a failed one, so a
    // file size limit or a forced encoder can't leak into the next.
    void cleanup()
    {
        KsnSim_SetFileSizeLimit(-1);
        KsnSim_SetVideoEncoder(nullptr);
    }

    void mp4ReadsBackFrameForFrame_data()
    {
        QTest::addColumn<QByteArray>("encoder");
        QTest::addColumn<QByteArray>("codec");
        // The empty name is turned into a null pointer by the test, which leaves the choice of
        // encoder to the writer.
        QTest::newRow("best available") << QByteArray() << QByteArray("h264");
        // The first column names the encoder and the second the decoder that reads the file back,
        // hence libx264 against h264.
        QTest::newRow("h264") << QByteArray("libx264") << QByteArray("h264");
        QTest::newRow("mpeg-4 part 2") << QByteArray("mpeg4") << QByteArray("mpeg4");
    }
    void mp4ReadsBackFrameForFrame()
    {
        QFETCH(QByteArray, encoder);
        QFETCH(QByteArray, codec);
        KsnSim_SetVideoEncoder(encoder.isEmpty() ? nullptr : encoder.constData());
        constexpr int width = 96;
        constexpr int height = 72;
        const QByteArray file = path("bands-" + encoder + ".mp4");
        void* writer = Ksn_OpenVideo(width, height, 25, 10000000, 100, file.constData(), 0);
        QVERIFY(writer);
        const std::vector<uint8_t> frame = bandFrame(width, height);
        for (int i = 0; i < 30; ++i)
            QCOMPARE(Ksn_WriteVideo(writer, frame.data(), i * 40), SDK_S_OK);
        // Closing comes before reading, because the file is complete only once the writer has
        // finished it.
        QCOMPARE(Ksn_CloseVideo(writer), SDK_S_OK);

        const VideoContents video = readVideo(QString::fromUtf8(file));
        QVERIFY(video.opened);
        QCOMPARE(video.codec, codec);
        QCOMPARE(video.frames, 30);
        QCOMPARE(video.width, width);
        QCOMPARE(video.height, height);
        // Sample the middle of each region, away from the edges the 4:2:0 colour blurs.
        const struct {
            // One point in the white block, one in the top band beside it, one in the middle band
            // and two in the bottom band. The nearest borders are at column 24 and rows 24 and 48.
            int x, y;
        } points[] = {{8, 8}, {60, 10}, {48, 36}, {20, 62}, {80, 62}};
        for (const auto& p : points) {
            const Rgb want = expectedAt(p.x, p.y, width, height);
            const uint8_t* got = video.firstRgb.data() + (p.y * width + p.x) * 3;
            const QByteArray where = QByteArray::number(p.x) + "," + QByteArray::number(p.y);
            // The encoders are lossy, so each channel may be off by up to 12.
            QVERIFY2(std::abs(got[0] - want.r) <= 12, where);
            QVERIFY2(std::abs(got[1] - want.g) <= 12, where);
            QVERIFY2(std::abs(got[2] - want.b) <= 12, where);
        }
    }

    // Frames as a camera gives them: every 10 ms with a stall that dropped 20 of them,
    // then every 200 ms once the exposure went up.
    void mp4FramesShowAtTheirTimeStamps_data()
    {
        QTest::addColumn<QByteArray>("encoder");
        QTest::newRow("h264") << QByteArray("libx264");
        QTest::newRow("mpeg-4 part 2") << QByteArray("mpeg4");
    }
    void mp4FramesShowAtTheirTimeStamps()
    {
        QFETCH(QByteArray, encoder);
        KsnSim_SetVideoEncoder(encoder.constData());
        std::vector<int64_t> stamps;
        // Gives 5000 to 5190 and 5400 to 5590 in steps of 10, leaving a gap of 210 ms where the 20
        // frames are missing.
        for (int i = 0; i < 60; ++i)
            if (i < 20 || i >= 40)
                stamps.push_back(5000 + 10 * i);
        // Continues from 5590 with 5790 up to 6790, for 46 stamps in all, spread over 1790 ms.
        for (int i = 1; i <= 6; ++i)
            stamps.push_back(stamps.back() + 200);
        const QByteArray file = path("times-" + encoder + ".mp4");
        // The rate measured before the recording: far from what the frames do.
        QElapsedTimer took;
        took.start();
        void* writer = Ksn_OpenVideo(64, 48, 100, 10000000, 100, file.constData(), 0);
        QVERIFY(writer);
        const std::vector<uint8_t> frame = noiseFrame(64, 48, 7);
        // The frames are handed over as fast as the writer takes them, so their places must come
        // from the stamps and not from the moment of each call.
        for (int64_t stamp : stamps)
            QCOMPARE(Ksn_WriteVideo(writer, frame.data(), stamp), SDK_S_OK);
        QCOMPARE(Ksn_CloseVideo(writer), SDK_S_OK);
        const qint64 tookMs = took.elapsed();

        const VideoTimes times = readTimes(QString::fromUtf8(file));
        QCOMPARE(times.framesMs.size(), stamps.size());
        QCOMPARE(times.framesMs[0], int64_t(0)); // the first frame shows from the start
        // The file starts at 0 although the first frame arrives a little after the opening, and
        // that delay is added to the first gap of 10 ms. The distances are therefore compared from
        // the second frame on.
        QVERIFY(times.framesMs[1] >= 10);
        for (size_t i = 2; i < stamps.size(); ++i)
            QCOMPARE(times.framesMs[i] - times.framesMs[1], stamps[i] - stamps[1]);
        // Closed before the last frame's place: it lasts as long as the one before it. A
        // machine slow enough to close after that place ends the file at the close, which
        // may come before or after the end of that length.
        const double lastAt = double(times.framesMs.back());
        const double lastEnds = lastAt + 200;
        // If the first frame came 3 ms after opening, the last is at 3 + 1790 = 1793 and ends at
        // 1993. Closed within 150 ms, the length must lie between 1992 and 1994.
        const double earliest = double(tookMs) < lastAt ? lastEnds - 1.0 : lastAt;
        QVERIFY2(times.durationMs >= earliest && times.durationMs <= std::max(lastEnds, double(tookMs)) + 1.0,
                 qPrintable(QStringLiteral("%1 ms for a last frame at %2 ms, closed within %3 ms")
                                .arg(times.durationMs)
                                .arg(lastAt)
                                .arg(tookMs)));
        // A key frame, and so a whole fragment, at least every second.
        int64_t lastKey = 0;
        for (size_t i = 0; i < stamps.size(); ++i) {
            if (!times.keys[i])
                continue;
            // A key frame can fall only where there is a frame, and frames are up to 200 ms apart
            // at the end, so a gap may exceed the second by that much.
            QVERIFY2(times.framesMs[i] - lastKey <= 1000 + 200,
                     QByteArray::number(qint64(times.framesMs[i])));
            lastKey = times.framesMs[i];
        }
        // The loop measures gaps between key frames, so the stretch after the last one needs its
        // own check.
        QVERIFY(times.framesMs.back() - lastKey < 1000);
    }

    // The three frames alone would end at about 120 ms, so a length of 400 ms or more shows that
    // the wait before closing was counted.
    void mp4LastsUntilItIsClosed()
    {
        const QByteArray file = path("until-closed.mp4");
        QElapsedTimer took;
        took.start();
        void* writer = Ksn_OpenVideo(64, 48, 25, 10000000, 100, file.constData(), 0);
        QVERIFY(writer);
        const std::vector<uint8_t> frame = bandFrame(64, 48);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(Ksn_WriteVideo(writer, frame.data(), 40 * i), SDK_S_OK);
        std::this_thread::sleep_for(std::chrono::milliseconds(400)); // the camera sends nothing
        QCOMPARE(Ksn_CloseVideo(writer), SDK_S_OK);
        const qint64 tookMs = took.elapsed();
        const VideoTimes times = readTimes(QString::fromUtf8(file));
        QCOMPARE(times.framesMs.size(), size_t(3));
        // The timer starts before the opening and is read after the close, so it bounds the length
        // from above; the extra 1 ms allows for rounding.
        QVERIFY2(times.durationMs >= 400 && times.durationMs <= tookMs + 1,
                 QByteArray::number(times.durationMs));
    }

    // The recording's time line: (time stamp, moment given) pairs, the places they get,
    // and the end when closed at a moment; milliseconds from the opening.
    void recordingClockPlacesFrames_data()
    {
        QTest::addColumn<int>("nominal");
        QTest::addColumn<QVector<int>>("given");
        QTest::addColumn<QVector<int>>("places");
        QTest::addColumn<int>("closedAt");
        QTest::addColumn<int>("end");
        // The first frame gets its arrival, 5; the stamps then add 40 each, for 45 and 85. Closing
        // at 20 comes before 85, so the end is 85 plus the last gap: 125.
        QTest::newRow("first when given, the rest by time stamp")
            << 40 << QVector<int>{1000, 5, 1040, 6, 1080, 7} << QVector<int>{5, 45, 85} << 20 << 125;
        // Closing at 500 comes after the last place, 23, so the moment of closing is the end.
        QTest::newRow("closed after the last frame")
            << 40 << QVector<int>{0, 3, 10, 14, 20, 25} << QVector<int>{3, 13, 23} << 500 << 500;
        // The stamps 400, 600 and 800 lie 300, 500 and 700 after the first. The last gap of 200
        // isn't added, since closing at 760 is already later than 700.
        QTest::newRow("dropped frames and a longer exposure")
            << 10 << QVector<int>{100, 0, 110, 10, 120, 20, 400, 300, 600, 500, 800, 700}
            << QVector<int>{0, 10, 20, 300, 500, 700} << 760 << 760;
        // The second frame would land on 0 again and is moved to 1. The third is measured from the
        // first stamp and gets 10, so the last gap is 9 and the end 10 + 9 = 19.
        QTest::newRow("a repeated time stamp moves on")
            << 40 << QVector<int>{50, 0, 50, 1, 60, 2} << QVector<int>{0, 1, 10} << 3 << 19;
        // Stamp 20 after 1010 can't be measured from the old start, so that frame takes its
        // arrival, 30, and the next one follows 10 later at 40.
        QTest::newRow("a time stamp going back starts over")
            << 40 << QVector<int>{1000, 0, 1010, 10, 20, 30, 30, 40} << QVector<int>{0, 10, 30, 40} << 41
            << 41;
        // The stamp falling to 10 asks for a restart at arrival 6, but 1000 is already taken, so
        // the frame gets 1001. The next is 10 later, and the end is 1011 + 10 = 1021.
        QTest::newRow("starting over never goes back") << 40 << QVector<int>{1000, 0, 2000, 5, 10, 6, 20, 7}
                                                       << QVector<int>{0, 1000, 1001, 1011} << 8 << 1021;
        // There is no gap to repeat, so the nominal 40 serves as the frame's length. Closing at
        // the very moment of the last place counts as not being after it.
        QTest::newRow("one frame") << 40 << QVector<int>{0, 0} << QVector<int>{0} << 0 << 40;
        QTest::newRow("no frame") << 40 << QVector<int>{} << QVector<int>{} << 30 << 30;
    }
    void recordingClockPlacesFrames()
    {
        QFETCH(int, nominal);
        QFETCH(QVector<int>, given);
        QFETCH(QVector<int>, places);
        QFETCH(int, closedAt);
        QFETCH(int, end);
        kestnam::RecordingClock clock(nominal);
        QVector<int> placed;
        // Takes the values in pairs: the stamp first, then the moment the frame was given.
        for (int i = 0; i + 1 < given.size(); i += 2)
            placed << int(clock.place(given[i], given[i + 1]));
        QCOMPARE(placed, places);
        // Ask for the end after the last place() call, because it depends on the last place and on
        // the gap before it.
        QCOMPARE(int(clock.end(closedAt)), end);
    }

    // The frames handed in keep the full 97x71 layout, including its stride; just the encoded
    // picture shrinks to even sides.
    void mp4WithOddSizeDropsTheOddColumnAndRow()
    {
        const QByteArray file = path("odd.mp4");
        void* writer = Ksn_OpenVideo(97, 71, 25, 10000000, 100, file.constData(), 0);
        QVERIFY(writer);
        const std::vector<uint8_t> frame = bandFrame(97, 71);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(Ksn_WriteVideo(writer, frame.data(), i * 40), SDK_S_OK);
        QCOMPARE(Ksn_CloseVideo(writer), SDK_S_OK);
        const VideoContents video = readVideo(QString::fromUtf8(file));
        QCOMPARE(video.frames, 3);
        QCOMPARE(video.width, 96);
        QCOMPARE(video.height, 70);
    }

    void serHeaderFramesAndTimeStampsAreExact()
    {
        constexpr int width = 5; // rows of 15 bytes, padded to 16 in the frames given
        constexpr int height = 3;
        constexpr int frames = 7;
        const QByteArray file = path("exact.ser");
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        QElapsedTimer took;
        took.start();
        void* writer = Ksn_OpenVideo(width, height, 15, 10000000, 100, file.constData(), 0);
        QVERIFY(writer);
        const int64_t stride = sdkFrameStride(width);
        for (int k = 0; k < frames; ++k) {
            std::vector<uint8_t> frame(size_t(stride * height), 0xEE);
            for (int y = 0; y < height; ++y) // y counted from the top
                for (int x = 0; x < width; ++x) {
                    uint8_t* p = frame.data() + (height - 1 - y) * stride + 3 * x;
                    // Blue carries the frame number, green the column and red the row, so a
                    // misplaced pixel names its origin. The largest values, 61, 80 and 100, fit in
                    // a byte.
                    p[0] = uint8_t(10 * k + 1);
                    p[1] = uint8_t(20 * x);
                    p[2] = uint8_t(50 * y);
                }
            QCOMPARE(Ksn_WriteVideo(writer, frame.data(), 1000 + 40 * k), SDK_S_OK);
        }
        QCOMPARE(Ksn_CloseVideo(writer), SDK_S_OK);
        const qint64 tookMs = took.elapsed();

        QFile in(QString::fromUtf8(file));
        QVERIFY(in.open(QIODevice::ReadOnly));
        const QByteArray data = in.readAll();
        const int frameBytes = width * height * 3;
        // The parts are a 178-byte header, the frames without row padding and 8 bytes of time per
        // frame: 178 + 7 * 45 + 7 * 8 = 549.
        QCOMPARE(data.size(), 178 + frames * frameBytes + frames * 8);
        QCOMPARE(data.left(14), QByteArray("LUCAM-RECORDER"));
        QCOMPARE(readU32(data, 14), 0u);   // LuID
        QCOMPARE(readU32(data, 18), 101u); // BGR
        QCOMPARE(readU32(data, 22), 0u);   // byte order
        QCOMPARE(readU32(data, 26), uint32_t(width));
        QCOMPARE(readU32(data, 30), uint32_t(height));
        QCOMPARE(readU32(data, 34), 8u);
        QCOMPARE(readU32(data, 38), uint32_t(frames));
        for (int k = 0; k < frames; ++k)
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    // Rows run from the top here, the reverse of the frames given. Frame 1, row 2,
                    // column 3 starts at 178 + 45 + 13 * 3 = 262.
                    const int at = 178 + k * frameBytes + (y * width + x) * 3;
                    QCOMPARE(uint8_t(data[at]), uint8_t(10 * k + 1));
                    QCOMPARE(uint8_t(data[at + 1]), uint8_t(20 * x));
                    QCOMPARE(uint8_t(data[at + 2]), uint8_t(50 * y));
                }
        constexpr int64_t unixEpochTicks = 621355968000000000LL;
        const int64_t utcStart = readI64(data, 170);
        // The file counts 10000 ticks to the millisecond. A second of leeway on both sides allows
        // for small differences between clocks.
        QVERIFY(utcStart >= unixEpochTicks + (before - 1000) * 10000);
        QVERIFY(utcStart <= unixEpochTicks + (QDateTime::currentMSecsSinceEpoch() + 1000) * 10000);
        // The first frame when it was given, the others at their time stamps' distance.
        const int trailer = 178 + frames * frameBytes;
        QVERIFY(readI64(data, trailer) >= utcStart);
        QVERIFY(readI64(data, trailer) <= utcStart + tookMs * 10000);
        // Stamps 40 ms apart must give exactly 40 * 10000 = 400000 ticks, whatever the timing of
        // the calls was.
        for (int k = 1; k < frames; ++k)
            QCOMPARE(readI64(data, trailer + 8 * k) - readI64(data, trailer + 8 * (k - 1)), int64_t(400000));

        // An independent reader checks the layout as well. Had the rows been stored bottom-up, red
        // at the top left would be 100 instead of 0.
        const VideoContents video = readVideo(QString::fromUtf8(file));
        QCOMPARE(video.frames, frames);
        QCOMPARE(video.width, width);
        QCOMPARE(video.firstRgb[0], uint8_t(0)); // red of the top-left pixel
        QCOMPARE(video.firstRgb[2], uint8_t(1)); // blue
    }

    // A recording whose process is killed while it writes reads back every whole frame it
    // holds: the header's count is never behind the frames by more than the one being
    // counted, and a player reads exactly the counted ones.
    void serKilledWhileRecordingKeepsItsFrames_data()
    {
        QTest::addColumn<int>("reported");
        QTest::newRow("after 10 frames") << 10;
        QTest::newRow("after 40 frames") << 40;
    }
    void serKilledWhileRecordingKeepsItsFrames()
    {
        QFETCH(int, reported);
        constexpr int width = 32;
        constexpr int height = 24;
        constexpr int frameBytes = width * height * 3;
        const QByteArray file = path("killed.ser");
        int pipeEnds[2];
        QCOMPARE(::pipe(pipeEnds), 0);
        // The writer is opened in the child, after the fork, because a fork copies just the
        // calling thread and a writer opened earlier would have lost its own.
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // Records without end, telling the parent after every frame.
            ::close(pipeEnds[0]);
            void* writer = Ksn_OpenVideo(width, height, 30, 10000000, 100, file.constData(), 0);
            for (int i = 0; writer; ++i) {
                // Every byte of frame i holds i, wrapping after 255, so the parent can tell from
                // the contents alone which frame it is reading.
                std::vector<uint8_t> frame(size_t(sdkFrameStride(width)) * height, uint8_t(i));
                if (Ksn_WriteVideo(writer, frame.data(), i * 33) != SDK_S_OK)
                    break;
                const char done = 1;
                if (::write(pipeEnds[1], &done, 1) != 1)
                    break;
            }
            ::_exit(1);
        }
        ::close(pipeEnds[1]);
        int seen = 0;
        char done;
        // The parent has closed its own write end, so if the child dies early this read returns 0
        // and the loop ends instead of waiting for ever.
        while (seen < reported && ::read(pipeEnds[0], &done, 1) == 1)
            ++seen;
        ::kill(child, SIGKILL);
        ::close(pipeEnds[0]);
        int status = 0;
        // Waiting for the child makes sure that it has stopped writing before the file is
        // examined.
        QCOMPARE(::waitpid(child, &status, 0), child);
        // SIGKILL can't be caught, so this proves that the writer had no chance to close the file.
        // A child that gave up by itself would have exited with 1.
        QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        QCOMPARE(seen, reported);

        QFile in(QString::fromUtf8(file));
        QVERIFY(in.open(QIODevice::ReadOnly));
        const QByteArray data = in.readAll();
        // The writer's thread may still have held a few of the frames given (its queue of
        // six and the one in hand) when the kill came.
        const int counted = int(readU32(data, 38));
        // With 10 frames reported at least 3 must be counted, and with 40 at least 33.
        QVERIFY2(counted >= reported - 7, QByteArray::number(counted));
        // A frame here takes 2304 bytes. With 5 counted, the file must hold between 11698 and
        // 14002 bytes.
        QVERIFY(data.size() >= 178 + counted * frameBytes);
        QVERIFY(data.size() <= 178 + (counted + 1) * frameBytes); // at most the frame being counted
        for (int k = 0; k < counted; ++k) {
            const QByteArray expected(frameBytes, char(uint8_t(k)));
            QVERIFY2(data.mid(178 + k * frameBytes, frameBytes) == expected, QByteArray::number(k));
        }
        QCOMPARE(readVideo(QString::fromUtf8(file)).frames, counted);
    }

    void unusableRequestsGiveNoWriter_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("rate");
        for (const char* suffix : {".mp4", ".ser"}) {
            const QByteArray s(suffix);
            QTest::addRow("missing folder %s", suffix)
                << QByteArray("/nonexistent-folder/video" + s) << 64 << 48 << 30;
            QTest::addRow("zero width %s", suffix) << QByteArray("ok" + s) << 0 << 48 << 30;
            QTest::addRow("zero height %s", suffix) << QByteArray("ok" + s) << 64 << 0 << 30;
            QTest::addRow("zero rate %s", suffix) << QByteArray("ok" + s) << 64 << 48 << 0;
            QTest::addRow("negative rate %s", suffix) << QByteArray("ok" + s) << 64 << 48 << -5;
            // Such a frame would take about 30000000000 bytes, more than 32 bits can count.
            QTest::addRow("huge %s", suffix) << QByteArray("ok" + s) << 100000 << 100000 << 30;
            QTest::addRow("folder %s", suffix) << QByteArray("folder" + s) << 64 << 48 << 30;
        }
        // Dropping the odd column leaves a width of zero, so this size is refused for ".mp4"; the
        // ".ser" format has no such row here.
        QTest::newRow("one column mp4") << QByteArray("thin.mp4") << 1 << 48 << 30;
        QTest::newRow("unknown suffix") << QByteArray("video.avi") << 64 << 48 << 30;
        QTest::newRow("no suffix") << QByteArray("video") << 64 << 48 << 30;
        QTest::newRow("empty path") << QByteArray() << 64 << 48 << 30;
    }
    void unusableRequestsGiveNoWriter()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, rate);
        // Folders bearing the names of video files make the path exist while it can't be opened
        // for writing.
        QDir(m_dir.path()).mkpath(QStringLiteral("folder.mp4"));
        QDir(m_dir.path()).mkpath(QStringLiteral("folder.ser"));
        // Absolute and empty paths go through unchanged; other names are placed in the temporary
        // folder.
        const QByteArray full = file.startsWith('/') || file.isEmpty() ? file : path(file.constData());
        QVERIFY(!Ksn_OpenVideo(width, height, rate, 10000000, 100, full.constData(), 0));
        QVERIFY(!Ksn_OpenVideo(width, height, rate, 10000000, 100, nullptr, 0));
        // A refused request must not leave a file behind. The folder rows are left out because
        // their path exists beforehand.
        if (!file.startsWith("folder"))
            QVERIFY(!QFileInfo::exists(QString::fromUtf8(full)) || full.isEmpty());
    }

    void writerHandlesAreChecked()
    {
        void* writer = Ksn_OpenVideo(16, 16, 10, 10000000, 100, path("handles.ser").constData(), 0);
        QVERIFY(writer);
        const std::vector<uint8_t> frame = bandFrame(16, 16);
        QCOMPARE(Ksn_WriteVideo(nullptr, frame.data(), 0), SDK_E_POINTER);
        QCOMPARE(Ksn_WriteVideo(writer, nullptr, 0), SDK_E_POINTER);
        // A live handle of another kind: the writer functions must refuse it and leave it open,
        // since it is closed properly below.
        void* decoder = MJPGDecoderOpen(SDK_FOURCC_MJPG, 16, 16);
        QVERIFY(decoder);
        QCOMPARE(Ksn_WriteVideo(decoder, frame.data(), 0), SDK_E_INVALIDARG);
        QCOMPARE(Ksn_CloseVideo(decoder), SDK_E_INVALIDARG);
        MJPGDecoderClose(decoder);
        QCOMPARE(Ksn_CloseVideo(writer), SDK_S_OK);
        // The handle is stale from here on, and both writing and closing again must report it.
        QCOMPARE(Ksn_WriteVideo(writer, frame.data(), 0), SDK_E_INVALIDARG);
        QCOMPARE(Ksn_CloseVideo(writer), SDK_E_INVALIDARG);
        QCOMPARE(Ksn_CloseVideo(nullptr), SDK_E_POINTER);
    }

    void fullDiskKeepsWholeSerFrames()
    {
        constexpr int width = 64;
        constexpr int height = 48;
        constexpr int frameBytes = width * height * 3;
        // Room for ten and a half frames: 178 + 92160 + 4608 = 96946 bytes, so the eleventh frame
        // breaks off in the middle.
        KsnSim_SetFileSizeLimit(178 + 10 * frameBytes + frameBytes / 2);
        const QByteArray file = path("full.ser");
        void* writer = Ksn_OpenVideo(width, height, 30, 10000000, 100, file.constData(), 0);
        QVERIFY(writer);
        int status = SDK_S_OK;
        // Frames wait in a queue before they reach the disk, so the failure shows on a later call
        // than the frame that caused it. The bound of 200 ends the loop if it is never reported.
        for (int i = 0; i < 200 && status == SDK_S_OK; ++i)
            status = Ksn_WriteVideo(writer, noiseFrame(width, height, uint32_t(i)).data(), i * 33);
        QCOMPARE(status, kDiskFull); // the failure is reported while recording
        QCOMPARE(Ksn_CloseVideo(writer), kDiskFull);
        QFile in(QString::fromUtf8(file));
        QVERIFY(in.open(QIODevice::ReadOnly));
        const QByteArray data = in.readAll();
        QCOMPARE(readU32(data, 38), 10u);
        // The half-written eleventh frame has been cut off again, and no time stamps follow the
        // ten whole frames.
        QCOMPARE(data.size(), 178 + 10 * frameBytes);
        const VideoContents video = readVideo(QString::fromUtf8(file));
        QCOMPARE(video.frames, 10);
    }

    void fullDiskKeepsWholeMp4Fragments()
    {
        constexpr int width = 64;
        constexpr int height = 48;
        constexpr int rate = 10;
        // Returns the status of the close and passes the last write status through the pointer,
        // which stays untouched if the writer can't be opened.
        auto record = [&](const QByteArray& file, int frames, int* lastStatus) {
            void* writer = Ksn_OpenVideo(width, height, rate, 10000000, 100, file.constData(), 0);
            if (!writer)
                return SDK_E_FAIL;
            int status = SDK_S_OK;
            for (int i = 0; i < frames && status == SDK_S_OK; ++i)
                status = Ksn_WriteVideo(writer, noiseFrame(width, height, uint32_t(i)).data(), i * 100);
            *lastStatus = status;
            return Ksn_CloseVideo(writer);
        };
        int last = 0;
        // The first recording runs without a limit to learn the full size. The seeds repeat, so
        // the second one gets the same frames and must run out of room at three quarters.
        QCOMPARE(record(path("whole.mp4"), 30, &last), SDK_S_OK);
        const qint64 wholeSize = QFileInfo(QString::fromUtf8(path("whole.mp4"))).size();
        QVERIFY(wholeSize > 0);

        KsnSim_SetFileSizeLimit(wholeSize * 3 / 4);
        const QByteArray file = path("full.mp4");
        QCOMPARE(record(file, 30, &last), kDiskFull);
        QVERIFY(QFileInfo(QString::fromUtf8(file)).size() <= wholeSize * 3 / 4);
        const VideoContents video = readVideo(QString::fromUtf8(file));
        QVERIFY(video.opened);
        // Some fragments were finished before the disk filled, but not all of them, so the count
        // lies strictly between 0 and 30.
        QVERIFY2(video.frames > 0 && video.frames < 30, QByteArray::number(video.frames));
        QVERIFY(video.endedCleanly); // whole fragments only
    }

    void headerThatDoesNotFitLeavesNoFile_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("ser") << QByteArray("tiny.ser");
        QTest::newRow("mp4") << QByteArray("tiny.mp4");
    }
    void headerThatDoesNotFitLeavesNoFile()
    {
        QFETCH(QByteArray, name);
        // Less than the 178 bytes of the ".ser" header, so the failure comes during opening and
        // must give a null writer.
        KsnSim_SetFileSizeLimit(100);
        const QByteArray file = path(name.constData());
        QVERIFY(!Ksn_OpenVideo(64, 48, 30, 10000000, 100, file.constData(), 0));
        QVERIFY(!QFileInfo::exists(QString::fromUtf8(file)));
    }
};

// Runs with a plain core application, so the tests need no display.
QTEST_GUILESS_MAIN(TestKestnamVideo)
#include "tst_kestnamvideo.moc"
