// Screen recording in a Wayland session, where the program asks the desktop
// portal for the screen. The real program runs on its own X server (as on
// XWayland) with the session variables of a Wayland login; this test is the
// portal on the private session bus and the compositor's PipeWire stream on a
// private PipeWire daemon. The stream sends a picture only now and then, as a
// compositor does on a still screen, and in RGBx, so the movie shows whether
// the rate is kept and the colours are put in order.

#include "app/set_up_user.h"
#include "colour_ticker.h"
#include "core/defaults.h"
#include "movie_probe.h"
#include "recording_drive.h"
#include "support/accessibility_bus.h"
#include "support/atspi_tree.h"
#include "x11_tools.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>
#pragma GCC diagnostic pop

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>

namespace {

constexpr int screenWidth = 1024;
constexpr int screenHeight = 768;

struct CastStreamEntry {
    uint node = 0;
    QVariantMap properties;
};

struct IntPair {
    int a = 0;
    int b = 0;
};

} // namespace

Q_DECLARE_METATYPE(CastStreamEntry)
Q_DECLARE_METATYPE(IntPair)

namespace {

QDBusArgument& operator<<(QDBusArgument& arg, const IntPair& p)
{
    arg.beginStructure();
    arg << p.a << p.b;
    arg.endStructure();
    return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, IntPair& p)
{
    arg.beginStructure();
    arg >> p.a >> p.b;
    arg.endStructure();
    return arg;
}
QDBusArgument& operator<<(QDBusArgument& arg, const CastStreamEntry& s)
{
    arg.beginStructure();
    arg << s.node << s.properties;
    arg.endStructure();
    return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, CastStreamEntry& s)
{
    arg.beginStructure();
    arg >> s.node >> s.properties;
    arg.endStructure();
    return arg;
}

/// A compositor's screen as a PipeWire video source: RGBx pictures of one
/// colour, sent only when told.
class VideoSource {
public:
    ~VideoSource()
    {
        if (!m_loop)
            return;
        pw_thread_loop_lock(m_loop);
        if (m_stream)
            pw_stream_destroy(m_stream);
        if (m_core)
            pw_core_disconnect(m_core);
        pw_thread_loop_unlock(m_loop);
        pw_thread_loop_stop(m_loop);
        pw_context_destroy(m_context);
        pw_thread_loop_destroy(m_loop);
    }

    bool start()
    {
        pw_init(nullptr, nullptr);
        m_loop = pw_thread_loop_new("test-source", nullptr);
        m_context = pw_context_new(pw_thread_loop_get_loop(m_loop), nullptr, 0);
        if (pw_thread_loop_start(m_loop) < 0)
            return false;
        pw_thread_loop_lock(m_loop);
        m_core = pw_context_connect(m_context, nullptr, 0);
        if (!m_core) {
            pw_thread_loop_unlock(m_loop);
            return false;
        }
        m_stream = pw_stream_new(m_core, "test screen",
                                 pw_properties_new(PW_KEY_MEDIA_CLASS, "Video/Source", PW_KEY_NODE_NAME, "test-screen", nullptr));
        static const pw_stream_events events = [] {
            pw_stream_events e{};
            e.version = PW_VERSION_STREAM_EVENTS;
            e.param_changed = onParamChanged;
            e.process = onProcess;
            return e;
        }();
        pw_stream_add_listener(m_stream, &m_listener, &events, this);
        uint8_t buffer[512];
        spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
        const spa_rectangle size{screenWidth, screenHeight};
        const spa_fraction rate{0, 1};
        const spa_pod* params[1];
        params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &b, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
            SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format, SPA_POD_Id(SPA_VIDEO_FORMAT_RGBx),
            SPA_FORMAT_VIDEO_size, SPA_POD_Rectangle(&size), SPA_FORMAT_VIDEO_framerate, SPA_POD_Fraction(&rate)));
        const int r = pw_stream_connect(m_stream, PW_DIRECTION_OUTPUT, PW_ID_ANY,
                                        pw_stream_flags(PW_STREAM_FLAG_DRIVER | PW_STREAM_FLAG_MAP_BUFFERS), params, 1);
        pw_thread_loop_unlock(m_loop);
        return r >= 0;
    }

    /// The node id, once the daemon has given one.
    quint32 node()
    {
        pw_thread_loop_lock(m_loop);
        const quint32 id = pw_stream_get_node_id(m_stream);
        pw_thread_loop_unlock(m_loop);
        return id;
    }

    /// Sends one picture of this colour.
    void send(QRgb colour)
    {
        m_colour = colour;
        pw_thread_loop_lock(m_loop);
        pw_stream_trigger_process(m_stream);
        pw_thread_loop_unlock(m_loop);
    }
    int sent() const { return m_sent; }

