// A video consumer on libpipewire for screen casts: one stream on the
// remote the desktop portal opened, mapped shared-memory buffers only.

#include "platform/pipewire/pipewire_module_api.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>
#pragma GCC diagnostic pop

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>

namespace {

struct Stream {
    PipeWireFrameSink sink{};
    pw_thread_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    pw_stream* stream = nullptr;
    spa_hook coreListener{};
    spa_hook streamListener{};
    PipeWirePixels layout = PipeWirePixels::bgrx;
    int width = 0;
    int height = 0;
    bool negotiated = false;
    bool streamed = false;
    // Set under the loop's lock by close(); nothing is reported after it.
    bool closing = false;
    bool ended = false;
};

void end(Stream* s, const char* reason)
{
    if (s->closing || s->ended)
        return;
    s->ended = true;
    s->sink.ended(s->sink.context, reason);
}

void onParamChanged(void* data, uint32_t id, const spa_pod* param)
{
    auto* s = static_cast<Stream*>(data);
    if (!param || id != SPA_PARAM_Format)
        return;
    uint32_t mediaType = 0;
    uint32_t mediaSubtype = 0;
    if (spa_format_parse(param, &mediaType, &mediaSubtype) < 0 || mediaType != SPA_MEDIA_TYPE_video
        || mediaSubtype != SPA_MEDIA_SUBTYPE_raw)
        return;
    spa_video_info_raw info{};
    if (spa_format_video_raw_parse(param, &info) < 0)
        return;
    switch (info.format) {
    case SPA_VIDEO_FORMAT_BGRx: s->layout = PipeWirePixels::bgrx; break;
    case SPA_VIDEO_FORMAT_BGRA: s->layout = PipeWirePixels::bgra; break;
    case SPA_VIDEO_FORMAT_RGBx: s->layout = PipeWirePixels::rgbx; break;
    case SPA_VIDEO_FORMAT_RGBA: s->layout = PipeWirePixels::rgba; break;
    default:
        end(s, "Der Compositor bietet das Bild in keinem lesbaren Pixelformat an.");
        return;
    }
    s->width = int(info.size.width);
    s->height = int(info.size.height);
    s->negotiated = true;

    // Memory this process can read; a compositor that can only hand out
    // DMA-BUF fails the negotiation here and says so through the state.
    uint8_t buffer[512];
    spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
    const spa_pod* params[1];
    params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers, SPA_POD_CHOICE_RANGE_Int(8, 2, 16),
        SPA_PARAM_BUFFERS_blocks, SPA_POD_Int(1), SPA_PARAM_BUFFERS_dataType,
        SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemPtr) | (1 << SPA_DATA_MemFd))));
    pw_stream_update_params(s->stream, params, 1);
}

void onProcess(void* data)
{
    auto* s = static_cast<Stream*>(data);
    pw_buffer* b = pw_stream_dequeue_buffer(s->stream);
    if (!b)
        return;
    const spa_buffer* buf = b->buffer;
    if (buf->n_datas >= 1 && s->negotiated && !s->closing) {
        const spa_data& d = buf->datas[0];
        if (d.type == SPA_DATA_DmaBuf) {
            end(s, "Der Compositor liefert das Bild nur als DMA-BUF, das Quellix nicht lesen kann.");
        } else if (d.data && d.chunk && d.maxsize > 0 && d.chunk->size > 0 && !(d.chunk->flags & SPA_CHUNK_FLAG_CORRUPTED)) {
            const int stride = d.chunk->stride > 0 ? int(d.chunk->stride) : s->width * 4;
            const uint32_t offset = d.chunk->offset % d.maxsize;
            // A buffer shorter than the negotiated picture is left out.
            if (qint64(offset) + qint64(stride) * s->height <= qint64(d.maxsize) && stride >= s->width * 4) {
                const PipeWireFrame frame{static_cast<const unsigned char*>(d.data) + offset, stride, s->width, s->height,
                                          s->layout};
                s->streamed = true;
                s->sink.frame(s->sink.context, &frame);
            }
        }
    }
    pw_stream_queue_buffer(s->stream, b);
}

void onStateChanged(void* data, pw_stream_state, pw_stream_state state, const char* error)
{
    auto* s = static_cast<Stream*>(data);
    if (state == PW_STREAM_STATE_ERROR) {
        char reason[256];
        if (!s->negotiated) {
            // Nothing this side can read was on offer, as with a compositor
            // that hands out DMA-BUF only.
            std::snprintf(reason, sizeof reason,
                          "Der Compositor bietet das Bild nicht in lesbarem Speicher an (nur DMA-BUF?): %s",
                          error ? error : "keine Einigung");
        } else {
            std::snprintf(reason, sizeof reason, "Der Bildschirm-Stream ist abgebrochen: %s", error ? error : "unbekannter Fehler");
        }
        end(s, reason);
    } else if (state == PW_STREAM_STATE_UNCONNECTED && s->streamed) {
        end(s, "Die Bildschirmfreigabe wurde beendet.");
    }
}

