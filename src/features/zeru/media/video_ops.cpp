#include "features/zeru/media/av_support.h"
#include "features/zeru/media/media_ops.h"
#include "features/zeru/media/pending_file.h"
#include "features/zeru/rules/upscale_plan.h"

#include <QFileInfo>

#include <cmath>
#include <cstring>

using namespace ZeruEngine;

namespace MediaOps {

namespace {

Failure cancelled() { return Failure::exportFailed(QStringLiteral("Abgebrochen")); }
Failure writeFailed() { return Failure::exportFailed(QStringLiteral("Video schreiben")); }

qint64 samplesAt(double seconds) { return static_cast<qint64>(std::llround(seconds * Av::Writer::sampleRate)); }

/// One input's stretch [start, start + length) onto the writer: the picture
/// upright, through `chain`, at the writer's rate from frame `frameOffset`;
/// the sound resampled and cut or padded with silence to end at sample
/// `audioEnd`, silence where the input has none.
struct Segment {
    double start = 0;
    double length = 0;
    std::string chain = "null";
    AVRational rate{30, 1};
    qint64 frameOffset = 0;
    qint64 audioEnd = 0;
};

/// One segment's pass through decoders, filters and writer, in the order
/// `run` gives: open, decode the stretch, flush the filters, finish.
class SegmentTranscode {
public:
    SegmentTranscode(Av::Input& in, Av::Writer& out, const Segment& seg, const Cancel* cancel)
        : m_in(in)
        , m_out(out)
        , m_seg(seg)
        , m_cancel(cancel)
        , m_sampler(Av::Sampler::steady(seg.rate, seg.length))
        , m_fps(av_q2d(seg.rate))
        , m_audioStart(out.audioSamples())
        , m_videoZero(in.startTime(in.video) + seg.start)
    {
    }

    std::optional<Failure> run(bool wantVideo)
    {
        if (!openDecoders(wantVideo))
            return Failure::unreadable();
        m_in.seek(m_seg.start + std::min(m_in.startTime(m_in.video), m_in.startTime(m_in.audio)));
        if (auto failure = decodeStretch())
            return failure;
        if (!m_done) {
            if (auto failure = flushFilters())
                return failure;
        }
        return finishStretch();
    }

private:
    /// The video decoder when wanted, the audio one when the writer has a
    /// sound track; false when the wanted video cannot be decoded.
    bool openDecoders(bool wantVideo)
    {
        m_vdec = wantVideo ? Av::openDecoder(m_in.videoStream()) : nullptr;
        m_adec = m_out.hasAudio() ? Av::openDecoder(m_in.audioStream()) : nullptr;
        return !wantVideo || m_vdec;
    }

    std::optional<Failure> decodeStretch()
    {
        const bool decoded = Av::decodeAll(
            m_in, [this](int stream, AVFrame* frame) { return take(stream, frame); }, m_vdec.get(), m_adec.get(), m_cancel);
        if (m_cancel && m_cancel->load())
            return cancelled();
        if (m_failed || (!decoded && !m_done))
            return m_failed ? writeFailed() : Failure::unreadable();
        return std::nullopt;
    }

    /// One decoded frame into its filters; false ends the decoding.
    bool take(int stream, AVFrame* frame)
    {
        bool taken = true;
        if (stream == m_in.video && m_vdec)
            taken = takeVideo(frame);
        else if (stream == m_in.audio && m_adec)
            taken = takeAudio(frame);
        if (!taken) {
            m_failed = true;
            return false;
        }
        // Past the stretch in every stream: the rest of the file is not read.
        if ((!m_vdec || m_sampler.complete()) && audioDone()) {
            m_done = true;
            return false;
        }
        return true;
    }

    bool takeVideo(AVFrame* frame)
    {
        if (!m_videoReady && !openVideoFilters(frame))
            return false;
        frame->pts = frame->best_effort_timestamp;
        return m_vgraph.push(frame) >= 0 && drainVideo();
    }

    bool takeAudio(AVFrame* frame)
    {
        if (!m_audioReady && !openAudioFilters())
            return false;
        return m_agraph.push(frame) >= 0 && drainAudio();
    }

    /// Upright, the segment's chain, planar 4:2:0; built on the first frame,
    /// which gives the format and size.
    bool openVideoFilters(const AVFrame* first)
    {
        const std::string chain = Av::uprightFilters(m_in.rotation()) + "," + m_seg.chain + ",format=yuv420p";
        m_videoReady = m_vgraph.video(AVPixelFormat(first->format), first->width, first->height,
                                      m_in.videoStream()->time_base, chain);
        return m_videoReady;
    }

