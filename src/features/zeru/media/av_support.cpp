#include "features/zeru/media/av_support.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
}

#include <QFile>
#include <QSize>

#include <cmath>
#include <cstring>

namespace Av {

namespace {

// The containers of video and audio. Playlists (hls, concat), image
// sequences and raw streams are not among them: they read other files.
constexpr const char* formats = "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,avi,mpegts,mpeg,flv,asf,ogg,wav,aiff,mp3,aac,"
                                "flac,caf,dv,mxf,amr,ac3,eac3,au,w64,wv";

std::string localUrl(const QString& path) { return "file:" + QFile::encodeName(path).toStdString(); }

bool attachedPicture(const AVStream* s) { return (s->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0; }

} // namespace

Input::~Input()
{
    if (format)
        avformat_close_input(&format);
}

std::unique_ptr<Input> Input::open(const QString& path, ZeruEngine::Failure* failure)
{
    if (failure)
        *failure = ZeruEngine::Failure::unreadable();
    if (path.isEmpty())
        return nullptr;
    // FFmpeg's own messages only when asked for (they name outside files).
    av_log_set_level(qEnvironmentVariableIsSet("QUELLIX_AV_LOG") ? AV_LOG_WARNING : AV_LOG_QUIET);
    auto input = std::make_unique<Input>();
    AVFormatContext* ctx = avformat_alloc_context();
    if (!ctx)
        return nullptr;
    ctx->format_whitelist = av_strdup(formats);
    ctx->protocol_whitelist = av_strdup("file");
    if (avformat_open_input(&ctx, localUrl(path).c_str(), nullptr, nullptr) < 0)
        return nullptr;
    input->format = ctx;
    if (avformat_find_stream_info(ctx, nullptr) < 0)
        return nullptr;
    const int v = av_find_best_stream(ctx, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (v >= 0 && !attachedPicture(ctx->streams[v]) && ctx->streams[v]->codecpar->width > 0)
        input->video = v;
    const int a = av_find_best_stream(ctx, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (a >= 0 && ctx->streams[a]->codecpar->sample_rate > 0)
        input->audio = a;
    if (input->video < 0 && input->audio < 0)
        return nullptr;
    if (const AVStream* s = input->videoStream()) {
        if (qint64(s->codecpar->width) * s->codecpar->height > maxPixels) {
            if (failure)
                *failure = ZeruEngine::Failure::exportFailed(QStringLiteral("Das Video ist zu gross"));
            return nullptr;
        }
    }
    return input;
}

double Input::duration() const
{
    if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
        return double(format->duration) / AV_TIME_BASE;
    double longest = 0;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* s = format->streams[i];
        if (s->duration != AV_NOPTS_VALUE)
            longest = std::max(longest, s->duration * av_q2d(s->time_base));
    }
    return longest;
}

double Input::videoDuration() const
{
    const AVStream* s = videoStream();
    if (s && s->duration != AV_NOPTS_VALUE && s->duration > 0)
        return s->duration * av_q2d(s->time_base);
    return duration();
}

int Input::rotation() const
{
    const AVStream* s = videoStream();
    if (!s)
        return 0;
    const uint8_t* matrix = av_stream_get_side_data(s, AV_PKT_DATA_DISPLAYMATRIX, nullptr);
    if (!matrix)
        return 0;
    double theta = -std::round(av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix)));
    theta -= 360 * std::floor(theta / 360 + 0.9 / 360);
    const int quarter = static_cast<int>(std::lround(theta / 90.0)) % 4;
    return quarter * 90;
}

QSize Input::displaySize() const
{
    const AVStream* s = videoStream();
    if (!s)
        return {};
    double w = s->codecpar->width;
    const double h = s->codecpar->height;
    const AVRational sar = s->codecpar->sample_aspect_ratio;
    if (sar.num > 0 && sar.den > 0)
        w = std::round(w * av_q2d(sar));
    const int r = rotation();
    return r == 90 || r == 270 ? QSize(int(h), int(w)) : QSize(int(w), int(h));
}

AVRational Input::frameRate() const
{
    const AVStream* s = videoStream();
    if (s) {
        for (AVRational r : {s->avg_frame_rate, s->r_frame_rate}) {
            if (r.num > 0 && r.den > 0 && av_q2d(r) >= 1 && av_q2d(r) <= 240)
                return r;
        }
    }
    return AVRational{30, 1};
}

double Input::startTime(int stream) const
{
    if (stream < 0)
        return 0;
    const AVStream* s = format->streams[stream];
    return s->start_time != AV_NOPTS_VALUE ? s->start_time * av_q2d(s->time_base) : 0;
}

void Input::seek(double seconds)
{
    if (seconds <= 0)
        return;
    const int64_t target = static_cast<int64_t>(seconds * AV_TIME_BASE);
    if (av_seek_frame(format, -1, target, AVSEEK_FLAG_BACKWARD) < 0)
        av_seek_frame(format, -1, 0, AVSEEK_FLAG_BACKWARD);
}

Codec openDecoder(const AVStream* stream)
{
    if (!stream)
        return nullptr;
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return nullptr;
    Codec ctx(avcodec_alloc_context3(codec));
    if (!ctx || avcodec_parameters_to_context(ctx.get(), stream->codecpar) < 0)
        return nullptr;
    ctx->pkt_timebase = stream->time_base;
    ctx->max_pixels = maxPixels;
    av_opt_set(ctx.get(), "threads", "auto", 0);
    if (avcodec_open2(ctx.get(), codec, nullptr) < 0)
        return nullptr;
    return ctx;
}

bool decodeAll(Input& input, const std::function<bool(int, AVFrame*)>& each, AVCodecContext* videoDecoder,
               AVCodecContext* audioDecoder, const std::atomic<bool>* cancel)
{
    Packet pkt = packet();
    Frame frm = frame();
    auto receive = [&](AVCodecContext* dec, int stream) {
        for (;;) {
            const int rc = avcodec_receive_frame(dec, frm.get());
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
                return true;
            if (rc < 0)
                return false;
            const bool go = each(stream, frm.get());
            av_frame_unref(frm.get());
            if (!go)
                return false;
        }
    };
    for (;;) {
        if (cancel && cancel->load())
            return false;
        const int rc = av_read_frame(input.format, pkt.get());
        if (rc == AVERROR_EOF)
            break;
        if (rc < 0)
            return false;
        AVCodecContext* dec = pkt->stream_index == input.video ? videoDecoder
                              : pkt->stream_index == input.audio ? audioDecoder
                                                                  : nullptr;
        if (dec) {
            // A damaged packet is skipped as players do; the rest decodes.
            if (avcodec_send_packet(dec, pkt.get()) >= 0 && !receive(dec, pkt->stream_index)) {
                av_packet_unref(pkt.get());
                return false;
            }
        }
        av_packet_unref(pkt.get());
    }
    for (auto [dec, stream] : {std::pair{videoDecoder, input.video}, std::pair{audioDecoder, input.audio}}) {
        if (dec) {
            avcodec_send_packet(dec, nullptr);
            if (!receive(dec, stream))
                return false;
        }
    }
    return true;
}

Graph::~Graph()
{
    if (m_graph)
        avfilter_graph_free(&m_graph);
}

bool Graph::build(const std::string& sourceArgs, const char* source, const char* sink, const std::string& chain)
{
    m_graph = avfilter_graph_alloc();
    if (!m_graph)
        return false;
    if (avfilter_graph_create_filter(&m_source, avfilter_get_by_name(source), "in", sourceArgs.c_str(), nullptr, m_graph) < 0
        || avfilter_graph_create_filter(&m_sink, avfilter_get_by_name(sink), "out", nullptr, nullptr, m_graph) < 0)
        return false;
    AVFilterInOut* outputs = avfilter_inout_alloc();
    AVFilterInOut* inputs = avfilter_inout_alloc();
    outputs->name = av_strdup("in");
    outputs->filter_ctx = m_source;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = m_sink;
    const int rc = avfilter_graph_parse_ptr(m_graph, chain.c_str(), &inputs, &outputs, nullptr);
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    return rc >= 0 && avfilter_graph_config(m_graph, nullptr) >= 0;
}

bool Graph::video(AVPixelFormat format, int width, int height, AVRational timeBase, const std::string& chain)
{
    const std::string args = "video_size=" + std::to_string(width) + "x" + std::to_string(height) + ":pix_fmt="
                             + std::to_string(int(format)) + ":time_base=" + std::to_string(timeBase.num) + "/"
                             + std::to_string(timeBase.den) + ":pixel_aspect=1/1";
    return build(args, "buffer", "buffersink", chain);
}

bool Graph::video(const AVCodecContext* decoder, AVRational timeBase, const std::string& chain)
{
    return video(decoder->pix_fmt, decoder->width, decoder->height, timeBase, chain);
}

bool Graph::audio(const AVCodecContext* decoder, AVRational timeBase, const std::string& chain, int frameSize)
{
    char layout[128] = "stereo";
    AVChannelLayout ch = decoder->ch_layout;
    if (ch.nb_channels == 0)
        av_channel_layout_default(&ch, 2);
    if (ch.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&ch, ch.nb_channels);
    av_channel_layout_describe(&ch, layout, sizeof layout);
    const std::string args = "time_base=" + std::to_string(timeBase.num) + "/" + std::to_string(timeBase.den)
                             + ":sample_rate=" + std::to_string(decoder->sample_rate) + ":sample_fmt="
                             + av_get_sample_fmt_name(decoder->sample_fmt) + ":channel_layout=" + layout;
    if (!build(args, "abuffer", "abuffersink", chain))
        return false;
    if (frameSize > 0)
        av_buffersink_set_frame_size(m_sink, static_cast<unsigned>(frameSize));
    return true;
}

int Graph::push(AVFrame* f) { return av_buffersrc_add_frame_flags(m_source, f, AV_BUFFERSRC_FLAG_KEEP_REF); }
int Graph::close() { return av_buffersrc_add_frame_flags(m_source, nullptr, 0); }
int Graph::pull(AVFrame* f) { return av_buffersink_get_frame(m_sink, f); }
AVRational Graph::outTimeBase() const { return av_buffersink_get_time_base(m_sink); }

std::string uprightFilters(int rotation)
{
    switch (rotation) {
    case 90:
        return "transpose=clock";
    case 180:
        return "hflip,vflip";
    case 270:
        return "transpose=cclock";
    default:
        return "null";
    }
}

bool Sampler::due(qint64 n, double before) const
{
    return n < m_count && m_timeOf(n) < before - 1e-6;
}

bool Sampler::feed(AVFrame* f, double time, const Emit& emit)
{
    while (due(m_next, time)) {
        if (!emit(m_previous ? m_previous.get() : f, m_next))
            return false;
        ++m_next;
    }
    m_previous.reset(av_frame_clone(f));
    return true;
}

bool Sampler::finish(const Emit& emit)
{
    while (m_previous && m_next < m_count) {
        if (!emit(m_previous.get(), m_next))
            return false;
        ++m_next;
    }
    return m_next > 0;
}

Writer::~Writer()
{
    if (m_fifo)
        av_audio_fifo_free(m_fifo);
    if (m_format) {
        if (m_format->pb)
            avio_closep(&m_format->pb);
        avformat_free_context(m_format);
    }
}

bool Writer::open(const QString& path, const char* muxer)
{
    // The name is kept: moving the index to the front re-opens the file.
    if (avformat_alloc_output_context2(&m_format, nullptr, muxer, localUrl(path).c_str()) < 0 || !m_format)
        return false;
    return avio_open(&m_format->pb, localUrl(path).c_str(), AVIO_FLAG_WRITE) >= 0;
}

bool Writer::addVideo(int width, int height, AVRational rate)
{
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec)
        return false;
    m_video.reset(avcodec_alloc_context3(codec));
    AVCodecContext* c = m_video.get();
    c->width = width;
    c->height = height;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->time_base = av_inv_q(rate);
    c->framerate = rate;
    c->sample_aspect_ratio = AVRational{1, 1};
    if (m_format->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // Every core encodes, as the decoders decode (the library's default is one thread).
    c->thread_count = 0;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "crf", "18", 0);
    av_dict_set(&options, "preset", "fast", 0);
    const int rc = avcodec_open2(c, codec, &options);
    av_dict_free(&options);
    if (rc < 0)
        return false;
    m_videoStream = avformat_new_stream(m_format, nullptr);
    if (!m_videoStream || avcodec_parameters_from_context(m_videoStream->codecpar, c) < 0)
        return false;
    m_videoStream->time_base = c->time_base;
    m_videoStream->avg_frame_rate = rate;
    return true;
}