void onCoreError(void* data, uint32_t id, int, int res, const char* message)
{
    auto* s = static_cast<Stream*>(data);
    // Errors of other objects (a sync, a stray node) leave the stream alone.
    if (id != PW_ID_CORE && res != -EPIPE)
        return;
    char reason[256];
    std::snprintf(reason, sizeof reason, "Die Verbindung zu PipeWire ist abgebrochen: %s", message ? message : "");
    end(s, reason);
}

const pw_stream_events streamEvents = [] {
    pw_stream_events e{};
    e.version = PW_VERSION_STREAM_EVENTS;
    e.state_changed = onStateChanged;
    e.param_changed = onParamChanged;
    e.process = onProcess;
    return e;
}();

const pw_core_events coreEvents = [] {
    pw_core_events e{};
    e.version = PW_VERSION_CORE_EVENTS;
    e.error = onCoreError;
    return e;
}();

void destroy(Stream* s)
{
    if (s->loop) {
        pw_thread_loop_lock(s->loop);
        s->closing = true;
        if (s->stream) {
            pw_stream_disconnect(s->stream);
            pw_stream_destroy(s->stream);
        }
        if (s->core)
            pw_core_disconnect(s->core);
        pw_thread_loop_unlock(s->loop);
        pw_thread_loop_stop(s->loop);
    }
    if (s->context)
        pw_context_destroy(s->context);
    if (s->loop)
        pw_thread_loop_destroy(s->loop);
    delete s;
}

void* openStream(int fd, quint32 node, PipeWireFrameSink sink, char* error, int errorSize)
{
    static std::once_flag once;
    std::call_once(once, [] { pw_init(nullptr, nullptr); });
    auto fail = [&](Stream* s, const char* why) -> void* {
        std::snprintf(error, size_t(errorSize), "%s", why);
        if (s)
            destroy(s);
        return nullptr;
    };
    auto* s = new Stream;
    s->sink = sink;
    s->loop = pw_thread_loop_new("quellix-pipewire", nullptr);
    if (!s->loop) {
        ::close(fd);
        return fail(s, "PipeWire lässt sich nicht starten.");
    }
    s->context = pw_context_new(pw_thread_loop_get_loop(s->loop), nullptr, 0);
    if (!s->context) {
        ::close(fd);
        return fail(s, "PipeWire lässt sich nicht starten.");
    }
    if (pw_thread_loop_start(s->loop) < 0) {
        ::close(fd);
        return fail(s, "PipeWire lässt sich nicht starten.");
    }
    pw_thread_loop_lock(s->loop);
    // The core owns the descriptor from here on, also when it fails.
    s->core = pw_context_connect_fd(s->context, fd, nullptr, 0);
    if (!s->core) {
        pw_thread_loop_unlock(s->loop);
        return fail(s, "Die Verbindung zu PipeWire liess sich nicht herstellen.");
    }
    pw_core_add_listener(s->core, &s->coreListener, &coreEvents, s);
    s->stream = pw_stream_new(s->core, "Quellix Bildschirmaufnahme",
                              pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                                                PW_KEY_MEDIA_ROLE, "Screen", nullptr));
    if (!s->stream) {
        pw_thread_loop_unlock(s->loop);
        return fail(s, "Der Bildschirm-Stream liess sich nicht anlegen.");
    }
    pw_stream_add_listener(s->stream, &s->streamListener, &streamEvents, s);

    uint8_t buffer[1024];
    spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
    const spa_rectangle sizeDefault{1920, 1080};
    const spa_rectangle sizeMin{1, 1};
    const spa_rectangle sizeMax{16384, 16384};
    const spa_fraction rateDefault{30, 1};
    const spa_fraction rateMin{0, 1};
    const spa_fraction rateMax{1000, 1};
    const spa_pod* params[1];
    params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
        SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
        SPA_POD_CHOICE_ENUM_Id(5, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA, SPA_VIDEO_FORMAT_RGBx,
                               SPA_VIDEO_FORMAT_RGBA),
        SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&sizeDefault, &sizeMin, &sizeMax), SPA_FORMAT_VIDEO_framerate,
        SPA_POD_CHOICE_RANGE_Fraction(&rateDefault, &rateMin, &rateMax)));
    const int connected = pw_stream_connect(s->stream, PW_DIRECTION_INPUT, node,
                                            pw_stream_flags(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS), params, 1);
    pw_thread_loop_unlock(s->loop);
    if (connected < 0)
        return fail(s, "Der Bildschirm-Stream liess sich nicht verbinden.");
    return s;
}

void closeStream(void* stream) { destroy(static_cast<Stream*>(stream)); }

const PipeWireModuleApi api{pipeWireModuleVersion, &openStream, &closeStream};

} // namespace

extern "C" QUELLIX_EXPORT const PipeWireModuleApi* quellix_pipewire_module() { return &api; }
