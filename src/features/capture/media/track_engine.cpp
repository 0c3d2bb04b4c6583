#include "features/capture/media/track_engine.h"

#include "core/safe_file.h"
#include "core/thread_priority.h"
#include "features/capture/service/capture_files.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/hwcontext.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <pthread.h>
#include <sys/stat.h>

#include <algorithm>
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

using Input = TrackRecordingSink::Input;

namespace TrackEngine {

namespace {

constexpr qint64 second = 1000000000;
/// Frames waiting for the encoder: about a second of them, so that an
/// encoder the crowded cores hold up for a moment works them off afterwards
/// while the grab keeps its ticks. A full queue holds the grab back until
/// the encoder has taken one (the next grab comes late and takes the slot
/// of its time, as ffmpeg's grab does); only a wait longer than videoWait
/// drops the frame. The pictures beyond the first videoReady are made when
/// the queue first needs them, up to videoBudget bytes in all (a large
/// screen queues fewer frames), and kept until the movie ends.
constexpr size_t videoReady = 8;
constexpr qint64 videoBudget = qint64(256) << 20;
constexpr std::chrono::milliseconds videoWait{1000};
/// Pieces of sound waiting per track: about twenty seconds of the sound
/// server's pieces (a few megabytes), so that sound never goes while the
/// writer works off frames the grab held back on a busy machine.
constexpr size_t audioCapacity = 1000;
/// Stamps jitter by a few milliseconds; only a larger step is a gap (filled
/// with silence) or an overlap (cut), so the track stays on the video's time.
constexpr int64_t toleranceSamples = TrackRecordingSink::sampleRate / 20;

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

/// A piece of sound, or one frame of video already in the encoder's planes.
struct Piece {
    QByteArray data;
    qint64 ns = 0;
    /// A frame's picture; it belongs to whoever holds the piece and goes
    /// back to State::spare.
    AVFrame* picture = nullptr;
};

/// Writes every packet the encoder has ready; an error code or 0.
int drain(AVFormatContext* format, AVCodecContext* codec, AVStream* stream, AVPacket* packet)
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

} // namespace

/// One AAC track of its own.
struct Audio {
    int channels = 0;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    std::deque<Piece> queue; // guarded by State::mutex
    // The rest is the writer thread's.
    std::vector<float> pending; // interleaved, not yet encoded
    int64_t sent = 0;           // samples handed to the encoder
    bool heard = false;
    qint64 buffers = 0;

    ~Audio()
    {
        av_frame_free(&frame);
        avcodec_free_context(&codec);
    }
    /// Where the next sample goes on the movie's time line.
    int64_t end() const { return sent + int64_t(pending.size()) / channels; }
};

/// Everything the writer's thread needs; it outlives the sink object until
/// the thread has ended.
struct State {
    TrackRecordingSink::Config config;
    TrackRecordingSink::Failed failed;
    TrackRecordingSink::Done done;
    QString temp;

    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVStream* videoStream = nullptr;
    /// Used by the thread that hands in the frames: each is converted as it
    /// comes, while the writer encodes the ones before it.
    SwsContext* scale = nullptr;
    AVPacket* packet = nullptr;
    // Only while the movie is encoded on the graphics card: the device, its
    // pool of surfaces and the surface each frame is uploaded to.
    AVBufferRef* hardwareDevice = nullptr;
    AVBufferRef* hardwareFrames = nullptr;
    AVFrame* surface = nullptr;
    std::unique_ptr<Audio> system;
    std::unique_ptr<Audio> microphone;

    std::mutex mutex;
    std::condition_variable wake;
    /// The writer took a frame from a full queue.
    std::condition_variable room;
    std::deque<Piece> videoQueue;
    /// Pictures ready for the next frames, the first made before the first
    /// frame, more when the queue grows.
    std::vector<AVFrame*> spare;
    /// The frames the queue holds at most, and the pictures made so far
    /// (at most two more than that: the encoder's input and the conversion
    /// under way).
    size_t videoCapacity = videoReady;
    size_t pictures = 0;
    AVPixelFormat planes = AV_PIX_FMT_NONE;
    std::optional<qint64> sessionStart;
    /// The stamp of the latest grab handed in before the end, kept or not.
    qint64 lastGrabNs = 0;
    bool finishing = false;
    bool broken = false;
    std::atomic<qint64> skipped{0};
    // The writer thread's.
    qint64 frames = 0;
    int64_t lastPts = -1;
    /// The picture last given to the encoder.
    AVFrame* shown = nullptr;
    /// Slots passed over between frames, and after the last one.
    qint64 missedSlots = 0;