bool Writer::addAudio()
{
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec)
        return false;
    m_audio.reset(avcodec_alloc_context3(codec));
    AVCodecContext* c = m_audio.get();
    c->sample_fmt = AV_SAMPLE_FMT_FLTP;
    c->sample_rate = sampleRate;
    av_channel_layout_default(&c->ch_layout, 2);
    c->bit_rate = 192000;
    c->time_base = AVRational{1, sampleRate};
    if (m_format->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(c, codec, nullptr) < 0)
        return false;
    m_audioStream = avformat_new_stream(m_format, nullptr);
    if (!m_audioStream || avcodec_parameters_from_context(m_audioStream->codecpar, c) < 0)
        return false;
    m_audioStream->time_base = c->time_base;
    m_fifo = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, 2, 4096);
    return m_fifo != nullptr;
}

int Writer::addCopy(const AVStream* in)
{
    AVStream* out = avformat_new_stream(m_format, nullptr);
    if (!out || avcodec_parameters_copy(out->codecpar, in->codecpar) < 0)
        return -1;
    out->codecpar->codec_tag = 0;
    // Players of the Apple world find HEVC in MP4 only under this tag.
    if (in->codecpar->codec_id == AV_CODEC_ID_HEVC)
        out->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');
    out->time_base = in->time_base;
    out->avg_frame_rate = in->avg_frame_rate;
    size_t size = 0;
    if (const uint8_t* matrix = av_stream_get_side_data(in, AV_PKT_DATA_DISPLAYMATRIX, &size)) {
        if (uint8_t* copy = av_stream_new_side_data(out, AV_PKT_DATA_DISPLAYMATRIX, size))
            std::memcpy(copy, matrix, size);
    }
    return out->index;
}