private:
    static void onParamChanged(void* data, uint32_t id, const spa_pod* param)
    {
        auto* self = static_cast<VideoSource*>(data);
        if (!param || id != SPA_PARAM_Format)
            return;
        uint8_t buffer[512];
        spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
        const spa_pod* params[1];
        params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &b, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers, SPA_POD_CHOICE_RANGE_Int(4, 2, 8),
            SPA_PARAM_BUFFERS_blocks, SPA_POD_Int(1), SPA_PARAM_BUFFERS_size, SPA_POD_Int(screenWidth * screenHeight * 4),
            SPA_PARAM_BUFFERS_stride, SPA_POD_Int(screenWidth * 4), SPA_PARAM_BUFFERS_dataType,
            SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr))));
        pw_stream_update_params(self->m_stream, params, 1);
    }

    static void onProcess(void* data)
    {
        auto* self = static_cast<VideoSource*>(data);
        pw_buffer* b = pw_stream_dequeue_buffer(self->m_stream);
        if (!b)
            return;
        spa_data& d = b->buffer->datas[0];
        if (d.data) {
            auto* px = static_cast<unsigned char*>(d.data);
            const QRgb c = self->m_colour;
            for (int i = 0; i < screenWidth * screenHeight; ++i) {
                px[i * 4 + 0] = uchar(qRed(c));
                px[i * 4 + 1] = uchar(qGreen(c));
                px[i * 4 + 2] = uchar(qBlue(c));
                px[i * 4 + 3] = 0;
            }
            d.chunk->offset = 0;
            d.chunk->size = screenWidth * screenHeight * 4;
            d.chunk->stride = screenWidth * 4;
            ++self->m_sent;
        }
        pw_stream_queue_buffer(self->m_stream, b);
    }

    pw_thread_loop* m_loop = nullptr;
    pw_context* m_context = nullptr;
    pw_core* m_core = nullptr;
    pw_stream* m_stream = nullptr;
    spa_hook m_listener{};
    std::atomic<QRgb> m_colour{0};
    std::atomic<int> m_sent{0};
};

/// One screen-cast session of the stand-in portal; tells when it is closed.
class StandInSession final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Session")
public:
    explicit StandInSession(QStringList* closed, QObject* parent) : QObject(parent), m_closed(closed) {}
public Q_SLOTS:
    void Close(const QDBusMessage& message) { *m_closed << message.path(); }

private:
    QStringList* m_closed;
};

/// The desktop portal's ScreenCast as a desktop offers it, answering at
/// once; `refuse` makes the user say no to the share, `holdStart` keeps
/// Start's answer back (a dialog still open) until answerStart().
class StandInPortal final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.ScreenCast")
    Q_PROPERTY(uint version READ version)
    Q_PROPERTY(uint AvailableCursorModes READ cursorModes)
    Q_PROPERTY(uint AvailableSourceTypes READ sourceTypes)
public:
    uint version() const { return 4; }
    uint cursorModes() const { return 3; }
    uint sourceTypes() const { return 1; }

    quint32 node = 0;
    bool refuse = false;
    bool holdStart = false;
    QString heldStart;
    int sessions = 0;
    QList<QVariantMap> selected;
    QStringList closed;
    QString lastSession;