    ~State()
    {
        system.reset();
        microphone.reset();
        av_packet_free(&packet);
        for (Piece& p : videoQueue)
            spare.push_back(p.picture);
        spare.push_back(shown);
        for (AVFrame*& f : spare)
            av_frame_free(&f);
        av_frame_free(&surface);
        sws_freeContext(scale);
        avcodec_free_context(&video);
        av_buffer_unref(&hardwareFrames);
        av_buffer_unref(&hardwareDevice);
        if (format) {
            if (format->pb)
                avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }

    Audio* track(Input input) const
    {
        return input == Input::systemAudio ? system.get() : input == Input::microphone ? microphone.get() : nullptr;
    }
};

namespace {

/// Encodes the piece's picture in its slot; the picture written becomes the
/// shown one, and the piece holds the one before it.
int writeVideo(State& s, Piece& piece, qint64 start)
{
    // The frame's slot on the movie's clock: the next free one when the grab
    // came less than a frame late for it (a late grab is followed by one on
    // time, and rounding would give the second the first's slot), a later
    // one after a real gap. A grab half a frame or more ahead of the next
    // slot shows what that slot will show anyway and is dropped.
    const qint64 frameNs = second / s.config.fps;
    const double exact = double(piece.ns - start) / double(frameNs);
    const int64_t next = s.lastPts + 1;
    int64_t pts = next;
    if (exact < double(next) - 0.5 && s.lastPts >= 0) {
        ++s.skipped;
        return 0;
    }
    if (exact >= double(next) + 1.0)
        pts = int64_t(std::floor(exact));
    int r = 0;
    piece.picture->pts = pts;
    AVFrame* sent = piece.picture;
    if (s.hardwareFrames) {
        av_frame_unref(s.surface);
        r = av_hwframe_get_buffer(s.hardwareFrames, s.surface, 0);
        if (r >= 0)
            r = av_hwframe_transfer_data(s.surface, piece.picture, 0);
        if (r < 0)
            return r;
        s.surface->pts = pts;
        sent = s.surface;
    }
    r = avcodec_send_frame(s.video, sent);
    if (r < 0)
        return r;
    s.missedSlots += pts - next;
    s.lastPts = pts;
    std::swap(s.shown, piece.picture);
    ++s.frames;
    return drain(s.format, s.video, s.videoStream, s.packet);
}

/// Encodes every whole frame of pending sound; with `flush` also the rest
/// (filled up with silence) and the encoder's tail.
int encodeAudio(State& s, Audio& a, bool flush)
{
    const int size = a.codec->frame_size > 0 ? a.codec->frame_size : 1024;
    const size_t ch = size_t(a.channels);
    size_t offset = 0;
    while ((a.pending.size() - offset) / ch >= size_t(size) || (flush && offset < a.pending.size())) {
        const size_t n = std::min(size_t(size), (a.pending.size() - offset) / ch);
        int r = av_frame_make_writable(a.frame);
        if (r < 0)
            return r;
        for (size_t c = 0; c < ch; ++c) {
            auto* out = reinterpret_cast<float*>(a.frame->data[c]);
            for (size_t i = 0; i < size_t(size); ++i)
                out[i] = i < n ? a.pending[offset + i * ch + c] : 0.0f;
        }
        a.frame->pts = a.sent;
        a.sent += size;
        offset += n * ch;
        r = avcodec_send_frame(a.codec, a.frame);
        if (r >= 0)
            r = drain(s.format, a.codec, a.stream, s.packet);
        if (r < 0)
            return r;
    }
    a.pending.erase(a.pending.begin(), a.pending.begin() + qsizetype(offset));
    if (!flush)
        return 0;
    const int r = avcodec_send_frame(a.codec, nullptr);
    return r < 0 ? r : drain(s.format, a.codec, a.stream, s.packet);
}

/// Silence up to `until` on the track's time line, encoded as it goes so a
/// long pause costs no memory.
int padTo(State& s, Audio& a, int64_t until)
{
    while (a.end() < until) {
        const int64_t n = std::min<int64_t>(until - a.end(), 8192);
        a.pending.insert(a.pending.end(), size_t(n) * size_t(a.channels), 0.0f);
        if (const int r = encodeAudio(s, a, false); r < 0)
            return r;
    }
    return 0;
}

int writeAudio(State& s, Audio& a, const Piece& piece, qint64 start)
{
    const int64_t count = piece.data.size() / (2 * a.channels);
    const int64_t at = std::llround(double(piece.ns - start) * TrackRecordingSink::sampleRate / double(second));
    int64_t skip = 0;
    if (!a.heard) {
        // The track begins with the video: silence before the first sound,
        // sound from before the first frame cut away.
        a.heard = true;
        if (at < 0)
            skip = -at;
        else if (const int r = padTo(s, a, at); r < 0)
            return r;
    } else {
        const int64_t step = at - a.end();
        if (step > toleranceSamples) {
            if (const int r = padTo(s, a, at); r < 0)
                return r;
        } else if (step < -toleranceSamples) {
            skip = -step;
        }
    }
    if (skip >= count)
        return 0;
    const auto* in = reinterpret_cast<const qint16*>(piece.data.constData()) + skip * a.channels;
    const size_t values = size_t(count - skip) * size_t(a.channels);
    a.pending.reserve(a.pending.size() + values);
    for (size_t i = 0; i < values; ++i)
        a.pending.push_back(float(in[i]) / 32768.0f);
    ++a.buffers;
    return encodeAudio(s, a, false);
}

/// The end of the movie: sound filled to the video's end, encoders flushed,
/// trailer, close; an error code or 0.
int close(State& s)
{
    // Grabs that fell behind at the end (a busy machine) leave the picture
    // shorter than the sound that went on until the stop: the last picture
    // holds until the sound's end, so that every track lasts as long as the
    // recording.
    int64_t soundEnd = 0;
    for (const Audio* a : {s.system.get(), s.microphone.get()})
        if (a && a->heard)
            soundEnd = std::max(soundEnd, a->end());
    // The track's length follows its decoding times, which trail the
    // pictures' by the encoder's reordering, so the picture is repeated in
    // the last few slots rather than once at the end.
    const int64_t lastSlot = soundEnd * s.config.fps / TrackRecordingSink::sampleRate;
    if (s.lastPts >= 0 && lastSlot > s.lastPts + 1) {
        AVFrame* last = s.hardwareFrames ? s.surface : s.shown;
        for (int64_t slot = std::max(s.lastPts + 1, lastSlot - 3); slot <= lastSlot; ++slot) {
            last->pts = slot;
            int r = avcodec_send_frame(s.video, last);
            if (r >= 0)
                r = drain(s.format, s.video, s.videoStream, s.packet);
            if (r < 0)
                return r;
        }
        s.lastPts = lastSlot - 1; // the length the sound is filled to
    }
    const int64_t videoEnd = (s.lastPts + 1) * TrackRecordingSink::sampleRate / s.config.fps;
    for (Audio* a : {s.system.get(), s.microphone.get()}) {
        if (!a)
            continue;
        int r = padTo(s, *a, videoEnd);
        if (r >= 0)
            r = encodeAudio(s, *a, true);
        if (r < 0)
            return r;
    }
    int r = avcodec_send_frame(s.video, nullptr);
    if (r >= 0)
        r = drain(s.format, s.video, s.videoStream, s.packet);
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

/// The oldest piece waiting in any queue, taken out of it: its track (none
/// for a frame of video) and the session's start at that moment.
struct Taken {
    Piece piece;
    Audio* audio = nullptr;
    qint64 start = 0;
};

/// Waits for a piece; nothing once the end is asked for and every queue is
/// empty. A frame taken from the video queue makes room for the grab.
std::optional<Taken> takeOldest(State& s)
{
    std::unique_lock lock(s.mutex);
    auto fronts = [&] {
        std::deque<Piece>* oldest = s.videoQueue.empty() ? nullptr : &s.videoQueue;
        Audio* of = nullptr;
        for (Audio* a : {s.system.get(), s.microphone.get()}) {
            if (a && !a->queue.empty() && (!oldest || a->queue.front().ns < oldest->front().ns)) {
                oldest = &a->queue;
                of = a;
            }
        }
        return std::pair{oldest, of};
    };
    s.wake.wait(lock, [&] { return s.finishing || fronts().first; });
    const auto [from, of] = fronts();
    if (!from)
        return std::nullopt;
    Taken taken{std::move(from->front()), of, 0};
    from->pop_front();
    if (!taken.audio)
        s.room.notify_one();
    taken.start = s.sessionStart.value_or(0);
    return taken;
}

/// After a write failed: the movie is broken, the queued pictures go back to
/// the spare ones and the waiting sound is dropped; a grab held back by the
/// full queue goes on.
void breakOff(State& s)
{
    std::lock_guard lock(s.mutex);
    s.broken = true;
    for (Piece& p : s.videoQueue)
        s.spare.push_back(p.picture);
    s.videoQueue.clear();
    s.room.notify_all();
    for (Audio* a : {s.system.get(), s.microphone.get()})
        if (a)
            a->queue.clear();
}

/// Writes the pieces oldest first until the end; after the first failure the
/// pieces are only taken and their pictures given back. That failure's
/// reason (already reported to `failed`), or empty.
QString writeQueued(State& s)
{
    QString failure;
    while (std::optional<Taken> taken = takeOldest(s)) {
        if (failure.isEmpty()) {
            const int r = taken->audio ? writeAudio(s, *taken->audio, taken->piece, taken->start)
                                       : writeVideo(s, taken->piece, taken->start);
            if (r < 0) {
                failure = reason(r);
                breakOff(s);
                if (s.failed)
                    s.failed(failure);
            }
        }
        if (!taken->audio && taken->piece.picture) {
            std::lock_guard lock(s.mutex);
            s.spare.push_back(taken->piece.picture);
        }
    }
    return failure;
}

/// True when the session started and a frame was written; then the slots
/// after the last frame up to the last grab count as missed.
bool countEndSlots(State& s)
{
    std::lock_guard lock(s.mutex);
    const bool started = s.sessionStart.has_value() && s.frames > 0;
    // Grabs dropped at the end leave the slots up to the last one empty.
    if (started) {
        const int64_t lastGrabSlot = std::llround(double(s.lastGrabNs - *s.sessionStart) / double(second / s.config.fps));
        s.missedSlots += std::max<int64_t>(0, lastGrabSlot - s.lastPts);
    }
    return started;
}

TrackRecordingSummary summaryOf(const State& s, const QString& path)
{
    TrackRecordingSummary summary;
    summary.url = path;
    summary.videoFrames = s.frames;
    summary.systemAudioBuffers = s.system ? s.system->buffers : 0;
    summary.microphoneBuffers = s.microphone ? s.microphone->buffers : 0;
    summary.skippedBuffers = s.skipped;
    summary.missedSlots = s.missedSlots;
    return summary;
}

/// Without an earlier failure the movie is closed and placed under its
/// name; the summary then, else the failure with the temporary removed.
TrackRecordingSink::Result closeAndPlace(State& s, QString failure)
{
    if (failure.isEmpty()) {
        if (const int r = close(s); r < 0)
            failure = reason(r);
    }
    TrackRecordingSink::Result result;
    if (failure.isEmpty()) {
        if (const std::optional<QString> path = place(s))
            result.summary = summaryOf(s, *path);
        else
            failure = QString::fromLocal8Bit(std::strerror(errno));
    }
    if (!result.summary) {
        if (s.format && s.format->pb)
            avio_closep(&s.format->pb);
        QFile::remove(s.temp);
        result.failure = failure;
    }
    return result;
}

/// Hands the result to `done`, taken out under the lock: finish() sets it
/// from another thread.
void reportDone(State& s, const TrackRecordingSink::Result& result)
{
    TrackRecordingSink::Done done;
    {
        std::lock_guard lock(s.mutex);
        done = std::move(s.done);
    }
    if (done)
        done(result);
}

void countEnded()
{
    Running& r = running();
    std::lock_guard lock(r.mutex);
    --r.count;
    r.ended.notify_all();
}

/// The writer's thread. `state` is the thread's own reference, so the state
/// stays while the handle and the sink are gone; the thread counts as ended
/// only after `done` has had the result.
void run(const std::shared_ptr<State>& state)
{
    pthread_setname_np(pthread_self(), "quellix-tracks");
    ThreadPriority::raise(ThreadPriority::currentThread(), ThreadPriority::encodeNice);
    State& s = *state;
    QString failure = writeQueued(s);
    const bool started = countEndSlots(s);
    if (failure.isEmpty() && !started)
        failure = QStringLiteral("Keine vollständigen Videobilder empfangen.");
    reportDone(s, closeAndPlace(s, failure));
    countEnded();
}

/// An AAC encoder and its track; false when either cannot be made.
bool addAudio(State& s, Audio& a, int channels)
{
    const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!aac)
        return false;
    a.channels = channels;
    a.codec = avcodec_alloc_context3(aac);
    if (!a.codec)
        return false;
    a.codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
    a.codec->sample_rate = TrackRecordingSink::sampleRate;
    av_channel_layout_default(&a.codec->ch_layout, channels);
    a.codec->bit_rate = 96000 * channels;
    a.codec->time_base = AVRational{1, TrackRecordingSink::sampleRate};
    if (s.format->oformat->flags & AVFMT_GLOBALHEADER)
        a.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(a.codec, aac, nullptr) < 0)
        return false;
    a.stream = avformat_new_stream(s.format, nullptr);
    if (!a.stream)
        return false;
    a.stream->time_base = a.codec->time_base;
    if (avcodec_parameters_from_context(a.stream->codecpar, a.codec) < 0)
        return false;
    a.frame = av_frame_alloc();
    if (!a.frame)
        return false;
    a.frame->format = AV_SAMPLE_FMT_FLTP;
    a.frame->sample_rate = TrackRecordingSink::sampleRate;
    a.frame->nb_samples = a.codec->frame_size > 0 ? a.codec->frame_size : 1024;
    if (av_channel_layout_copy(&a.frame->ch_layout, &a.codec->ch_layout) < 0)
        return false;
    return av_frame_get_buffer(a.frame, 0) >= 0;
}

/// HEVC through VA-API: false, with nothing left behind, where the machine
/// has no graphics card that opens the encoder at this size.
bool addHardwareHevc(State& s)
{
    const AVCodec* hevc = avcodec_find_encoder_by_name("hevc_vaapi");
    if (!hevc || av_hwdevice_ctx_create(&s.hardwareDevice, AV_HWDEVICE_TYPE_VAAPI, nullptr, nullptr, 0) < 0)
        return false;
    auto undo = [&s] {
        avcodec_free_context(&s.video);
        av_buffer_unref(&s.hardwareFrames);
        av_buffer_unref(&s.hardwareDevice);
        return false;
    };
    s.hardwareFrames = av_hwframe_ctx_alloc(s.hardwareDevice);
    if (!s.hardwareFrames)
        return undo();
    auto* frames = reinterpret_cast<AVHWFramesContext*>(s.hardwareFrames->data);
    frames->format = AV_PIX_FMT_VAAPI;
    frames->sw_format = AV_PIX_FMT_NV12;
    frames->width = s.config.size.width();
    frames->height = s.config.size.height();
    frames->initial_pool_size = 8;
    if (av_hwframe_ctx_init(s.hardwareFrames) < 0)
        return undo();
    s.video = avcodec_alloc_context3(hevc);
    if (!s.video)
        return undo();
    s.video->width = s.config.size.width();
    s.video->height = s.config.size.height();
    s.video->time_base = AVRational{1, s.config.fps};
    s.video->framerate = AVRational{s.config.fps, 1};
    s.video->pix_fmt = AV_PIX_FMT_VAAPI;
    s.video->gop_size = s.config.fps * 2;
    s.video->hw_frames_ctx = av_buffer_ref(s.hardwareFrames);
    if (!s.video->hw_frames_ctx)
        return undo();
    if (s.format->oformat->flags & AVFMT_GLOBALHEADER)
        s.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(s.video, hevc, nullptr) < 0)
        return undo();
    return true;
}

/// The first movie of a run would pay for the encoder's and the colour
/// conversion's code coming in from the disk while its first frames wait:
/// a throwaway encoder takes that once, before any grab begins.
void warmUp()
{
    static std::once_flag once;
    std::call_once(once, [] {
        constexpr int side = 128;
        const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
        AVCodecContext* c = h264 ? avcodec_alloc_context3(h264) : nullptr;
        AVFrame* frame = av_frame_alloc();
        AVPacket* packet = av_packet_alloc();
        std::vector<uint8_t> bgrx(size_t(side) * side * 4);
        SwsContext* scale = sws_getContext(side, side, AV_PIX_FMT_BGR0, side, side, AV_PIX_FMT_YUV420P, SWS_POINT, nullptr,
                                           nullptr, nullptr);
        if (c && frame && packet && scale) {
            c->width = side;
            c->height = side;
            c->time_base = AVRational{1, 30};
            c->framerate = AVRational{30, 1};
            c->pix_fmt = AV_PIX_FMT_YUV420P;
            c->thread_count = 1;
            av_opt_set(c->priv_data, "preset", "veryfast", 0);
            av_opt_set(c->priv_data, "tune", "zerolatency", 0);
            frame->format = AV_PIX_FMT_YUV420P;
            frame->width = side;
            frame->height = side;
            if (avcodec_open2(c, h264, nullptr) >= 0 && av_frame_get_buffer(frame, 0) >= 0) {
                for (int n = 0; n < 24; ++n) {
                    for (size_t i = 0; i < bgrx.size(); ++i)
                        bgrx[i] = uint8_t((i * 7 + size_t(n) * 13) ^ (i >> 9));
                    const uint8_t* src[1] = {bgrx.data()};
                    const int stride[1] = {side * 4};
                    if (av_frame_make_writable(frame) < 0)
                        break;
                    sws_scale(scale, src, stride, 0, side, frame->data, frame->linesize);
                    frame->pts = n;
                    avcodec_send_frame(c, frame);
                    while (avcodec_receive_packet(c, packet) >= 0)
                        av_packet_unref(packet);
                }
                avcodec_send_frame(c, nullptr);
                while (avcodec_receive_packet(c, packet) >= 0)
                    av_packet_unref(packet);
            }
        }
        sws_freeContext(scale);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&c);
    });
}