    /// The writer's rate and layout, cut to the stretch's start.
    bool openAudioFilters()
    {
        std::string chain = "aresample=" + std::to_string(Av::Writer::sampleRate)
                            + ",aformat=sample_fmts=fltp:channel_layouts=stereo";
        if (m_seg.start > 0)
            chain = "atrim=start=" + std::to_string(m_seg.start + m_in.startTime(m_in.audio)) + "," + chain;
        m_audioReady = m_agraph.audio(m_adec.get(), m_in.audioStream()->time_base, chain);
        return m_audioReady;
    }

    /// Every filtered picture into the sampler, which writes them in their slots.
    bool drainVideo()
    {
        for (;;) {
            const int rc = m_vgraph.pull(m_filtered.get());
            if (rc < 0)
                return rc == AVERROR(EAGAIN) || rc == AVERROR_EOF;
            const int64_t pts = m_filtered->best_effort_timestamp != AV_NOPTS_VALUE ? m_filtered->best_effort_timestamp
                                                                                    : m_filtered->pts;
            const double t = pts * av_q2d(m_vgraph.outTimeBase()) - m_videoZero;
            const bool ok = m_sampler.feed(m_filtered.get(), t, writeFrameInSlot());
            av_frame_unref(m_filtered.get());
            if (!ok)
                return false;
        }
    }

    /// Every filtered piece of sound to the writer, up to the stretch's end.
    bool drainAudio()
    {
        for (;;) {
            const int rc = m_agraph.pull(m_filtered.get());
            if (rc < 0)
                return rc == AVERROR(EAGAIN) || rc == AVERROR_EOF;
            const bool ok = m_out.audio(m_filtered.get(), m_seg.audioEnd - m_out.audioSamples());
            av_frame_unref(m_filtered.get());
            if (!ok)
                return false;
        }
    }

    bool audioDone() const { return !m_adec || m_out.audioSamples() >= m_seg.audioEnd; }

    /// The end of the input: what the filters still hold goes out.
    std::optional<Failure> flushFilters()
    {
        if (m_videoReady) {
            m_vgraph.close();
            if (!drainVideo())
                return writeFailed();
        }
        if (m_audioReady) {
            m_agraph.close();
            if (!drainAudio())
                return writeFailed();
        }
        return std::nullopt;
    }

    /// The last picture fills the remaining slots, silence the remaining sound.
    std::optional<Failure> finishStretch()
    {
        if (m_vdec && !m_sampler.finish(writeFrameInSlot()))
            return Failure::unreadable();
        if (m_out.hasAudio() && m_out.audioSamples() < m_seg.audioEnd && !m_out.silence(m_seg.audioEnd - m_out.audioSamples()))
            return writeFailed();
        return std::nullopt;
    }

    Av::Sampler::Emit writeFrameInSlot()
    {
        return [this](AVFrame* frame, qint64 n) { return writeFrame(frame, n); };
    }

    bool writeFrame(AVFrame* frame, qint64 n)
    {
        if (!m_out.video(frame, m_seg.frameOffset + n))
            return false;
        // A clip without sound gets silence beside its pictures.
        if (m_out.hasAudio() && !m_adec) {
            const qint64 target = std::min(m_seg.audioEnd, m_audioStart + samplesAt((n + 1) / m_fps));
            if (target > m_out.audioSamples() && !m_out.silence(target - m_out.audioSamples()))
                return false;
        }
        return true;
    }