public Q_SLOTS:
    /// The desktop ends the newest session, as when the user stops sharing.
    void closeSession()
    {
        QDBusConnection::sessionBus().send(
            QDBusMessage::createSignal(lastSession, QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Closed"))
            << QVariantMap());
    }

    QDBusObjectPath CreateSession(const QVariantMap& options, const QDBusMessage& message)
    {
        ++sessions;
        const QString session = QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2")
                                    .arg(sender(message), options.value(QStringLiteral("session_handle_token")).toString());
        lastSession = session;
        QDBusConnection::sessionBus().registerObject(session, new StandInSession(&closed, this), QDBusConnection::ExportAllSlots);
        return answer(message, options, 0, {{QStringLiteral("session_handle"), session}});
    }
    QDBusObjectPath SelectSources(const QDBusObjectPath&, const QVariantMap& options, const QDBusMessage& message)
    {
        selected << options;
        return answer(message, options, refuse ? 1 : 0, {});
    }
    QDBusObjectPath Start(const QDBusObjectPath&, const QString&, const QVariantMap& options, const QDBusMessage& message)
    {
        if (holdStart) {
            heldStart = requestPath(message, options);
            return QDBusObjectPath(heldStart);
        }
        CastStreamEntry stream;
        stream.node = node;
        stream.properties.insert(QStringLiteral("position"), QVariant::fromValue(IntPair{0, 0}));
        stream.properties.insert(QStringLiteral("size"), QVariant::fromValue(IntPair{screenWidth, screenHeight}));
        return answer(message, options, 0,
                      {{QStringLiteral("streams"), QVariant::fromValue(QList<CastStreamEntry>{stream})},
                       {QStringLiteral("restore_token"), QStringLiteral("token-%1").arg(sessions)}});
    }
    QDBusUnixFileDescriptor OpenPipeWireRemote(const QDBusObjectPath&, const QVariantMap&)
    {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = qgetenv("XDG_RUNTIME_DIR") + "/pipewire-0";
        qstrncpy(address.sun_path, path.constData(), sizeof address.sun_path);
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        QDBusUnixFileDescriptor handed(fd);
        ::close(fd);
        return handed;
    }

    /// The held Start answered, as the portal's backend answers it.
    void answerStart(uint response)
    {
        QDBusMessage signal =
            QDBusMessage::createSignal(heldStart, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        signal << response << QVariantMap();
        QDBusConnection::sessionBus().send(signal);
        heldStart.clear();
    }

private:
    static QString sender(const QDBusMessage& message)
    {
        return message.service().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
    }
    static QString requestPath(const QDBusMessage& message, const QVariantMap& options)
    {
        return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
            .arg(sender(message), options.value(QStringLiteral("handle_token")).toString());
    }
    QDBusObjectPath answer(const QDBusMessage& message, const QVariantMap& options, uint response, const QVariantMap& results)
    {
        const QString request = requestPath(message, options);
        // The answer comes after the call has returned, as from a dialog.
        QTimer::singleShot(10, this, [request, response, results] {
            QDBusMessage signal =
                QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
            signal << response << results;
            QDBusConnection::sessionBus().send(signal);
        });
        return QDBusObjectPath(request);
    }
};

} // namespace

class TstRecordingPortal final : public QObject {
    Q_OBJECT

    QTemporaryDir m_data;
    QProcess m_pipewire;
    QProcess m_wireplumber;
    QProcess m_app;
    QByteArray m_appLog;
    StandInPortal m_portal;
    std::unique_ptr<VideoSource> m_source;
    QTimer m_frames;
    QRgb m_colour = qRgb(200, 30, 20);

    QString saveFolder() const { return m_data.filePath(QStringLiteral("Ablage")); }
    QStringList movies() const { return recordedMovies(saveFolder()); }
    QStringList hidden() const { return recordingTemporaries(saveFolder()); }
    /// Whether the program's stream takes pictures again (the stream sends
    /// only to a linked consumer), at most 20 s.
    bool waitForPictures(int before)
    {
        return X11Tools::waitFor([&] { return m_source->sent() > before + 1; }, patience);
    }
    /// Returns once the stream has carried so many more pictures (four come
    /// a second), however slowly a loaded machine takes them.
    bool recordPictures(int count)
    {
        const int from = m_source->sent();
        return X11Tools::waitFor([&] { return m_source->sent() >= from + count; }, patience);
    }

