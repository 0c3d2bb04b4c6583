#include "platform/freedesktop/screen_cast_portal.h"

#include "core/module_library.h"
#include "core/thread_priority.h"
#include "platform/freedesktop/portal_calls.h"
#include "platform/pipewire/pipewire_module_api.h"
#include "platform/steady_ticks.h"

#include <QCursor>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cstring>

Q_LOGGING_CATEGORY(lcScreenCast, "ch.tarnwick.quellix.recording.source")

namespace {

const QString interface = QStringLiteral("org.freedesktop.portal.ScreenCast");
const QString sessionInterface = QStringLiteral("org.freedesktop.portal.Session");

// The portal's source type and cursor mode bits.
constexpr uint monitorSource = 1;
constexpr uint cursorHidden = 1;
constexpr uint cursorEmbedded = 2;
// Remembered while the program runs, not across runs.
constexpr uint persistWhileRunning = 1;

// What the user chose, for the next recording of this run. Main thread only.
QString& restoreToken()
{
    static QString token;
    return token;
}

QString refusedText() { return QStringLiteral("Die Bildschirmfreigabe wurde abgelehnt."); }

QString unavailableText(const QString& why)
{
    return QStringLiteral("Die Bildschirmfreigabe ist nicht verfügbar: %1").arg(why);
}

/// The text for a request the portal did not answer with success.
QString answerText(uint response)
{
    // 2 is the portal's own failure (its backend found no source or no
    // format it can hand out), not a cancel.
    return response == 1 ? refusedText()
                         : unavailableText(QStringLiteral(
                               "Das Desktop-Portal fand keinen Bildschirm oder kein Bildformat, das es liefern kann."));
}

/// An (ii) property of a stream; nothing when it is missing or of another type.
std::optional<QPoint> pair(const QVariant& value)
{
    if (value.userType() != qMetaTypeId<QDBusArgument>())
        return std::nullopt;
    const QDBusArgument arg = qvariant_cast<QDBusArgument>(value);
    if (arg.currentType() != QDBusArgument::StructureType)
        return std::nullopt;
    int a = 0;
    int b = 0;
    arg.beginStructure();
    arg >> a >> b;
    arg.endStructure();
    return QPoint(a, b);
}

struct CastStream {
    quint32 node = 0;
    QRect shown;
};

/// The first stream of Start's a(ua{sv}) answer.
std::optional<CastStream> firstStream(const QVariant& value)
{
    if (value.userType() != qMetaTypeId<QDBusArgument>())
        return std::nullopt;
    const QDBusArgument arg = qvariant_cast<QDBusArgument>(value);
    if (arg.currentType() != QDBusArgument::ArrayType)
        return std::nullopt;
    std::optional<CastStream> first;
    arg.beginArray();
    while (!arg.atEnd()) {
        uint node = 0;
        QVariantMap properties;
        arg.beginStructure();
        arg >> node >> properties;
        arg.endStructure();
        if (first)
            continue;
        CastStream s;
        s.node = node;
        const std::optional<QPoint> position = pair(properties.value(QStringLiteral("position")));
        const std::optional<QPoint> size = pair(properties.value(QStringLiteral("size")));
        if (size && size->x() > 0 && size->y() > 0)
            s.shown = QRect(position.value_or(QPoint()), QSize(size->x(), size->y()));
        first = s;
    }
    arg.endArray();
    return first;
}

} // namespace

PortalScreenSource::PortalScreenSource(QObject* parent)
    : QObject(parent), m_calls(new PortalCalls(interface, QStringLiteral("quellix_cast"), this))
{
}

PortalScreenSource::~PortalScreenSource() { stop(); }

bool PortalScreenSource::portalInstalled()
{
    if (!QDBusConnection::sessionBus().isConnected())
        return false;
    // The bus starts the portal on demand, so its service file tells without
    // a call; whether it carries ScreenCast is asked when a recording starts.
    return !QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                   QStringLiteral("dbus-1/services/org.freedesktop.portal.Desktop.service"))
                .isEmpty();
}

QPoint PortalScreenSource::pointer() const { return QCursor::pos(); }

QRect PortalScreenSource::cropFor(const QRect& region, const QRect& shown, const QSize& pixels)
{
    const QRect whole(QPoint(0, 0), QSize(pixels.width() & ~1, pixels.height() & ~1));
    if (pixels.isEmpty())
        return {};
    const QRect area = shown.isEmpty() ? QRect(QPoint(0, 0), pixels) : shown;
    if (!area.contains(region))
        return whole;
    // A scaled output streams more pixels than the desktop has root pixels.
    const double sx = double(pixels.width()) / area.width();
    const double sy = double(pixels.height()) / area.height();
    const QRect mapped(qRound((region.x() - area.x()) * sx), qRound((region.y() - area.y()) * sy),
                       qRound(region.width() * sx), qRound(region.height() * sy));
    return mapped.intersected(QRect(QPoint(0, 0), pixels));
}