/// The video encoder and its track; false when it cannot be made.
bool addVideo(State& s)
{
    const QSize size = s.config.size;
    if (s.config.hardwareHevc && addHardwareHevc(s)) {
        s.videoStream = avformat_new_stream(s.format, nullptr);
        if (!s.videoStream)
            return false;
        s.videoStream->time_base = s.video->time_base;
        if (avcodec_parameters_from_context(s.videoStream->codecpar, s.video) < 0)
            return false;
        // The tag QuickTime players look for.
        s.videoStream->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');
        return true;
    }
    const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
    if (!h264)
        h264 = avcodec_find_encoder(AV_CODEC_ID_H264);
    if (!h264)
        return false;
    warmUp();
    s.video = avcodec_alloc_context3(h264);
    if (!s.video)
        return false;
    s.video->width = size.width();
    s.video->height = size.height();
    s.video->time_base = AVRational{1, s.config.fps};
    s.video->framerate = AVRational{s.config.fps, 1};
    s.video->pix_fmt = AV_PIX_FMT_YUV420P;
    s.video->gop_size = s.config.fps * 2;
    if (s.format->oformat->flags & AVFMT_GLOBALHEADER)
        s.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(s.video->priv_data, "preset", "veryfast", 0);
    av_opt_set(s.video->priv_data, "crf", "23", 0);
    // Each frame is encoded as it comes, with no look-ahead: the encoder's
    // work stays even from the first frame on. With the look-ahead the first
    // second's frames were worked off in bursts, and on crowded cores the grab (which waits
    // for the X server beside them) missed frames there. A desktop recording
    // keeps about its size and fidelity (smaller with two threads, a little
    // larger with twelve).
    av_opt_set(s.video->priv_data, "tune", "zerolatency", 0);
    // Yet a frame a thread rather than the tuning's slices of one frame: with
    // slices every frame waits for its slowest slice before the next may
    // begin, and on crowded cores, where one of them is held up behind
    // another program, the encoder fell behind the grab for seconds (a full
    // screen on two busy cores: the queue full and a frame in six lost).
    // Frames in threads of their own go on while one of them waits; without
    // look-ahead and B-frames each still goes in as it comes.
    av_opt_set(s.video->priv_data, "x264-params", "sliced-threads=0", 0);
    // As many encoder threads as the cores allow: the library's default is
    // one, which cannot keep up with a full screen at 30 frames a second.
    s.video->thread_count = 0;
    // The encoder's threads start here: they run at the writer's level.
    {
        const ThreadPriority::ScopedLevelForNewThreads encoder("quellix-encoder", ThreadPriority::encodeNice);
        if (avcodec_open2(s.video, h264, nullptr) < 0)
            return false;
    }
    s.videoStream = avformat_new_stream(s.format, nullptr);
    if (!s.videoStream)
        return false;
    s.videoStream->time_base = s.video->time_base;
    return avcodec_parameters_from_context(s.videoStream->codecpar, s.video) >= 0;
}

