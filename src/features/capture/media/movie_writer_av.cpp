#include "core/safe_file.h"
#include "features/capture/service/capture_files.h"
#include "features/capture/service/movie_writer.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

/// Frames waiting for the encoder; a full queue drops the newest frame.
constexpr size_t queueCapacity = 8;

/// Writers whose thread has not ended yet.
struct Running {
    std::mutex mutex;
    std::condition_variable ended;
    int count = 0;
};
Running& running()
{
    static Running r;
    return r;
}

bool waitForAll(int milliseconds)
{
    Running& r = running();
    std::unique_lock lock(r.mutex);
    return r.ended.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return r.count == 0; });
}

QString reason(int av)
{
    if (av == AVERROR(ENOSPC))
        return QStringLiteral("Kein Speicherplatz mehr frei.");
    if (av == AVERROR(EACCES) || av == AVERROR(EPERM) || av == AVERROR(EROFS))
        return QStringLiteral("Keine Schreibrechte im Ordner.");
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(av, text, sizeof text);
    return QString::fromLocal8Bit(text);
}

struct Queued {
    QByteArray pixels;
    qint64 ns = 0;
};

/// Everything the writer's thread needs; it outlives the writer object
/// until the thread has ended.
struct State {
    MovieWriter::Config config;
    MovieWriter::Done done;
    QString temp;

    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    SwsContext* scale = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Queued> queue;
    std::vector<QByteArray> spare;
    bool finishing = false;
    std::atomic<bool> ended{false};
    std::atomic<quint64> skipped{0};
    quint64 frames = 0;

    ~State()
    {
        av_packet_free(&packet);
        av_frame_free(&frame);
        sws_freeContext(scale);
        avcodec_free_context(&codec);
        if (format) {
            if (format->pb)
                avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }

    /// Writes every packet the encoder has ready; an error code or 0.
    int drain()
    {
        for (;;) {
            int r = avcodec_receive_packet(codec, packet);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                return 0;
            if (r < 0)
                return r;
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            r = av_interleaved_write_frame(format, packet);
            if (r < 0)
                return r;
            if (format->pb->error < 0)
                return format->pb->error;
        }
    }
};

/// Turns the pixels into the encoder's frame; an error code or 0.
int encode(State& s, const Queued& q, int64_t pts)
{
    int r = av_frame_make_writable(s.frame);
    if (r < 0)
        return r;
    const uint8_t* src[1] = {reinterpret_cast<const uint8_t*>(q.pixels.constData())};
    const int stride[1] = {s.config.size.width() * 4};
    sws_scale(s.scale, src, stride, 0, s.config.size.height(), s.frame->data, s.frame->linesize);
    s.frame->pts = pts;
    r = avcodec_send_frame(s.codec, s.frame);
    return r < 0 ? r : s.drain();
}

/// The end of the movie: flush, trailer, close; an error code or 0.
int close(State& s)
{
    int r = avcodec_send_frame(s.codec, nullptr);
    if (r >= 0)
        r = s.drain();
    if (r >= 0)
        r = av_write_trailer(s.format);
    if (r >= 0 && s.format->pb->error < 0)
        r = s.format->pb->error;
    const int closed = avio_closep(&s.format->pb);
    return r < 0 ? r : closed;
}

/// Moves the temporary to the free name for the target without replacing
/// anything; the final path, or nothing.
std::optional<QString> place(const State& s)
{
    const QFileInfo target(s.config.target);
    const QString folder = target.absolutePath();
    QString candidate = s.config.target;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        if (SafeFile::renameNoReplace(s.temp, candidate))
            return candidate;
        if (errno != EEXIST)
            return std::nullopt;
        candidate = CaptureFiles::freeURL(folder, target.fileName());
    }
    return std::nullopt;
}

void run(const std::shared_ptr<State>& state)
{
    pthread_setname_np(pthread_self(), "quellix-record");
    State& s = *state;
    const qint64 frameNs = 1000000000 / s.config.fps;
    std::optional<qint64> first;
    int64_t last = -1;
    int error = 0;
    for (;;) {
        Queued q;
        {
            std::unique_lock lock(s.mutex);
            s.wake.wait(lock, [&] { return !s.queue.empty() || s.finishing; });
            if (s.queue.empty())
                break;
            q = std::move(s.queue.front());
            s.queue.pop_front();
        }
        if (!first)
            first = q.ns;
        // The frame's slot on the movie's clock; a slot already filled (a
        // frame that came too late) is dropped.
        const int64_t pts = std::llround(double(q.ns - *first) / double(frameNs));
        if (pts <= last) {
            ++s.skipped;
        } else {
            error = encode(s, q, pts);
            if (error < 0)
                break;
            last = pts;
            ++s.frames;
        }
        std::lock_guard lock(s.mutex);
        s.spare.push_back(std::move(q.pixels));
    }
    if (error >= 0)
        error = close(s);
    MovieWriter::Outcome outcome;
    if (error >= 0 && s.frames == 0)
        outcome.error = QStringLiteral("Keine vollständigen Videobilder empfangen.");
    else if (error < 0)
        outcome.error = QStringLiteral("Die Aufnahme konnte nicht abgeschlossen werden: ") + reason(error);
    if (outcome.error.isEmpty()) {
        if (const std::optional<QString> path = place(s)) {
            outcome.ok = true;
            outcome.path = *path;
        } else {
            outcome.error = QStringLiteral("Die Aufnahme konnte nicht abgeschlossen werden: ")
                            + QString::fromLocal8Bit(std::strerror(errno));
        }
    }
    {
        std::lock_guard lock(s.mutex);
        s.ended = true;
        s.queue.clear();
    }
    if (!outcome.ok)
        QFile::remove(s.temp);
    outcome.frames = s.frames;
    outcome.skipped = s.skipped;
    if (s.done)
        s.done(outcome);
    Running& r = running();
    std::lock_guard lock(r.mutex);
    --r.count;
    r.ended.notify_all();
}