    void toggle() { QVERIFY(toggleRecording(m_app.processEnvironment())); }

    /// The island's texts that are `text` (all of them for an empty one),
    /// as the accessibility bus has them.
    static QStringList said(const QString& text)
    {
        QStringList out;
        for (const AtSpi::Node& n : AtSpi::showingIn(QStringLiteral("Quellix"), QStringLiteral("Quellix Insel"))) {
            if (!n.name.isEmpty() && (text.isEmpty() || n.name == text))
                out << n.name;
        }
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X11 server");
        for (const char* tool : {"pipewire", "wireplumber", "ffprobe", "ffmpeg"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                QSKIP("needs pipewire, wireplumber and ffmpeg (scripts/install-deps.sh)");
        }
        QVERIFY(QDir().mkpath(saveFolder()));
        qDBusRegisterMetaType<IntPair>();
        qDBusRegisterMetaType<CastStreamEntry>();
        qDBusRegisterMetaType<QList<CastStreamEntry>>();

        // The sound server's session manager links the program's stream to
        // the screen, as on a desktop.
        m_pipewire.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_pipewire.start(QStringLiteral("pipewire"), QStringList());
        QVERIFY(m_pipewire.waitForStarted());
        QVERIFY(X11Tools::waitFor([] { return QFile::exists(qEnvironmentVariable("XDG_RUNTIME_DIR") + u"/pipewire-0"); }, patience));
        m_wireplumber.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_wireplumber.start(QStringLiteral("wireplumber"), QStringList());
        QVERIFY(m_wireplumber.waitForStarted());

        m_source = std::make_unique<VideoSource>();
        QVERIFY(m_source->start());
        QVERIFY(X11Tools::waitFor([this] { return m_source->node() != PW_ID_ANY; }, patience));
        m_portal.node = m_source->node();
        // A still screen: a picture now and then, not one per frame.
        connect(&m_frames, &QTimer::timeout, this, [this] { m_source->send(m_colour); });
        m_frames.start(250);

        QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &m_portal,
                                   QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
        QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));

        {
            Defaults suite(programSuite());
            setUpUser(suite, QStringList{QStringLiteral("island"), QStringLiteral("screenshots")});
            suite.set(QStringLiteral("downloads.folder"), saveFolder());
            suite.set(QStringLiteral("capture.zoomCursor"), false);
            suite.sync();
            // The multi-track recorder records the picture alone here: this
            // session has no sound server to listen to.
            Defaults tracks(QStringLiteral("ch.tarnwick.quellix.capture-test.appdata"));
            tracks.set(QStringLiteral("capture.tracks.systemAudio"), false);
            tracks.set(QStringLiteral("capture.tracks.microphone"), false);
            tracks.sync();
        }
        // The desktop's accessibility on: what the island says is read as a
        // screen reader reads it.
        QVERIFY2(AccessibilityBus::switchOn(), "needs at-spi2-core (scripts/install-deps.sh)");
        // What a Wayland login hands every program; the island runs on the
        // X server as on XWayland.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("APP_DATA"), m_data.filePath(QStringLiteral("appdata")));
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-quellix-test"));
        env.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
        env.insert(QStringLiteral("APP_SETTINGS_PAGE"), QStringLiteral("screenshots"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("ch.tarnwick.quellix.recording.source=true\nch.tarnwick.quellix.capture.recorder=true"));
        m_app.setProcessEnvironment(env);
        m_app.setProcessChannelMode(QProcess::MergedChannels);
        connect(&m_app, &QProcess::readyRead, this, [this] { m_appLog += m_app.readAll(); });
        m_app.start(QStringLiteral(QUELLIX_BIN_DIR "/quellix"), QStringList());
        QVERIFY(m_app.waitForStarted());
        QVERIFY(X11Tools::waitFor([] { return !X11Tools::windowsNamed(QStringLiteral("Quellix Insel")).isEmpty(); }, patience));
    }

    void cleanupTestCase()
    {
        X11Tools::endAll({&m_app});
        if (qEnvironmentVariableIsSet("QUELLIX_SHOW_LOG"))
            qWarning().noquote() << m_appLog;
        m_frames.stop();
        m_source.reset();
        X11Tools::endAll({&m_wireplumber, &m_pipewire});
    }