/// Makes the hidden temporary file beside the target that the movie is
/// written to; why not, if it cannot be made.
std::optional<QString> makeTempFile(State& s, const QFileInfo& target)
{
    QTemporaryFile temp(target.absoluteDir().filePath(QLatin1Char('.') + target.fileName() + QStringLiteral(".XXXXXX")));
    temp.setAutoRemove(false);
    if (!temp.open())
        return temp.errorString();
    s.temp = temp.fileName();
    // The recording is a document of the user, as a screenshot is; the
    // temporary's 0600 would stay with it.
    if (::fchmod(temp.handle(), mode_t(SafeFile::documentMode())) != 0)
        return SafeFile::reason(errno);
    return std::nullopt;
}

std::optional<QString> addTracks(State& s)
{
    // The tracks in this order: video, the computer's sound, the microphone.
    if (!addVideo(s))
        return QStringLiteral("Videoformat wird vom MOV-Writer nicht unterstützt.");
    if (s.config.systemAudio) {
        s.system = std::make_unique<Audio>();
        if (!addAudio(s, *s.system, TrackRecordingSink::systemAudioChannels))
            return QStringLiteral("Eine separate Audiospur konnte nicht angelegt werden.");
    }
    if (s.config.microphone) {
        s.microphone = std::make_unique<Audio>();
        if (!addAudio(s, *s.microphone, TrackRecordingSink::microphoneChannels))
            return QStringLiteral("Eine separate Audiospur konnte nicht angelegt werden.");
    }
    return std::nullopt;
}