class AvMovieWriter final : public MovieWriter {
public:
    explicit AvMovieWriter(std::shared_ptr<State> state) : m_state(std::move(state))
    {
        {
            std::lock_guard lock(running().mutex);
            ++running().count;
        }
        std::thread(run, m_state).detach();
    }
    ~AvMovieWriter() override { finish(); }

    void pushVideo(const unsigned char* pixels, int stride, QSize size, qint64 monotonicNs) override
    {
        State& s = *m_state;
        if (size != s.config.size || stride < size.width() * 4) {
            ++s.skipped;
            return;
        }
        QByteArray buffer;
        {
            std::lock_guard lock(s.mutex);
            if (s.finishing || s.ended)
                return;
            if (s.queue.size() >= queueCapacity) {
                ++s.skipped;
                return;
            }
            if (!s.spare.empty()) {
                buffer = std::move(s.spare.back());
                s.spare.pop_back();
            }
        }
        const int row = size.width() * 4;
        buffer.resize(qsizetype(row) * size.height());
        char* out = buffer.data();
        for (int y = 0; y < size.height(); ++y)
            std::memcpy(out + qsizetype(y) * row, pixels + qsizetype(y) * stride, size_t(row));
        {
            std::lock_guard lock(s.mutex);
            if (s.finishing || s.ended)
                return;
            s.queue.push_back(Queued{std::move(buffer), monotonicNs});
        }
        s.wake.notify_one();
    }

    void finish() override
    {
        {
            std::lock_guard lock(m_state->mutex);
            m_state->finishing = true;
        }
        m_state->wake.notify_one();
    }

private:
    std::shared_ptr<State> m_state;
};

MovieWriter* openWriter(const MovieWriter::Config& config, MovieWriter::Done done, QString* error)
{
    auto fail = [&](const QString& why) -> MovieWriter* {
        if (error)
            *error = QStringLiteral("Die Aufnahme liess sich nicht anlegen: ") + why;
        return nullptr;
    };
    // The encoder's statistics would fill the program's log at every movie.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_ERROR); });
    const QSize size = config.size;
    if (size.width() < 2 || size.height() < 2 || size.width() % 2 || size.height() % 2 || config.fps < 1)
        return fail(QStringLiteral("ungültige Grösse"));
    const QFileInfo target(config.target);
    if (!QDir().mkpath(target.absolutePath()))
        return fail(QStringLiteral("Der Ordner fehlt."));
    auto s = std::make_shared<State>();
    s->config = config;
    s->done = std::move(done);
    {
        QTemporaryFile temp(target.absoluteDir().filePath(QLatin1Char('.') + target.fileName() + QStringLiteral(".XXXXXX")));
        temp.setAutoRemove(false);
        if (!temp.open())
            return fail(temp.errorString());
        s->temp = temp.fileName();
    }
    auto cleanUp = [&](int av) {
        const QString why = reason(av);
        const QString temp = s->temp;
        s.reset();
        QFile::remove(temp);
        return fail(why);
    };
    const QByteArray path = QFile::encodeName(s->temp);
    int r = avformat_alloc_output_context2(&s->format, nullptr, "mov", path.constData());
    if (r < 0)
        return cleanUp(r);
    const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
    if (!h264)
        h264 = avcodec_find_encoder(AV_CODEC_ID_H264);
    if (!h264)
        return cleanUp(AVERROR_ENCODER_NOT_FOUND);
    s->codec = avcodec_alloc_context3(h264);
    s->codec->width = size.width();
    s->codec->height = size.height();
    s->codec->time_base = AVRational{1, config.fps};
    s->codec->framerate = AVRational{config.fps, 1};
    s->codec->pix_fmt = AV_PIX_FMT_YUV420P;
    s->codec->gop_size = config.fps * 2;
    if (s->format->oformat->flags & AVFMT_GLOBALHEADER)
        s->codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(s->codec->priv_data, "preset", "veryfast", 0);
    av_opt_set(s->codec->priv_data, "crf", "23", 0);
    r = avcodec_open2(s->codec, h264, nullptr);
    if (r < 0)
        return cleanUp(r);
    s->stream = avformat_new_stream(s->format, nullptr);
    if (!s->stream)
        return cleanUp(AVERROR(ENOMEM));
    s->stream->time_base = s->codec->time_base;
    r = avcodec_parameters_from_context(s->stream->codecpar, s->codec);
    if (r < 0)
        return cleanUp(r);
    r = avio_open(&s->format->pb, path.constData(), AVIO_FLAG_WRITE);
    if (r < 0)
        return cleanUp(r);
    r = avformat_write_header(s->format, nullptr);
    if (r < 0)
        return cleanUp(r);
    s->scale = sws_getContext(size.width(), size.height(), AV_PIX_FMT_BGR0, size.width(), size.height(), AV_PIX_FMT_YUV420P,
                              SWS_POINT, nullptr, nullptr, nullptr);
    s->frame = av_frame_alloc();
    s->packet = av_packet_alloc();
    if (!s->scale || !s->frame || !s->packet)
        return cleanUp(AVERROR(ENOMEM));
    s->frame->format = AV_PIX_FMT_YUV420P;
    s->frame->width = size.width();
    s->frame->height = size.height();
    r = av_frame_get_buffer(s->frame, 0);
    if (r < 0)
        return cleanUp(r);
    return new AvMovieWriter(std::move(s));
}

const RecordingBackend table{RecordingBackend::version, &openWriter, &waitForAll};

} // namespace

extern "C" __attribute__((visibility("default"))) const RecordingBackend* quellix_recording_backend() { return &table; }
