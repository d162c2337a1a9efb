// MP4 video files through libavformat and libavcodec: H.264 (libx264) when that
// encoder is present, else MPEG-4 Part 2, in 4:2:0 with BT.709 colour. Frames carry
// their place on the recording's time line in milliseconds (a variable frame rate), the
// first one from the start and the last one until the recording ended; no frame is
// reordered, so each packet lasts until the next. The file is written as fragments of
// about one second, each complete in itself, so a recording cut short (a full disk, a
// crash) stays readable up to its last whole fragment.
#include "videowriter.h"

#include "filesink.h"
#include "sdkapi.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <unistd.h>

#if LIBAVFORMAT_VERSION_MAJOR >= 61
#define KESTNAM_AVIO_CONST const
#else
#define KESTNAM_AVIO_CONST
#endif

namespace kestnam {

namespace {

constexpr int kIoBufferSize = 1 << 16;
// A key frame, and so a fragment, at least this often, whatever the frame rate.
constexpr int64_t kKeyIntervalMs = 1000;
constexpr AVRational kMillisecond{1, 1000};

// The fastest H.264 preset needed to keep up in real time on two cores: slower presets
// compress better but a 1920x1080 stream at 60 frames per second needs the fastest.
const char* presetFor(int width, int height, int frameRate)
{
    const double pixelsPerSecond = double(width) * height * frameRate;
    if (pixelsPerSecond <= 1280.0 * 720 * 30)
        return "veryfast";
    if (pixelsPerSecond <= 1920.0 * 1080 * 30)
        return "superfast";
    return "ultrafast";
}

class Mp4Backend : public VideoBackend
{
public:
    Mp4Backend(const VideoFormat& format)
        : m_width(format.width), m_height(format.height), m_encodedWidth(format.width & ~1),
          m_encodedHeight(format.height & ~1)
    {}

    ~Mp4Backend() override { release(); }