/// The MOV file in the temporary file with its tracks and header; why not.
std::optional<QString> createMovie(State& s)
{
    const QByteArray path = QFile::encodeName(s.temp);
    int r = avformat_alloc_output_context2(&s.format, nullptr, "mov", path.constData());
    if (r < 0)
        return reason(r);
    if (const std::optional<QString> why = addTracks(s))
        return why;
    r = avio_open(&s.format->pb, path.constData(), AVIO_FLAG_WRITE);
    if (r < 0)
        return reason(r);
    r = avformat_write_header(s.format, nullptr);
    if (r < 0)
        return reason(r);
    return std::nullopt;
}

/// One picture in the encoder's planes, its memory touched so that the
/// conversion into it does not wait for pages to come in; nothing when the
/// memory is not there.
AVFrame* makePicture(const State& s)
{
    AVFrame* picture = av_frame_alloc();
    if (!picture)
        return nullptr;
    picture->format = s.planes;
    picture->width = s.config.size.width();
    picture->height = s.config.size.height();
    if (av_frame_get_buffer(picture, 0) < 0) {
        av_frame_free(&picture);
        return nullptr;
    }
    for (int plane = 0; plane < AV_NUM_DATA_POINTERS && picture->buf[plane]; ++plane)
        std::memset(picture->buf[plane]->data, 0, picture->buf[plane]->size);
    return picture;
}

