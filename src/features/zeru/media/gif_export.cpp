#include "features/zeru/media/av_support.h"
#include "features/zeru/media/media_ops.h"
#include "features/zeru/media/pending_file.h"
#include "features/zeru/rules/gif_plan.h"

#include <QFile>

#include <cstring>

extern "C" {
#include <libavfilter/buffersrc.h>
}

using namespace ZeruEngine;

namespace MediaOps {

namespace {

/// Writes the palette frames as a GIF that loops forever, 10 cs a frame.
bool writeGIF(const QString& path, const std::vector<Av::Frame>& frames, int width, int height)
{
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_GIF);
    AVFormatContext* format = nullptr;
    if (!codec || avformat_alloc_output_context2(&format, nullptr, "gif", nullptr) < 0 || !format)
        return false;
    std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> owner(format, [](AVFormatContext* f) {
        if (f->pb)
            avio_closep(&f->pb);
        avformat_free_context(f);
    });
    Av::Codec enc(avcodec_alloc_context3(codec));
    enc->width = width;
    enc->height = height;
    enc->pix_fmt = AV_PIX_FMT_PAL8;
    enc->time_base = AVRational{1, 100};
    if (avcodec_open2(enc.get(), codec, nullptr) < 0)
        return false;
    AVStream* stream = avformat_new_stream(format, nullptr);
    if (!stream || avcodec_parameters_from_context(stream->codecpar, enc.get()) < 0)
        return false;
    stream->time_base = enc->time_base;
    const std::string url = "file:" + QFile::encodeName(path).toStdString();
    if (avio_open(&format->pb, url.c_str(), AVIO_FLAG_WRITE) < 0)
        return false;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "loop", "0", 0);
    const int header = avformat_write_header(format, &options);
    av_dict_free(&options);
    if (header < 0)
        return false;
    Av::Packet pkt = Av::packet();
    auto drain = [&] {
        for (;;) {
            const int rc = avcodec_receive_packet(enc.get(), pkt.get());
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
                return true;
            if (rc < 0)
                return false;
            pkt->duration = 10;
            av_packet_rescale_ts(pkt.get(), enc->time_base, stream->time_base);
            pkt->stream_index = stream->index;
            if (av_interleaved_write_frame(format, pkt.get()) < 0)
                return false;
        }
    };
    for (size_t i = 0; i < frames.size(); ++i) {
        frames[i]->pts = static_cast<int64_t>(i) * 10;
        if (avcodec_send_frame(enc.get(), frames[i].get()) < 0 || !drain())
            return false;
    }
    if (avcodec_send_frame(enc.get(), nullptr) < 0 || !drain())
        return false;
    return av_write_trailer(format) >= 0 && avio_closep(&format->pb) >= 0;
}

/// The GIF's frames: each sampled frame scaled and turned into palette
/// colours. The filter graph is set up at the first frame, whose format it
/// takes.
class PaletteFrames {
public:
    PaletteFrames(int rotation, GIFPlan::Size size, const Cancel* cancel)
        : m_rotation(rotation), m_size(size), m_cancel(cancel)
    {
    }

    /// Takes the n-th frame of the GIF; false when cancelled or the graph fails.
    bool add(AVFrame* f, qint64 n)
    {
        if (m_cancel && m_cancel->load())
            return false;
        if (!m_ready && !setUp(*f))
            return false;
        Av::Frame copy(av_frame_clone(f));
        copy->pts = n * 10;
        return m_graph.push(copy.get()) >= 0 && collect();
    }

    /// Whether a frame came.
    bool started() const { return m_ready; }

    /// Ends the graph and takes its last frames; false when it fails or gave none.
    bool finish() { return m_graph.close() >= 0 && collect() && !m_out.empty(); }

    const std::vector<Av::Frame>& frames() const { return m_out; }

private:
    bool setUp(const AVFrame& f)
    {
        // Scaled first, so only small frames wait for the palette.
        const std::string chain = Av::uprightFilters(m_rotation) + ",scale=" + std::to_string(m_size.width) + ":"
                                  + std::to_string(m_size.height) + ":flags=lanczos,setsar=1,split[a][b];[a]palettegen="
                                  + "stats_mode=full[p];[b][p]paletteuse=dither=sierra2_4a";
        if (!m_graph.video(AVPixelFormat(f.format), f.width, f.height, AVRational{1, 100}, chain))
            return false;
        m_ready = true;
        return true;
    }

    /// Takes what the graph has ready.
    bool collect()
    {
        for (;;) {
            const int rc = m_graph.pull(m_pulled.get());
            if (rc < 0)
                return rc == AVERROR(EAGAIN) || rc == AVERROR_EOF;
            m_out.emplace_back(av_frame_clone(m_pulled.get()));
            av_frame_unref(m_pulled.get());
        }
    }