    int32_t start(const VideoFormat& format)
    {
        // 4:2:0 needs even sizes: an odd last column or bottom row is left out.
        if (m_encodedWidth < 2 || m_encodedHeight < 2)
            return SDK_E_INVALIDARG;
        const AVCodec* codec = chooseEncoder(format.encoder);
        if (!codec)
            return SDK_E_NOTIMPL;
        if (avformat_alloc_output_context2(&m_format, nullptr, "mp4", nullptr) < 0 || !m_format)
            return SDK_E_FAIL;
        if (!m_sink.open(format.path, format.sizeLimit))
            return SDK_E_ACCESSDENIED;
        m_path = format.path;

        auto* ioBuffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
        if (!ioBuffer)
            return SDK_E_FAIL;
        m_io = avio_alloc_context(ioBuffer, kIoBufferSize, 1, this, nullptr, &Mp4Backend::writePacket,
                                  &Mp4Backend::seekTo);
        if (!m_io) {
            av_free(ioBuffer);
            return SDK_E_FAIL;
        }
        m_io->write_data_type = &Mp4Backend::writeMarked;
        m_format->pb = m_io;
        m_format->flags |= AVFMT_FLAG_CUSTOM_IO;

        m_stream = avformat_new_stream(m_format, nullptr);
        m_encoder = avcodec_alloc_context3(codec);
        if (!m_stream || !m_encoder)
            return SDK_E_FAIL;
        // The rate measured before the recording only guides the encoder; the frames'
        // own times decide when each one shows.
        const int rate = format.frameRate;
        m_encoder->width = m_encodedWidth;
        m_encoder->height = m_encodedHeight;
        m_encoder->time_base = kMillisecond;
        m_encoder->framerate = AVRational{rate, 1};
        m_encoder->pix_fmt = AV_PIX_FMT_YUV420P;
        m_encoder->gop_size = std::clamp(rate, 1, 600);
        m_encoder->max_b_frames = 0;
        m_encoder->thread_count = 0;
        m_encoder->color_range = AVCOL_RANGE_MPEG;
        m_encoder->color_primaries = AVCOL_PRI_BT709;
        m_encoder->color_trc = AVCOL_TRC_BT709;
        m_encoder->colorspace = AVCOL_SPC_BT709;
        if (m_format->oformat->flags & AVFMT_GLOBALHEADER)
            m_encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        const int quality = std::clamp(format.quality, 1, 100);
        if (codec->id == AV_CODEC_ID_H264) {
            av_opt_set(m_encoder->priv_data, "preset", presetFor(m_encodedWidth, m_encodedHeight, rate), 0);
            av_opt_set_double(m_encoder->priv_data, "crf", 18.0 + (100 - quality) * 33.0 / 99.0, 0);
        } else {
            m_encoder->flags |= AV_CODEC_FLAG_QSCALE;
            m_encoder->global_quality = FF_QP2LAMBDA * (2 + (100 - quality) * 29 / 99);
        }
        if (avcodec_open2(m_encoder, codec, nullptr) < 0)
            return SDK_E_FAIL;
        if (avcodec_parameters_from_context(m_stream->codecpar, m_encoder) < 0)
            return SDK_E_FAIL;
        m_stream->time_base = m_encoder->time_base;
        m_stream->avg_frame_rate = AVRational{rate, 1};

        AVDictionary* options = nullptr;
        av_dict_set(&options, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
        const int header = avformat_write_header(m_format, &options);
        av_dict_free(&options);
        avio_flush(m_io);
        if (header < 0 || m_sink.failed())
            return m_sink.failed() ? m_sink.status() : SDK_E_FAIL;

        m_scaler =
            sws_getContext(m_encodedWidth, m_encodedHeight, AV_PIX_FMT_BGR24, m_encodedWidth, m_encodedHeight,
                           AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
        m_picture = av_frame_alloc();
        m_packet = av_packet_alloc();
        m_held = av_packet_alloc();
        if (!m_scaler || !m_picture || !m_packet || !m_held)
            return SDK_E_FAIL;
        const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
        sws_setColorspaceDetails(m_scaler, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
        m_picture->format = AV_PIX_FMT_YUV420P;
        m_picture->width = m_encodedWidth;
        m_picture->height = m_encodedHeight;
        m_picture->color_range = AVCOL_RANGE_MPEG;
        m_picture->color_primaries = AVCOL_PRI_BT709;
        m_picture->color_trc = AVCOL_TRC_BT709;
        m_picture->colorspace = AVCOL_SPC_BT709;
        if (av_frame_get_buffer(m_picture, 0) < 0)
            return SDK_E_FAIL;
        return SDK_S_OK;
    }

    // Removes what start() left of a file it could not complete.
    void discard()
    {
        release();
        if (!m_path.empty())
            ::unlink(m_path.c_str());
    }

    size_t packedFrameBytes() const override { return size_t(sdkFrameStride(m_width)) * size_t(m_height); }

    void pack(const uint8_t* frame, uint8_t* packed) const override
    {
        std::memcpy(packed, frame, packedFrameBytes());
    }

    int32_t writeFrame(const uint8_t* packed, int64_t atMs) override
    {
        if (av_frame_make_writable(m_picture) < 0)
            return SDK_E_FAIL;
        // The converter reads the bottom-up frame top row first through a negative pitch.
        const int stride = int(sdkFrameStride(m_width));
        const uint8_t* top[1] = {packed + size_t(m_height - 1) * size_t(stride)};
        const int pitch[1] = {-stride};
        sws_scale(m_scaler, top, pitch, 0, m_encodedHeight, m_picture->data, m_picture->linesize);
        const int64_t pts = m_frames == 0 ? 0 : std::max(atMs, m_lastPts + 1);
        const bool key = m_frames == 0 || pts - m_lastKeyPts >= kKeyIntervalMs;
        m_picture->pts = pts;
        m_picture->pict_type = key ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
        if (key)
            m_lastKeyPts = pts;
        m_lastPts = pts;
        ++m_frames;
        return encode(m_picture);
    }

    int32_t finish(int64_t endMs) override
    {
        int32_t status = m_status;
        if (status == 0)
            status = encode(nullptr);
        if (status == 0 && m_held->data) {
            // The last frame lasts until the recording ended.
            const int64_t end =
                av_rescale_q(std::max(endMs, m_lastPts + 1), kMillisecond, m_stream->time_base);
            m_held->duration = std::max<int64_t>(1, end - m_held->pts);
            status = writeHeld();
        }
        if (status == 0 && av_write_trailer(m_format) < 0)
            status = m_sink.failed() ? m_sink.status() : SDK_E_FAIL;
        if (m_io)
            avio_flush(m_io);
        if (status == 0 && m_sink.failed())
            status = m_sink.status();
        if (status != 0 && m_fragmentStart > 0)
            m_sink.truncate(m_fragmentStart); // keep the whole fragments only
        release();
        return status;
    }

private:
    static const AVCodec* chooseEncoder(const std::string& name)
    {
        if (!name.empty())
            return avcodec_find_encoder_by_name(name.c_str());
        if (const AVCodec* h264 = avcodec_find_encoder_by_name("libx264"))
            return h264;
        return avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    }

    int32_t encode(AVFrame* picture)
    {
        if (avcodec_send_frame(m_encoder, picture) < 0)
            return fail(SDK_E_FAIL);
        for (;;) {
            const int received = avcodec_receive_packet(m_encoder, m_packet);
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
                break;
            if (received < 0)
                return fail(SDK_E_FAIL);
            av_packet_rescale_ts(m_packet, m_encoder->time_base, m_stream->time_base);
            m_packet->stream_index = m_stream->index;
            // A packet waits for the next one, which says how long it lasts.
            if (m_held->data) {
                m_held->duration = std::max<int64_t>(1, m_packet->pts - m_held->pts);
                if (const int32_t status = writeHeld()) {
                    av_packet_unref(m_packet);
                    return status;
                }
            }
            av_packet_move_ref(m_held, m_packet);
        }
        return m_sink.failed() ? fail(m_sink.status()) : SDK_S_OK;
    }

    int32_t writeHeld()
    {
        const int written = av_interleaved_write_frame(m_format, m_held);
        av_packet_unref(m_held);
        if (written < 0 || m_sink.failed())
            return fail(m_sink.failed() ? m_sink.status() : SDK_E_FAIL);
        return SDK_S_OK;
    }

    int32_t fail(int32_t status)
    {
        if (m_status == 0)
            m_status = status;
        return m_status;
    }

    void release()
    {
        sws_freeContext(m_scaler);
        m_scaler = nullptr;
        av_frame_free(&m_picture);
        av_packet_free(&m_packet);
        av_packet_free(&m_held);
        avcodec_free_context(&m_encoder);
        if (m_format) {
            m_format->pb = nullptr;
            avformat_free_context(m_format);
            m_format = nullptr;
        }
        if (m_io) {
            av_freep(&m_io->buffer);
            avio_context_free(&m_io);
        }
        m_sink.close();
    }

    static int writePacket(void* opaque, KESTNAM_AVIO_CONST uint8_t* data, int size)
    {
        auto* self = static_cast<Mp4Backend*>(opaque);
        return self->m_sink.write(data, size_t(size)) ? size : AVERROR(ENOSPC);
    }

    // The muxer marks where each fragment begins; the offset before it is the end of
    // the last whole fragment.
    static int writeMarked(void* opaque, KESTNAM_AVIO_CONST uint8_t* data, int size,
                           enum AVIODataMarkerType type, int64_t)
    {
        auto* self = static_cast<Mp4Backend*>(opaque);
        if ((type == AVIO_DATA_MARKER_SYNC_POINT || type == AVIO_DATA_MARKER_BOUNDARY_POINT) &&
            !self->m_sink.failed())
            self->m_fragmentStart = self->m_sink.position();
        return writePacket(opaque, data, size);
    }

    static int64_t seekTo(void* opaque, int64_t offset, int whence)
    {
        auto* self = static_cast<Mp4Backend*>(opaque);
        if (whence & AVSEEK_SIZE)
            return self->m_sink.size();
        whence &= ~AVSEEK_FORCE;
        int64_t target = offset;
        if (whence == SEEK_CUR)
            target = self->m_sink.position() + offset;
        else if (whence == SEEK_END)
            target = self->m_sink.size() + offset;
        else if (whence != SEEK_SET)
            return AVERROR(EINVAL);
        return self->m_sink.seek(target) ? target : AVERROR(EIO);
    }

    const int m_width;
    const int m_height;
    const int m_encodedWidth;
    const int m_encodedHeight;
    std::string m_path;
    FileSink m_sink;
    AVFormatContext* m_format = nullptr;
    AVIOContext* m_io = nullptr;
    AVStream* m_stream = nullptr;
    AVCodecContext* m_encoder = nullptr;
    SwsContext* m_scaler = nullptr;
    AVFrame* m_picture = nullptr;
    AVPacket* m_packet = nullptr;
    AVPacket* m_held = nullptr; // the newest packet, until the next one is known
    int64_t m_frames = 0;
    int64_t m_lastPts = 0;
    int64_t m_lastKeyPts = 0;
    int64_t m_fragmentStart = 0;
    int32_t m_status = 0;
};

} // namespace

std::unique_ptr<VideoBackend> openMp4Backend(const VideoFormat& format, int32_t* status)
{
    // The encoders report every file on the console otherwise; errors still show.
    static const bool quiet = [] {
        if (av_log_get_level() > AV_LOG_ERROR)
            av_log_set_level(AV_LOG_ERROR);
        return true;
    }();
    (void)quiet;
    auto backend = std::make_unique<Mp4Backend>(format);
    *status = backend->start(format);
    if (*status != SDK_S_OK) {
        backend->discard();
        return nullptr;
    }
    return backend;
}

} // namespace kestnam