std::optional<QString> makeSparePictures(State& s, AVPixelFormat planes)
{
    s.planes = planes;
    const int bytes = av_image_get_buffer_size(planes, s.config.size.width(), s.config.size.height(), 32);
    const qint64 fit = bytes > 0 ? videoBudget / bytes - 2 : qint64(videoReady);
    s.videoCapacity = size_t(std::max<qint64>(qint64(videoReady), std::min<qint64>(s.config.fps, fit)));
    // The pictures for the first frames, made now: the first frames do not
    // wait for memory to come in.
    for (size_t i = 0; i < videoReady + 2; ++i) {
        AVFrame* picture = makePicture(s);
        if (!picture)
            return reason(AVERROR(ENOMEM));
        s.spare.push_back(picture);
        ++s.pictures;
    }
    return std::nullopt;
}

/// The conversion of the grabs, the packet, the surface for the graphics
/// card and the spare pictures; why not.
std::optional<QString> prepareFrames(State& s)
{
    const QSize size = s.config.size;
    // The graphics card takes its surfaces in NV12.
    const AVPixelFormat planes = s.hardwareFrames ? AV_PIX_FMT_NV12 : AV_PIX_FMT_YUV420P;
    s.scale = sws_getContext(size.width(), size.height(), AV_PIX_FMT_BGR0, size.width(), size.height(), planes,
                             SWS_POINT, nullptr, nullptr, nullptr);
    s.packet = av_packet_alloc();
    if (s.hardwareFrames)
        s.surface = av_frame_alloc();
    if (!s.scale || !s.packet || (s.hardwareFrames && !s.surface))
        return reason(AVERROR(ENOMEM));
    return makeSparePictures(s, planes);
}