bool Writer::start()
{
    AVDictionary* options = nullptr;
    if (std::strcmp(m_format->oformat->name, "mp4") == 0 || std::strcmp(m_format->oformat->name, "mov") == 0
        || std::strcmp(m_format->oformat->name, "ipod") == 0)
        av_dict_set(&options, "movflags", "+faststart", 0);
    const int rc = avformat_write_header(m_format, &options);
    av_dict_free(&options);
    m_started = rc >= 0;
    return m_started;
}

bool Writer::drain(AVCodecContext* codec, AVStream* stream)
{
    Packet pkt = packet();
    for (;;) {
        const int rc = avcodec_receive_packet(codec, pkt.get());
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return true;
        if (rc < 0)
            return false;
        av_packet_rescale_ts(pkt.get(), codec->time_base, stream->time_base);
        pkt->stream_index = stream->index;
        if (av_interleaved_write_frame(m_format, pkt.get()) < 0)
            return false;
    }
}

bool Writer::video(const AVFrame* f, qint64 index)
{
    Frame copy(av_frame_clone(f));
    if (!copy)
        return false;
    copy->pts = index;
    copy->pict_type = AV_PICTURE_TYPE_NONE;
    return avcodec_send_frame(m_video.get(), copy.get()) >= 0 && drain(m_video.get(), m_videoStream);
}

