#pragma once

#include "kit/export.h"

#include "features/zeru/rules/zeru_types.h"

QUELLIX_EXPORT_BEGIN

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
}

#include <QString>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>

/// Small owners of FFmpeg objects and the pieces every media operation
/// shares: opening outside files safely, decoding, filtering, sampling at a
/// fixed frame rate and writing H.264/AAC or copied streams. Any thread;
/// each object has one owner.
namespace Av {

struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct CodecFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
using Frame = std::unique_ptr<AVFrame, FrameFree>;
using Packet = std::unique_ptr<AVPacket, PacketFree>;
using Codec = std::unique_ptr<AVCodecContext, CodecFree>;
inline Frame frame() { return Frame(av_frame_alloc()); }
inline Packet packet() { return Packet(av_packet_alloc()); }

/// The largest picture a video may have before it is decoded.
inline constexpr qint64 maxPixels = 8192LL * 8192LL;

/// A media file opened for reading: only local files and the container
/// formats of video and audio (no playlists, no references to other files
/// or the network), with its first video and audio streams.
class Input {
public:
    ~Input();
    /// Nothing when the file is no readable media file.
    static std::unique_ptr<Input> open(const QString& path, ZeruEngine::Failure* failure = nullptr);

    AVFormatContext* format = nullptr;
    int video = -1;
    int audio = -1;

    AVStream* videoStream() const { return video >= 0 ? format->streams[video] : nullptr; }
    AVStream* audioStream() const { return audio >= 0 ? format->streams[audio] : nullptr; }
    /// Seconds; 0 when unknown.
    double duration() const;
    /// The video's length in seconds (its stream's, else the file's).
    double videoDuration() const;
    /// The clockwise turn of the picture the display matrix asks for: 0, 90, 180 or 270.
    int rotation() const;
    /// The picture size as shown (turned, square pixels).
    QSize displaySize() const;
    /// The nominal frame rate, 30 when unknown.
    AVRational frameRate() const;
    /// Seconds of the stream's first timestamp.
    double startTime(int stream) const;
    /// Seeks so that decoding starts at or before `seconds`.
    void seek(double seconds);
};

/// A decoder for one stream of an input.
Codec openDecoder(const AVStream* stream);

/// Decoded frames of a stream, in order, fed from the input's packets.
/// `each` gets every frame; returning false stops.
bool decodeAll(Input& input, const std::function<bool(int stream, AVFrame* frame)>& each,
               AVCodecContext* videoDecoder, AVCodecContext* audioDecoder, const std::atomic<bool>* cancel);

/// A filter chain from a buffer source to a buffer sink.
class Graph {
public:
    ~Graph();
    /// Video frames of the decoder through `chain` ("null" for none).
    bool video(const AVCodecContext* decoder, AVRational timeBase, const std::string& chain);
    /// Video frames of a given format and size (frames made by us).
    bool video(AVPixelFormat format, int width, int height, AVRational timeBase, const std::string& chain);
    /// Audio frames of the decoder through `chain`; the sink hands out
    /// frames of `frameSize` samples when given.
    bool audio(const AVCodecContext* decoder, AVRational timeBase, const std::string& chain, int frameSize = 0);
    int push(AVFrame* frame);
    int close();
    /// 0 with a frame, AVERROR(EAGAIN) or AVERROR_EOF without.
    int pull(AVFrame* frame);
    AVRational outTimeBase() const;

private:
    bool build(const std::string& sourceArgs, const char* source, const char* sink, const std::string& chain);
    AVFilterGraph* m_graph = nullptr;
    AVFilterContext* m_source = nullptr;
    AVFilterContext* m_sink = nullptr;
};

/// The filters that turn a picture upright for a clockwise turn.
std::string uprightFilters(int rotation);

/// Emits frames at a fixed rate: the frame shown at time n ÷ rate is the
/// latest fed frame whose time is at or before it (the first frame fills
/// the start). Times are seconds relative to the stretch's start.
class Sampler {
public:
    /// `count` frames, the n-th shown at timeOf(n).
    Sampler(std::function<double(qint64)> timeOf, qint64 count) : m_timeOf(std::move(timeOf)), m_count(count) {}
    /// Frames at n ÷ rate over a stretch of `length` seconds (at least one).
    static Sampler steady(AVRational rate, double length)
    {
        const double r = av_q2d(rate);
        const qint64 count = std::max<qint64>(1, static_cast<qint64>(std::ceil(length * r - 1e-6)));
        return Sampler([r](qint64 n) { return double(n) / r; }, count);
    }
    using Emit = std::function<bool(AVFrame* frame, qint64 index)>;
    bool feed(AVFrame* frame, double time, const Emit& emit);
    /// Emits the rest with the last frame; false when no frame came at all.
    bool finish(const Emit& emit);
    qint64 emitted() const { return m_next; }
    qint64 count() const { return m_count; }
    bool complete() const { return m_next >= m_count; }

private:
    bool due(qint64 n, double before) const;
    std::function<double(qint64)> m_timeOf;
    qint64 m_count;
    qint64 m_next = 0;
    Frame m_previous;
};

/// An output file with H.264 video and AAC audio encoded from frames, or
/// streams copied as they are.
class Writer {
public:
    static constexpr int sampleRate = 48000;
    ~Writer();
    /// `muxer`: "mp4", "mov", "ipod" (m4a).
    bool open(const QString& path, const char* muxer);
    bool addVideo(int width, int height, AVRational rate);
    bool addAudio();
    /// A stream copied from the input; its index in the output.
    int addCopy(const AVStream* in);
    bool start();
    /// A yuv420p frame of the video size at frame `index`.
    bool video(const AVFrame* frame, qint64 index);
    /// Stereo float-planar frames at 48 kHz; at most `limit` samples of it
    /// are taken (the rest is dropped).
    bool audio(const AVFrame* frame, qint64 limit = -1);
    bool silence(qint64 samples);
    qint64 audioSamples() const { return m_audioPushed; }
    bool copy(AVPacket* packet, AVRational inTimeBase, int outStream);
    bool finish();
    bool hasAudio() const { return m_audio != nullptr; }

private:
    bool drain(AVCodecContext* codec, AVStream* stream);
    bool encodeAudio(bool flush);
    AVFormatContext* m_format = nullptr;
    Codec m_video;
    Codec m_audio;
    AVStream* m_videoStream = nullptr;
    AVStream* m_audioStream = nullptr;
    AVAudioFifo* m_fifo = nullptr;
    qint64 m_audioPushed = 0;
    qint64 m_audioEncoded = 0;
    bool m_started = false;
};

/// H.264 video for the containers; whether a stream can be copied into one.
bool fitsContainer(AVCodecID codec, const char* muxer);

} // namespace Av

QUELLIX_EXPORT_END