/// Starts the writer's thread with its own reference to the state; it
/// counts as running from here until run() has ended.
void startWriter(const std::shared_ptr<State>& s)
{
    {
        std::lock_guard lock(running().mutex);
        ++running().count;
    }
    std::thread(run, s).detach();
}

} // namespace

Handle open(const TrackRecordingSink::Config& config, TrackRecordingSink::Failed failed, QString* error)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return Handle{};
    };
    // The encoders' statistics would fill the program's log at every movie.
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
    s->failed = std::move(failed);
    if (const std::optional<QString> why = makeTempFile(*s, target))
        return fail(*why);
    // The state goes first, closing the file, then the file.
    auto cleanUp = [&](const QString& why) {
        const QString temp = s->temp;
        s.reset();
        QFile::remove(temp);
        return fail(why);
    };
    if (const std::optional<QString> why = createMovie(*s))
        return cleanUp(*why);
    if (const std::optional<QString> why = prepareFrames(*s))
        return cleanUp(*why);
    startWriter(s);
    return Handle{std::move(s)};
}

bool waitForAll(int milliseconds)
{
    Running& r = running();
    std::unique_lock lock(r.mutex);
    return r.ended.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return r.count == 0; });
}

void Handle::appendVideo(const unsigned char* pixels, int stride, QSize size, qint64 monotonicNs) const
{
    State& s = *state;
    if (size != s.config.size || stride < size.width() * 4 || monotonicNs <= 0) {
        ++s.skipped;
        return;
    }
    AVFrame* picture = nullptr;
    {
        std::unique_lock lock(s.mutex);
        const bool roomy = s.room.wait_for(lock, videoWait, [&] {
            return s.finishing || s.broken || s.videoQueue.size() < s.videoCapacity;
        });
        if (s.finishing || s.broken)
            return;
        s.lastGrabNs = std::max(s.lastGrabNs, monotonicNs);
        if (roomy && s.spare.empty() && s.pictures < s.videoCapacity + 2) {
            // The queue grows: one picture more, made outside the lock.
            ++s.pictures;
            lock.unlock();
            picture = makePicture(s);
            lock.lock();
            if (!picture)
                --s.pictures;
        } else if (roomy && !s.spare.empty()) {
            picture = s.spare.back();
            s.spare.pop_back();
        }
        if (!picture) {
            ++s.skipped;
            return;
        }
    }
    // Converted here, on the grab's thread, while the writer encodes the
    // frames before it; the grab's pixels are read once.
    const bool converted = av_frame_make_writable(picture) >= 0;
    if (converted) {
        const uint8_t* src[1] = {pixels};
        const int strides[1] = {stride};
        sws_scale(s.scale, src, strides, 0, size.height(), picture->data, picture->linesize);
    }
    {
        std::lock_guard lock(s.mutex);
        const bool late = s.finishing || s.broken || (s.sessionStart && monotonicNs < *s.sessionStart);
        if (!converted || late) {
            if (!converted)
                ++s.skipped;
            s.spare.push_back(picture);
            return;
        }
        if (!s.sessionStart)
            s.sessionStart = monotonicNs;
        s.videoQueue.push_back(Piece{{}, monotonicNs, picture});
    }
    s.wake.notify_one();
}