bool Writer::encodeAudio(bool flush)
{
    const int size = m_audio->frame_size > 0 ? m_audio->frame_size : 1024;
    while (av_audio_fifo_size(m_fifo) >= size || (flush && av_audio_fifo_size(m_fifo) > 0)) {
        Frame f = frame();
        f->nb_samples = std::min(size, av_audio_fifo_size(m_fifo));
        f->format = AV_SAMPLE_FMT_FLTP;
        f->sample_rate = sampleRate;
        av_channel_layout_copy(&f->ch_layout, &m_audio->ch_layout);
        if (av_frame_get_buffer(f.get(), 0) < 0)
            return false;
        if (av_audio_fifo_read(m_fifo, reinterpret_cast<void**>(f->data), f->nb_samples) < f->nb_samples)
            return false;
        f->pts = m_audioEncoded;
        m_audioEncoded += f->nb_samples;
        if (avcodec_send_frame(m_audio.get(), f.get()) < 0 || !drain(m_audio.get(), m_audioStream))
            return false;
    }
    return true;
}

bool Writer::audio(const AVFrame* f, qint64 limit)
{
    qint64 n = f->nb_samples;
    if (limit >= 0)
        n = std::min(n, std::max<qint64>(0, limit));
    if (n <= 0)
        return true;
    if (av_audio_fifo_write(m_fifo, reinterpret_cast<void**>(f->extended_data), static_cast<int>(n)) < n)
        return false;
    m_audioPushed += n;
    return encodeAudio(false);
}