void PortalScreenSource::copyFrame(const PipeWireFrame& frame, const QRect& crop, QSize size, unsigned char* out)
{
    const bool swap = frame.layout == PipeWirePixels::rgbx || frame.layout == PipeWirePixels::rgba;
    const bool scaled = crop.size() != size;
    for (int y = 0; y < size.height(); ++y) {
        const int sy = crop.y() + (scaled ? int(qint64(y) * crop.height() / size.height()) : y);
        const unsigned char* row = frame.pixels + qsizetype(sy) * frame.stride;
        unsigned char* to = out + qsizetype(y) * size.width() * 4;
        if (!scaled && !swap) {
            std::memcpy(to, row + qsizetype(crop.x()) * 4, size_t(size.width()) * 4);
            continue;
        }
        for (int x = 0; x < size.width(); ++x) {
            const int sx = crop.x() + (scaled ? int(qint64(x) * crop.width() / size.width()) : x);
            const unsigned char* px = row + qsizetype(sx) * 4;
            to[x * 4 + 0] = swap ? px[2] : px[0];
            to[x * 4 + 1] = px[1];
            to[x * 4 + 2] = swap ? px[0] : px[2];
            to[x * 4 + 3] = 0xff;
        }
    }
}

bool PortalScreenSource::start(const QRect& region, int fps, OnFrame onFrame, OnEnded onEnded, QString* error)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        qCWarning(lcScreenCast).noquote() << why;
        return false;
    };
    if (m_started || region.width() < 2 || region.height() < 2 || fps < 1)
        return fail(QStringLiteral("bad request"));
    m_started = true;
    if (!QDBusConnection::sessionBus().isConnected())
        return fail(unavailableText(QStringLiteral("Keine D-Bus-Sitzung.")));
    QString why;
    m_module = ModuleLibrary::open<PipeWireModuleApi>("libquellix_pipewire.so", pipeWireModuleEntry, pipeWireModuleVersion, &why);
    if (!m_module)
        return fail(unavailableText(QStringLiteral("PipeWire fehlt (%1).").arg(why)));
    m_region = region;
    m_fps = fps;
    m_onFrame = std::move(onFrame);
    m_onEnded = std::move(onEnded);

    // What this portal offers decides the options of the session.
    m_calls->properties([this](const QVariantMap& properties, const QString& failure) {
        if (m_stopped)
            return;
        const uint version = properties.value(QStringLiteral("version")).toUInt();
        if (!failure.isEmpty() || version < 1
            || !(properties.value(QStringLiteral("AvailableSourceTypes"), monitorSource).toUInt() & monitorSource)) {
            qCWarning(lcScreenCast).noquote() << "no screen cast portal:" << failure;
            end(unavailableText(QStringLiteral("Das Desktop-Portal bietet keine Bildschirmfreigabe an.")));
            return;
        }
        selectSources(version, properties.value(QStringLiteral("AvailableCursorModes")).toUInt());
    });
    return true;
}

void PortalScreenSource::selectSources(uint version, uint cursorModes)
{
    const QString sessionToken = m_calls->nextToken();
    m_calls->request(QStringLiteral("CreateSession"), {}, {{QStringLiteral("session_handle_token"), sessionToken}},
                     [this, version, cursorModes](uint response, const QVariantMap& results) {
        const QString session = PortalCalls::pathText(results.value(QStringLiteral("session_handle")));
        if (response != 0 || session.isEmpty()) {
            end(answerText(response));
            return;
        }
        m_session = session;
        QDBusConnection::sessionBus().connect(PortalCalls::service, m_session, sessionInterface, QStringLiteral("Closed"), this,
                                              SLOT(onSessionClosed(QDBusMessage)));
        QVariantMap options{{QStringLiteral("types"), monitorSource}, {QStringLiteral("multiple"), false}};
        // The pointer drawn in where the portal can, else what it offers.
        const uint wanted = m_showsPointer ? cursorEmbedded : cursorHidden;
        if (cursorModes & wanted)
            options.insert(QStringLiteral("cursor_mode"), wanted);
        else if (cursorModes != 0)
            options.insert(QStringLiteral("cursor_mode"), cursorModes & (~cursorModes + 1));
        if (version >= 4) {
            options.insert(QStringLiteral("persist_mode"), persistWhileRunning);
            if (!restoreToken().isEmpty())
                options.insert(QStringLiteral("restore_token"), restoreToken());
        }
        m_calls->request(QStringLiteral("SelectSources"), {QVariant::fromValue(QDBusObjectPath(m_session))}, options,
                         [this](uint selected, const QVariantMap&) {
            if (selected != 0) {
                end(answerText(selected));
                return;
            }
            startCast();
        });
    });
}

void PortalScreenSource::startCast()
{
    m_calls->request(QStringLiteral("Start"), {QVariant::fromValue(QDBusObjectPath(m_session)), QString()}, {},
                     [this](uint response, const QVariantMap& results) {
        if (response != 0) {
            end(answerText(response));
            return;
        }
        const QString token = results.value(QStringLiteral("restore_token")).toString();
        if (!token.isEmpty())
            restoreToken() = token;
        const std::optional<CastStream> stream = firstStream(results.value(QStringLiteral("streams")));
        if (!stream) {
            end(unavailableText(QStringLiteral("Das Desktop-Portal hat keinen Bildschirm freigegeben.")));
            return;
        }
        openRemote(stream->node, stream->shown);
    });
}