    void recordsTheSharedScreenAtItsRate()
    {
        m_colour = qRgb(200, 30, 20);
        const int before = m_source->sent();
        toggle();
        QVERIFY2(waitForPictures(before), m_appLog.constData());
        QVERIFY2(recordPictures(4), "the stream stopped while red");
        m_colour = qRgb(20, 190, 40);
        QVERIFY2(recordPictures(5), "the stream stopped while green");
        toggle();
        const int pictures = m_source->sent() - before;
        QVERIFY2(X11Tools::waitFor([this] { return movies().size() == 1; }, patience), m_appLog.constData());
        QCOMPARE(hidden(), QStringList());

        // What the program asked the desktop for.
        QCOMPARE(m_portal.selected.size(), 1);
        const QVariantMap asked = m_portal.selected.first();
        QCOMPARE(asked.value(QStringLiteral("types")).toUInt(), 1u);
        QCOMPARE(asked.value(QStringLiteral("multiple")).toBool(), false);
        QCOMPARE(asked.value(QStringLiteral("cursor_mode")).toUInt(), 2u);
        QCOMPARE(asked.value(QStringLiteral("persist_mode")).toUInt(), 1u);
        QVERIFY(!asked.contains(QStringLiteral("restore_token")));
        QVERIFY(X11Tools::waitFor([this] { return m_portal.closed.size() == 1; }, patience));

        const QString movie = QDir(saveFolder()).filePath(movies().first());
        const QJsonObject info = probe(movie);
        const QJsonObject video = info.value(QStringLiteral("streams")).toArray().first().toObject();
        QCOMPARE(video.value(QStringLiteral("codec_name")).toString(), QStringLiteral("h264"));
        QCOMPARE(video.value(QStringLiteral("width")).toInt(), screenWidth);
        QCOMPARE(video.value(QStringLiteral("height")).toInt(), screenHeight);
        const double seconds = info.value(QStringLiteral("format")).toObject().value(QStringLiteral("duration")).toString().toDouble();
        QVERIFY2(seconds >= 1.5, qPrintable(QString::number(seconds)));
        // Four pictures a second came in; the movie has many more, the last
        // one repeated at the movie's rate, and never more than thirty a
        // second (a busy machine drops some in the encoder).
        const int frames = video.value(QStringLiteral("nb_frames")).toString().toInt();
        QVERIFY2(frames > 2 * pictures && frames <= seconds * 30 + 2,
                 qPrintable(QStringLiteral("%1 frames in %2 s from %3 pictures").arg(frames).arg(seconds).arg(pictures)));

        // Red first, green later: the stream's RGBx came out in its colours.
        const QImage early = frameAt(movie, 0.2, m_data.filePath(QStringLiteral("early.png")));
        const QImage late = frameAt(movie, seconds - 0.2, m_data.filePath(QStringLiteral("late.png")));
        QVERIFY(!early.isNull() && !late.isNull());
        const QColor a = early.pixelColor(screenWidth - 20, screenHeight - 20);
        const QColor b = late.pixelColor(screenWidth - 20, screenHeight - 20);
        QVERIFY2(a.red() > 150 && a.blue() < 80 && a.green() < 80, qPrintable(a.name()));
        QVERIFY2(b.green() > 150 && b.red() < 80 && b.blue() < 90, qPrintable(b.name()));
    }

    void aSecondRecordingReusesTheChoice()
    {
        QVERIFY(!m_portal.selected.isEmpty());
        const int before = m_source->sent();
        toggle();
        QVERIFY2(waitForPictures(before), m_appLog.constData());
        QVERIFY(recordPictures(2));
        toggle();
        QVERIFY(X11Tools::waitFor([this] { return movies().size() == 2 && hidden().isEmpty(); }, patience));
        QCOMPARE(m_portal.selected.size(), 2);
        QCOMPARE(m_portal.selected.last().value(QStringLiteral("restore_token")).toString(), QStringLiteral("token-1"));
    }