void Handle::appendAudio(Input input, const char* pcm, qsizetype bytes, qint64 monotonicNs) const
{
    State& s = *state;
    Audio* a = s.track(input);
    if (!a)
        return;
    if (monotonicNs <= 0) {
        ++s.skipped;
        return;
    }
    const qsizetype frames = bytes / (2 * a->channels);
    if (frames <= 0)
        return;
    {
        std::lock_guard lock(s.mutex);
        // Sound before the first frame, or wholly older than it, is not part
        // of the movie and counts nowhere.
        if (s.finishing || s.broken || !s.sessionStart)
            return;
        if (monotonicNs + frames * second / TrackRecordingSink::sampleRate <= *s.sessionStart)
            return;
        if (a->queue.size() >= audioCapacity) {
            ++s.skipped;
            return;
        }
        a->queue.push_back(Piece{QByteArray(pcm, frames * 2 * a->channels), monotonicNs});
    }
    s.wake.notify_one();
}

bool Handle::finish(TrackRecordingSink::Done done) const
{
    {
        std::lock_guard lock(state->mutex);
        if (state->finishing)
            return false;
        state->finishing = true;
        state->done = std::move(done);
    }
    state->wake.notify_one();
    state->room.notify_all();
    return true;
}

} // namespace TrackEngine