bool Writer::silence(qint64 samples)
{
    std::vector<float> zeros(1024, 0.0f);
    void* planes[2] = {zeros.data(), zeros.data()};
    while (samples > 0) {
        const int n = static_cast<int>(std::min<qint64>(samples, 1024));
        if (av_audio_fifo_write(m_fifo, planes, n) < n)
            return false;
        m_audioPushed += n;
        samples -= n;
        if (!encodeAudio(false))
            return false;
    }
    return true;
}

bool Writer::copy(AVPacket* pkt, AVRational inTimeBase, int outStream)
{
    av_packet_rescale_ts(pkt, inTimeBase, m_format->streams[outStream]->time_base);
    pkt->stream_index = outStream;
    pkt->pos = -1;
    return av_interleaved_write_frame(m_format, pkt) >= 0;
}

bool Writer::finish()
{
    if (!m_started)
        return false;
    bool ok = true;
    if (m_audio) {
        ok = encodeAudio(true) && avcodec_send_frame(m_audio.get(), nullptr) >= 0 && drain(m_audio.get(), m_audioStream) && ok;
    }
    if (m_video)
        ok = avcodec_send_frame(m_video.get(), nullptr) >= 0 && drain(m_video.get(), m_videoStream) && ok;
    ok = av_write_trailer(m_format) >= 0 && ok;
    ok = avio_closep(&m_format->pb) >= 0 && ok;
    return ok;
}

bool fitsContainer(AVCodecID codec, const char* muxer)
{
    const bool audio = codec == AV_CODEC_ID_AAC || codec == AV_CODEC_ID_ALAC;
    if (std::strcmp(muxer, "ipod") == 0)
        return audio;
    const bool mp4 = audio || codec == AV_CODEC_ID_MP3 || codec == AV_CODEC_ID_H264 || codec == AV_CODEC_ID_HEVC
                     || codec == AV_CODEC_ID_MPEG4;
    if (std::strcmp(muxer, "mp4") == 0)
        return mp4;
    return mp4 || codec == AV_CODEC_ID_PRORES || codec == AV_CODEC_ID_MJPEG || codec == AV_CODEC_ID_PCM_S16LE
           || codec == AV_CODEC_ID_PCM_S16BE || codec == AV_CODEC_ID_PCM_S24LE || codec == AV_CODEC_ID_PCM_S24BE;
}

} // namespace Av