    Av::Input& m_in;
    Av::Writer& m_out;
    const Segment& m_seg;
    const Cancel* m_cancel;
    Av::Codec m_vdec;
    Av::Codec m_adec;
    Av::Graph m_vgraph;
    Av::Graph m_agraph;
    bool m_videoReady = false;
    bool m_audioReady = false;
    Av::Sampler m_sampler;
    const double m_fps;
    const qint64 m_audioStart;
    Av::Frame m_filtered = Av::frame();
    const double m_videoZero;
    bool m_failed = false;
    bool m_done = false;
};

std::optional<Failure> transcode(Av::Input& in, Av::Writer& out, bool wantVideo, const Segment& seg, const Cancel* cancel)
{
    return SegmentTranscode(in, out, seg, cancel).run(wantVideo);
}

int even(double side) { return std::max(2, 2 * static_cast<int>(std::lround(side / 2))); }

/// Fitted into the box (turned for portrait), never enlarged, even.
QSize fitted(QSize size, QSize box)
{
    if (size.width() < size.height())
        box.transpose();
    const double s = std::min({1.0, double(box.width()) / size.width(), double(box.height()) / size.height()});
    return {even(size.width() * s), even(size.height() * s)};
}

/// Streams copied as they are, from the first packet to the last.
std::optional<Failure> remux(Av::Input& in, Av::Writer& out, bool video, bool audio, const Cancel* cancel)
{
    const int vOut = video ? out.addCopy(in.videoStream()) : -1;
    const int aOut = audio ? out.addCopy(in.audioStream()) : -1;
    if ((video && vOut < 0) || (audio && aOut < 0) || !out.start())
        return writeFailed();
    Av::Packet pkt = Av::packet();
    for (;;) {
        if (cancel && cancel->load())
            return cancelled();
        const int rc = av_read_frame(in.format, pkt.get());
        if (rc == AVERROR_EOF)
            break;
        if (rc < 0)
            return Failure::unreadable();
        const int target = pkt->stream_index == in.video && video ? vOut : pkt->stream_index == in.audio && audio ? aOut : -1;
        if (target >= 0 && !out.copy(pkt.get(), in.format->streams[pkt->stream_index]->time_base, target)) {
            av_packet_unref(pkt.get());
            return writeFailed();
        }
        av_packet_unref(pkt.get());
    }
    return out.finish() ? std::nullopt : std::optional<Failure>(writeFailed());
}

std::unique_ptr<Av::Input> openMedia(const QUrl& url, Failure* failure)
{
    return Av::Input::open(localPath(url), failure);
}

QString videoFilters(int width, int height, const char* flags = "bicubic")
{
    return QStringLiteral("scale=%1:%2:flags=%3,setsar=1").arg(width).arg(height).arg(QLatin1String(flags));
}

} // namespace

double duration(const QUrl& media)
{
    const auto in = openMedia(media, nullptr);
    return in ? in->duration() : 0;
}

MediaInfo probe(const QUrl& media)
{
    MediaInfo info;
    const auto in = openMedia(media, nullptr);
    if (!in)
        return info;
    info.duration = in->duration();
    if (in->video >= 0)
        info.videoSize = in->displaySize();
    info.audio = in->audio >= 0;
    return info;
}

Result<QUrl> upscaleVideo(const QUrl& video, const Cancel* cancel)
{
    Failure failure;
    auto in = openMedia(video, &failure);
    if (!in)
        return failure;
    if (in->video < 0)
        return Failure::unreadable();
    const QSize size = in->displaySize();
    const auto plan = UpscalePlan::videoSize(size.width(), size.height(), 2);
    if (!plan)
        return Failure::exportFailed(QStringLiteral("Das Video ist schon in 4K oder grösser"));
    PendingFile file(video, QStringLiteral("mp4"));
    if (!file.valid())
        return PendingFile::folderFailure();
    Av::Writer out;
    Segment seg;
    seg.rate = in->frameRate();
    seg.length = in->videoDuration();
    // Lanczos, then a mild sharpening of the luminance only.
    seg.chain = videoFilters(plan->width, plan->height, "lanczos").toStdString() + ",unsharp=5:5:0.45:5:5:0.0";
    seg.audioEnd = samplesAt(seg.length);
    if (!out.open(file.path(), "mp4") || !out.addVideo(plan->width, plan->height, seg.rate)
        || (in->audio >= 0 && !out.addAudio()) || !out.start())
        return writeFailed();
    if (auto failed = transcode(*in, out, true, seg, cancel))
        return *failed;
    if (!out.finish())
        return writeFailed();
    return file.commit(video, QStringLiteral("hochskaliert"), QStringLiteral("mp4"));
}

Result<QUrl> joinVideos(const QList<QUrl>& clips, const Cancel* cancel)
{
    if (clips.size() < 2)
        return Failure::unsupported();
    std::vector<std::unique_ptr<Av::Input>> inputs;
    bool anyAudio = false;
    for (const QUrl& clip : clips) {
        Failure failure;
        auto in = openMedia(clip, &failure);
        if (in && in->video < 0)
            return Failure::exportFailed(clip.fileName() + QStringLiteral(" enthält kein Video"));
        if (!in)
            return failure;
        anyAudio = anyAudio || in->audio >= 0;
        inputs.push_back(std::move(in));
    }
    const QSize first = inputs.front()->displaySize();
    const QSize render = evenRenderSize(first.width(), first.height());
    const AVRational rate = inputs.front()->frameRate();
    PendingFile file(clips.first(), QStringLiteral("mp4"));
    if (!file.valid())
        return PendingFile::folderFailure();
    Av::Writer out;
    // No clip with sound: a film without an audio track.
    if (!out.open(file.path(), "mp4") || !out.addVideo(render.width(), render.height(), rate) || (anyAudio && !out.addAudio())
        || !out.start())
        return writeFailed();
    qint64 frames = 0;
    const std::string fit = "scale=" + std::to_string(render.width()) + ":" + std::to_string(render.height())
                            + ":force_original_aspect_ratio=decrease:force_divisible_by=2,pad=" + std::to_string(render.width())
                            + ":" + std::to_string(render.height()) + ":(ow-iw)/2:(oh-ih)/2:color=black,setsar=1";
    for (auto& in : inputs) {
        Segment seg;
        seg.rate = rate;
        seg.length = in->videoDuration();
        const AVRational sar = in->videoStream()->codecpar->sample_aspect_ratio;
        seg.chain = (sar.num > 0 && sar.num != sar.den ? "scale=iw*sar:ih," : "") + fit;
        seg.frameOffset = frames;
        const qint64 segmentFrames = Av::Sampler::steady(rate, seg.length).count();
        seg.audioEnd = samplesAt((frames + segmentFrames) / av_q2d(rate));
        if (auto failed = transcode(*in, out, true, seg, cancel))
            return *failed;
        frames += segmentFrames;
    }
    if (!out.finish())
        return writeFailed();
    return file.commit(clips.first(), joinVideosTag(static_cast<int>(clips.size())), QStringLiteral("mp4"));
}

Result<QUrl> exportMedia(const QUrl& media, MediaTarget target, std::optional<double> start, std::optional<double> end,
                         const Cancel* cancel)
{
    if (target == MediaTarget::gif)
        return exportGIF(media, start, end, cancel);
    Failure failure;
    auto in = openMedia(media, &failure);
    if (!in)
        return failure;
    const bool trimmed = start.has_value() || end.has_value();
    double from = 0;
    double length = in->video >= 0 ? in->videoDuration() : in->duration();
    if (trimmed) {
        const auto range = trimRange(start, end, in->duration());
        if (!range)
            return Failure::exportFailed(QStringLiteral("Ende vor Anfang"));
        from = range->first;
        length = range->second - range->first;
    }
    const char* muxer = target == MediaTarget::mov ? "mov" : target == MediaTarget::m4a ? "ipod" : "mp4";
    const bool video = target != MediaTarget::m4a && in->video >= 0;
    const bool audio = in->audio >= 0;
    if (target == MediaTarget::m4a && !audio)
        return Failure::exportFailed(QStringLiteral("Die Datei enthält keinen Ton"));
    const QString ext = ZeruEngine::ext(target);
    const QString tag = trimmed ? QString::fromUtf8(trimmedTag) : ZeruEngine::tag(target);
    PendingFile file(media, ext);
    if (!file.valid())
        return PendingFile::folderFailure();
    Av::Writer out;
    if (!out.open(file.path(), muxer))
        return writeFailed();

    // Streams that fit the container are copied, unless a cut needs exact
    // frames or the target sets a size.
    const bool sized = target == MediaTarget::web || target == MediaTarget::send;
    const bool videoFits = !video || Av::fitsContainer(in->videoStream()->codecpar->codec_id, muxer);
    const bool audioFits = !audio || Av::fitsContainer(in->audioStream()->codecpar->codec_id, muxer);
    if (!trimmed && !sized && videoFits && audioFits) {
        if (auto failed = remux(*in, out, video, audio, cancel))
            return *failed;
        return file.commit(media, tag, ext);
    }
    Segment seg;
    seg.start = from;
    seg.length = length;
    seg.rate = video ? in->frameRate() : AVRational{30, 1};
    seg.audioEnd = samplesAt(length);
    QSize size;
    if (video) {
        const QSize shown = in->displaySize();
        size = sized ? fitted(shown, target == MediaTarget::web ? QSize(1920, 1080) : QSize(1280, 720))
                     : QSize(even(shown.width()), even(shown.height()));
        seg.chain = videoFilters(size.width(), size.height()).toStdString();
    }
    if ((video && !out.addVideo(size.width(), size.height(), seg.rate)) || (audio && !out.addAudio()) || !out.start())
        return writeFailed();
    if (auto failed = transcode(*in, out, video, seg, cancel))
        return *failed;
    if (!out.finish())
        return writeFailed();
    return file.commit(media, tag, ext);
}

} // namespace MediaOps