    int m_rotation;
    GIFPlan::Size m_size;
    const Cancel* m_cancel;
    Av::Graph m_graph;
    bool m_ready = false;
    std::vector<Av::Frame> m_out;
    Av::Frame m_pulled = Av::frame();
};

/// Decodes the video once and hands `frames` the frame on screen at each of
/// `times`; the failure, if any.
std::optional<Failure> sampleFrames(Av::Input& in, AVCodecContext* decoder, const QList<double>& times,
                                    PaletteFrames& frames, const Cancel* cancel)
{
    // One pass through the video from the first frame time: each frame is
    // the one on screen at its time; no seek per frame.
    const double first = times.first();
    in.seek(first + in.startTime(in.video));
    const double zero = in.startTime(in.video) + first;
    Av::Sampler sampler([&times, first](qint64 n) { return times.at(n) - first; }, times.size());
    const Av::Sampler::Emit add = [&frames](AVFrame* f, qint64 n) { return frames.add(f, n); };
    bool stopped = false;
    const bool decoded = Av::decodeAll(
        in,
        [&](int, AVFrame* f) {
            const double t = f->best_effort_timestamp * av_q2d(in.videoStream()->time_base) - zero;
            if (!sampler.feed(f, t, add) || sampler.complete()) {
                stopped = true;
                return false;
            }
            return true;
        },
        decoder, nullptr, cancel);
    if (cancel && cancel->load())
        return Failure::exportFailed(QStringLiteral("Abgebrochen"));
    if (!decoded && !(stopped && sampler.complete()))
        return Failure::unreadable();
    if (!sampler.finish(add) || !frames.started())
        return Failure::exportFailed(QStringLiteral("Kein Bild für das GIF"));
    if (!frames.finish())
        return Failure::exportFailed(QStringLiteral("GIF"));
    return std::nullopt;
}

/// Writes the frames as a GIF beside the movie.
Result<QUrl> saveGIF(const QUrl& movie, const std::vector<Av::Frame>& frames, GIFPlan::Size size)
{
    PendingFile file(movie, QStringLiteral("gif"));
    if (!file.valid())
        return Failure::exportFailed(QStringLiteral("GIF"));
    if (!writeGIF(file.path(), frames, size.width, size.height))
        return Failure::exportFailed(QStringLiteral("GIF schreiben"));
    return file.commit(movie, QStringLiteral("GIF"), QStringLiteral("gif"));
}

} // namespace

Result<QUrl> exportGIF(const QUrl& movie, std::optional<double> start, std::optional<double> end, const Cancel* cancel)
{
    Failure failure = Failure::unsupported();
    auto in = Av::Input::open(localPath(movie), &failure);
    if (!in)
        return failure;
    if (in->video < 0)
        return Failure::unsupported();
    const QList<double> times = GIFPlan::frameTimes(in->duration(), start, end);
    if (times.isEmpty())
        return Failure::exportFailed(QStringLiteral("Kein Bild für das GIF"));
    const QSize shown = in->displaySize();
    const GIFPlan::Size size = GIFPlan::scaledSize(shown.width(), shown.height());
    Av::Codec dec = Av::openDecoder(in->videoStream());
    if (!dec)
        return Failure::unreadable();
    PaletteFrames frames(in->rotation(), size, cancel);
    if (const std::optional<Failure> failed = sampleFrames(*in, dec.get(), times, frames, cancel))
        return *failed;
    return saveGIF(movie, frames.frames(), size);
}

bool writeTestMovie(const QString& path, int seconds, int width, int height)
{
    QFile::remove(path);
    Av::Writer out;
    if (seconds < 1 || width < 2 || height < 2 || !out.open(path, "mov") || !out.addVideo(width & ~1, height & ~1, AVRational{10, 1})
        || !out.start())
        return false;
    Av::Frame f = Av::frame();
    f->format = AV_PIX_FMT_YUV420P;
    f->width = width & ~1;
    f->height = height & ~1;
    if (av_frame_get_buffer(f.get(), 0) < 0)
        return false;
    for (int i = 0; i < seconds * 10; ++i) {
        if (av_frame_make_writable(f.get()) < 0)
            return false;
        // A flat grey that gets lighter frame by frame: every BGRA byte of
        // frame i is (8 i) mod 255, in studio-range YUV.
        const int grey = (8 * i) % 255;
        const int y = 16 + (219 * grey + 127) / 255;
        for (int row = 0; row < f->height; ++row)
            std::memset(f->data[0] + row * f->linesize[0], y, static_cast<size_t>(f->width));
        for (int plane = 1; plane < 3; ++plane) {
            for (int row = 0; row < f->height / 2; ++row)
                std::memset(f->data[plane] + row * f->linesize[plane], 128, static_cast<size_t>(f->width / 2));
        }
        if (!out.video(f.get(), i))
            return false;
    }
    const bool finished = out.finish();
    if (!finished)
        QFile::remove(path);
    return finished;
}

} // namespace MediaOps