    void theDesktopEndingTheShareEndsTheRecording()
    {
        const int before = m_source->sent();
        const qsizetype kept = movies().size();
        toggle();
        QVERIFY2(waitForPictures(before), m_appLog.constData());
        QVERIFY(recordPictures(2));
        m_portal.closeSession();
        // What was recorded is still saved, and the program says why it stopped.
        QVERIFY2(X11Tools::waitFor([&] { return movies().size() == kept + 1 && hidden().isEmpty(); }, patience),
                 m_appLog.constData());
        QVERIFY(m_appLog.contains("Die Bildschirmfreigabe wurde beendet."));
    }

    void aRefusedShareEndsTheRecordingWithItsReason()
    {
        m_portal.refuse = true;
        const int before = m_portal.sessions;
        const QStringList kept = movies();
        toggle();
        QVERIFY2(X11Tools::waitFor([this] { return m_appLog.contains("Die Bildschirmfreigabe wurde abgelehnt."); }, patience),
                 m_appLog.constData());
        // Nothing half written stays, and the recorder is idle again: the
        // next toggle asks anew instead of stopping a recording.
        QVERIFY(X11Tools::waitFor([this] { return hidden().isEmpty(); }, patience));
        QCOMPARE(movies(), kept);
        QTest::qWait(500);
        toggle();
        QVERIFY(X11Tools::waitFor([&] { return m_portal.sessions == before + 2; }, patience));
        QVERIFY(X11Tools::waitFor([this] { return hidden().isEmpty(); }, patience));
        QCOMPARE(movies(), kept);
        m_portal.refuse = false;
    }

    void untilThePortalSharesTheRecordingIsOnlyPrepared()
    {
        // The desktop's dialog is still open: the island says the recording
        // is being prepared, never that it runs. The portal then finds no
        // format it can hand out: the user reads that, in German.
        const QString preparing = QStringLiteral("Aufnahme wird vorbereitet: Der Desktop muss den Bildschirm erst freigeben.");
        const QString failed = QStringLiteral("Die Bildschirmfreigabe ist nicht verfügbar: Das Desktop-Portal fand keinen "
                                              "Bildschirm oder kein Bildformat, das es liefern kann.");
        const QStringList kept = movies();
        m_portal.holdStart = true;
        toggle();
        QVERIFY(X11Tools::waitFor([this] { return !m_portal.heldStart.isEmpty(); }, patience));
        QVERIFY2(X11Tools::waitFor([&] { return !said(preparing).isEmpty(); }, patience), qPrintable(said({}).join(u'|')));
        QVERIFY2(said(QStringLiteral("Aufnahme läuft")).isEmpty(), qPrintable(said({}).join(u'|')));
        m_portal.answerStart(2);
        QVERIFY2(X11Tools::waitFor([&] { return !said(failed).isEmpty(); }, patience), qPrintable(said({}).join(u'|')));
        QVERIFY2(said(QStringLiteral("Aufnahme läuft")).isEmpty(), qPrintable(said({}).join(u'|')));
        QVERIFY(X11Tools::waitFor([this] { return hidden().isEmpty(); }, patience));
        QCOMPARE(movies(), kept);
        m_portal.holdStart = false;
    }