void PortalScreenSource::openRemote(quint32 node, const QRect& shown)
{
    QDBusMessage call = QDBusMessage::createMethodCall(PortalCalls::service, PortalCalls::objectPath, interface,
                                                       QStringLiteral("OpenPipeWireRemote"));
    call.setArguments({QVariant::fromValue(QDBusObjectPath(m_session)), QVariantMap()});
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, node, shown](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        if (m_stopped || m_ended)
            return;
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *w;
        const int fd = reply.isError() ? -1 : fcntl(reply.value().fileDescriptor(), F_DUPFD_CLOEXEC, 3);
        if (fd < 0) {
            end(unavailableText(reply.isError() ? reply.error().message() : QStringLiteral("Kein PipeWire-Zugang.")));
            return;
        }
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_shown = shown;
        }
        char error[256] = {};
        m_stream = m_module->open(fd, node, PipeWireFrameSink{this, &takeFrame, &streamEnded}, error, int(sizeof error));
        if (!m_stream) {
            end(QString::fromUtf8(error));
            return;
        }
        qCInfo(lcScreenCast) << "screen cast of node" << node << "showing" << shown;
        m_stop = false;
        m_pacer = std::thread([this] { run(); });
    });
}

void PortalScreenSource::takeFrame(void* context, const PipeWireFrame* frame)
{
    auto* self = static_cast<PortalScreenSource*>(context);
    const QSize size = self->m_region.size();
    const QSize pixels(frame->width, frame->height);
    // Only the stream's thread touches the crop and the incoming picture;
    // the pacing thread waits for no more than the swap.
    if (self->m_cropFor != pixels) {
        self->m_cropFor = pixels;
        std::lock_guard<std::mutex> hold(self->m_lock);
        self->m_crop = cropFor(self->m_region, self->m_shown, pixels);
    }
    if (self->m_crop.isEmpty())
        return;
    self->m_incoming.resize(qsizetype(size.width()) * size.height() * 4);
    copyFrame(*frame, self->m_crop, size, reinterpret_cast<unsigned char*>(self->m_incoming.data()));
    std::lock_guard<std::mutex> hold(self->m_lock);
    self->m_latest.swap(self->m_incoming);
    self->m_fresh = true;
}

void PortalScreenSource::streamEnded(void* context, const char* reason)
{
    auto* self = static_cast<PortalScreenSource*>(context);
    const QString why = QString::fromUtf8(reason);
    QMetaObject::invokeMethod(self, [self, why] { self->end(why); }, Qt::QueuedConnection);
}

void PortalScreenSource::run()
{
    pthread_setname_np(pthread_self(), "quellix-grab");
    ThreadPriority::raise(ThreadPriority::currentThread(), ThreadPriority::grabNice);
    const QSize size = m_region.size();
    SteadyTicks ticks(m_fps);
    // The picture handed out, the pacing thread's own: the frame callback
    // may take its time without holding up the stream.
    QByteArray shown;
    while (!m_stop) {
        ticks.wait();
        if (m_stop)
            break;
        {
            // The newest picture at this tick: one that came since is taken,
            // extra ones were overwritten, and without one the last repeats.
            std::lock_guard<std::mutex> hold(m_lock);
            if (m_fresh) {
                shown.swap(m_latest);
                m_fresh = false;
            }
        }
        if (shown.size() >= qsizetype(size.width()) * size.height() * 4)
            m_onFrame(Frame{reinterpret_cast<const unsigned char*>(shown.constData()), size.width() * 4, size, SteadyTicks::nowNs()});
        ticks.advance();
    }
}

void PortalScreenSource::end(const QString& reason)
{
    if (m_stopped || m_ended)
        return;
    m_ended = true;
    m_reason = reason;
    qCWarning(lcScreenCast).noquote() << "screen cast ended:" << reason;
    if (m_onEnded)
        m_onEnded();
}

void PortalScreenSource::onSessionClosed(const QDBusMessage& message)
{
    if (message.path() != m_session)
        return;
    m_session.clear();
    end(QStringLiteral("Die Bildschirmfreigabe wurde beendet."));
}

void PortalScreenSource::closeSession()
{
    if (m_session.isEmpty())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.disconnect(PortalCalls::service, m_session, sessionInterface, QStringLiteral("Closed"), this,
                   SLOT(onSessionClosed(QDBusMessage)));
    bus.send(QDBusMessage::createMethodCall(PortalCalls::service, m_session, sessionInterface, QStringLiteral("Close")));
    m_session.clear();
}

void PortalScreenSource::stop()
{
    if (m_stopped)
        return;
    m_stopped = true;
    m_calls->forget();
    m_stop = true;
    if (m_pacer.joinable())
        m_pacer.join();
    if (m_stream)
        m_module->close(m_stream);
    m_stream = nullptr;
    closeSession();
}
