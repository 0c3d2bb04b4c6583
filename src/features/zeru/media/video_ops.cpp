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

std::optional<Failure> transcode(Av::Input& in, Av::Writer& out, bool wantVideo, const Segment& seg, const Cancel* cancel)
{
    Av::Codec vdec = wantVideo ? Av::openDecoder(in.videoStream()) : nullptr;
    Av::Codec adec = out.hasAudio() ? Av::openDecoder(in.audioStream()) : nullptr;
    if (wantVideo && !vdec)
        return Failure::unreadable();
    in.seek(seg.start + std::min(in.startTime(in.video), in.startTime(in.audio)));

    Av::Graph vgraph;
    Av::Graph agraph;
    bool vready = false, aready = false;
    Av::Sampler sampler = Av::Sampler::steady(seg.rate, seg.length);
    const double fps = av_q2d(seg.rate);
    const qint64 audioStart = out.audioSamples();
    bool failed = false;
    auto emit = [&](AVFrame* f, qint64 n) {
        if (!out.video(f, seg.frameOffset + n))
            return false;
        // A clip without sound gets silence beside its pictures.
        if (out.hasAudio() && !adec) {
            const qint64 target = std::min(seg.audioEnd, audioStart + samplesAt((n + 1) / fps));
            if (target > out.audioSamples() && !out.silence(target - out.audioSamples()))
                return false;
        }
        return true;
    };
    Av::Frame filtered = Av::frame();
    const AVStream* vs = in.videoStream();
    const double videoZero = in.startTime(in.video) + seg.start;
    auto drainVideo = [&] {
        for (;;) {
            const int rc = vgraph.pull(filtered.get());
            if (rc < 0)
                return rc == AVERROR(EAGAIN) || rc == AVERROR_EOF;
            const int64_t pts = filtered->best_effort_timestamp != AV_NOPTS_VALUE ? filtered->best_effort_timestamp : filtered->pts;
            const double t = pts * av_q2d(vgraph.outTimeBase()) - videoZero;
            const bool ok = sampler.feed(filtered.get(), t, emit);
            av_frame_unref(filtered.get());
            if (!ok)
                return false;
        }
    };
    auto drainAudio = [&] {
        for (;;) {
            const int rc = agraph.pull(filtered.get());
            if (rc < 0)
                return rc == AVERROR(EAGAIN) || rc == AVERROR_EOF;
            const bool ok = out.audio(filtered.get(), seg.audioEnd - out.audioSamples());
            av_frame_unref(filtered.get());
            if (!ok)
                return false;
        }
    };
    bool done = false;
    auto audioDone = [&] { return !adec || out.audioSamples() >= seg.audioEnd; };
    const bool decoded = Av::decodeAll(
        in,
        [&](int stream, AVFrame* f) {
            if (stream == in.video && vdec) {
                if (!vready) {
                    const std::string chain = Av::uprightFilters(in.rotation()) + "," + seg.chain + ",format=yuv420p";
                    if (!vgraph.video(AVPixelFormat(f->format), f->width, f->height, vs->time_base, chain)) {
                        failed = true;
                        return false;
                    }
                    vready = true;
                }
                f->pts = f->best_effort_timestamp;
                if (vgraph.push(f) < 0 || !drainVideo()) {
                    failed = true;
                    return false;
                }
            } else if (stream == in.audio && adec) {
                if (!aready) {
                    std::string chain = "aresample=" + std::to_string(Av::Writer::sampleRate)
                                        + ",aformat=sample_fmts=fltp:channel_layouts=stereo";
                    if (seg.start > 0)
                        chain = "atrim=start=" + std::to_string(seg.start + in.startTime(in.audio)) + "," + chain;
                    if (!agraph.audio(adec.get(), in.audioStream()->time_base, chain)) {
                        failed = true;
                        return false;
                    }
                    aready = true;
                }
                if (agraph.push(f) < 0 || !drainAudio()) {
                    failed = true;
                    return false;
                }
            }
            // Past the stretch in every stream: the rest of the file is not read.
            if ((!vdec || sampler.complete()) && audioDone()) {
                done = true;
                return false;
            }
            return true;
        },
        vdec.get(), adec.get(), cancel);
    if (cancel && cancel->load())
        return cancelled();
    if (failed || (!decoded && !done))
        return done ? std::nullopt : std::optional<Failure>(failed ? writeFailed() : Failure::unreadable());
    if (vready && !done) {
        vgraph.close();
        if (!drainVideo())
            return writeFailed();
    }
    if (aready && !done) {
        agraph.close();
        if (!drainAudio())
            return writeFailed();
    }
    if (vdec && !sampler.finish(emit))
        return Failure::unreadable();
    if (out.hasAudio() && out.audioSamples() < seg.audioEnd && !out.silence(seg.audioEnd - out.audioSamples()))
        return writeFailed();
    return std::nullopt;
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