    void theMultiTrackRecorderWaitsForTheShareToo()
    {
        // Its block on the screenshots page, opened from the open island.
        QProcess open;
        open.setProcessEnvironment(m_app.processEnvironment());
        open.start(QStringLiteral(QUELLIX_BIN_DIR "/quellix"), {QStringLiteral("--action"), QStringLiteral("toggleIsland")});
        QVERIFY(open.waitForFinished(10000) && open.exitCode() == 0);
        // The gear is clicked where it rests: while the island still opens
        // it moves, and a click on where it was is clicked again.
        AtSpi::Node gear;
        QRect was;
        const bool opened = X11Tools::waitFor(
            [&] {
                gear = AtSpi::findIn(QStringLiteral("Quellix"), QStringLiteral("Quellix Insel"), QStringLiteral("Einstellungen"));
                const bool resting = !gear.extents.isEmpty() && gear.extents == was;
                was = gear.extents;
                if (!resting)
                    return false;
                X11Tools::clickAt(gear.extents.center());
                return X11Tools::waitFor([] { return !X11Tools::windowsNamed(X11Tools::settingsTitle(QStringLiteral("Bildschirmfotos"))).isEmpty(); },
                                         5000);
            },
            patience);
        QVERIFY2(opened, qPrintable(QStringLiteral("the island's gear (%1,%2) opened no settings: ").arg(gear.extents.x()).arg(gear.extents.y())
                                    + said({}).join(u'|')));
        const auto shown = [](const QString& name) {
            return !AtSpi::find(QStringLiteral("Quellix"), name).extents.isEmpty();
        };
        const auto press = [&](const QString& name) {
            AtSpi::Node b;
            QVERIFY2(X11Tools::waitFor([&] { return !(b = AtSpi::find(QStringLiteral("Quellix"), name)).extents.isEmpty(); }, patience),
                     qPrintable(AtSpi::names(QStringLiteral("Quellix")).join(u'|')));
            // Pressed as a screen reader presses it: the block may lie below
            // the small screen's edge.
            const QDBusMessage done = AtSpi::detail::call(b.service, b.path, QStringLiteral("org.a11y.atspi.Action"),
                                                  QStringLiteral("DoAction"), {0});
            QVERIFY2(done.type() == QDBusMessage::ReplyMessage, qPrintable(done.errorMessage()));
        };
        const QDir folder(saveFolder());
        const auto tracks = [&] { return folder.entryList({QStringLiteral("Mehrspur-*.mov")}, QDir::Files); };
        const auto growing = [&] { return folder.entryList({QStringLiteral(".Mehrspur-*")}, QDir::Files | QDir::Hidden); };
        const QString running = QStringLiteral("Mehrspur-Aufnahme läuft. Systemton und Mikrofon werden nicht miteinander vermischt.");
        const QString failed = QStringLiteral("Die Bildschirmfreigabe ist nicht verfügbar: Das Desktop-Portal fand keinen "
                                              "Bildschirm oder kein Bildformat, das es liefern kann.");

        // The desktop's dialog is open: prepared, with the simple recorder's
        // words, and the start can be given up; it never says it runs.
        m_portal.holdStart = true;
        press(QStringLiteral("Mehrspur-Aufnahme starten"));
        QVERIFY2(X11Tools::waitFor([this] { return !m_portal.heldStart.isEmpty(); }, patience),
                 qPrintable(AtSpi::names(QStringLiteral("Quellix")).filter(QStringLiteral("Mehrspur")).join(u'|')));
        QVERIFY2(X11Tools::waitFor([&] { return shown(QStringLiteral("Aufnahme wird vorbereitet: Der Desktop muss den Bildschirm erst freigeben.")); },
                                   patience),
                 qPrintable(AtSpi::names(QStringLiteral("Quellix")).join(u'|')));
        QVERIFY(shown(QStringLiteral("Mehrspur-Aufnahme wird vorbereitet – abbrechen")));
        QVERIFY(!shown(running));
        // The portal finds no format: its reason, and no file, whole or half.
        m_portal.answerStart(2);
        QVERIFY2(X11Tools::waitFor([&] { return shown(failed); }, patience), qPrintable(AtSpi::names(QStringLiteral("Quellix")).join(u'|')));
        QVERIFY(!shown(running));
        QVERIFY(X11Tools::waitFor([&] { return growing().isEmpty(); }, patience));
        QCOMPARE(tracks(), QStringList());

        // Shared at once: it runs with the first picture and keeps it.
        m_portal.holdStart = false;
        const int before = m_source->sent();
        press(QStringLiteral("Mehrspur-Aufnahme starten"));
        QVERIFY2(X11Tools::waitFor([&] { return shown(running); }, patience), qPrintable(AtSpi::names(QStringLiteral("Quellix")).join(u'|')));
        QVERIFY(waitForPictures(before));
        press(QStringLiteral("Mehrspur-Aufnahme beenden"));
        QVERIFY2(X11Tools::waitFor([&] { return tracks().size() == 1 && growing().isEmpty(); }, patience), m_appLog.constData());
    }
};

QTEST_MAIN(TstRecordingPortal)
#include "tst_recording_portal.moc"
