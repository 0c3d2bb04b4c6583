#include "platform/wayland/wl_clipboard.h"

#include "core/run.h"
#include "kit/clipboard_formats.h"
#include "platform/x11/island_x11.h"
#include "platform/x11/xcb_util.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QImage>
#include <QLoggingCategory>
#include <QMimeData>
#include <QPointer>
#include <QSocketNotifier>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcWlClipboard, "ch.tarnwick.quellix.clipboard.wayland", QtInfoMsg)

namespace {

qint64 nowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

/// Writes all of `bytes` to a pipe; false when the reader is gone.
bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

/// Waits up to `ms` for the descriptor to become readable (or closed).
bool readable(int fd, int ms)
{
    pollfd p{fd, POLLIN, 0};
    for (;;) {
        const int r = ::poll(&p, 1, ms);
        if (r < 0 && errno == EINTR)
            continue;
        return r > 0;
    }
}

/// The one format a write offers, and its bytes: a picture as PNG, text as
/// UTF-8, anything else as the first format given.
std::pair<QString, QByteArray> offered(const QMimeData& data)
{
    if (const QByteArray png = data.data(QStringLiteral("image/png")); !png.isEmpty())
        return {QStringLiteral("image/png"), png};
    if (data.hasImage()) {
        const QImage image = qvariant_cast<QImage>(data.imageData());
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!image.isNull() && image.save(&buffer, "PNG"))
            return {QStringLiteral("image/png"), png};
        return {};
    }
    if (data.hasText())
        return {QStringLiteral("text/plain;charset=utf-8"), data.text().toUtf8()};
    for (const QString& format : data.formats()) {
        const QByteArray bytes = data.data(format);
        if (!bytes.isEmpty())
            return {format, bytes};
    }
    return {};
}

} // namespace

namespace WlClipboard {

bool compositorOffersDataControl()
{
    if (!Xcb::isWaylandSession())
        return false;
    if (IslandX11::clipboardFollowsKeyboard(IslandX11::qtConnection()))
        return true;
    const QStringList desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts);
    return desktops.contains(QLatin1String("KDE"), Qt::CaseInsensitive);
}

std::optional<Tools> tools()
{
    // The tests' offscreen toolkit keeps a clipboard of its own.
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("xcb") && platform != QLatin1String("wayland"))
        return std::nullopt;
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || !compositorOffersDataControl())
        return std::nullopt;
    Tools t{Run::which(QStringLiteral("wl-copy")), Run::which(QStringLiteral("wl-paste"))};
    if (t.copy.isEmpty() || t.paste.isEmpty())
        return std::nullopt;
    return t;
}

QString missingText()
{
    return QStringLiteral("Für die Zwischenablage fehlt unter diesem Desktop das Paket wl-clipboard (wl-copy und wl-paste). "
                          "Ohne es sieht Quellix nicht, was andere Programme kopieren, und kopiert nur, solange eines seiner "
                          "Fenster die Tastatur hat.");
}

Pasted paste(const Tools& tools, const QStringList& arguments, qint64 cap, int limitMs)
{
    Pasted result;
    const std::optional<Run::Child> child = Run::spawn(tools.paste, arguments, std::nullopt, false);
    if (!child)
        return result;
    const qint64 deadline = nowMs() + limitMs;
    char buffer[65536];
    for (;;) {
        const qint64 left = deadline - nowMs();
        if (left <= 0 || !readable(child->out, int(left))) {
            ::close(child->out);
            Run::endGroup(child->pid);
            result.status = -2;
            return result;
        }
        const ssize_t n = ::read(child->out, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        result.bytes.append(buffer, n);
        if (result.bytes.size() > cap) {
            // Past the cap only the fact counts.
            result.bytes.truncate(cap);
            result.truncated = true;
            ::close(child->out);
            Run::endGroup(child->pid);
            result.status = 0;
            return result;
        }
    }
    ::close(child->out);
    int status = 0;
    while (::waitpid(child->pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.status = Run::exitStatus(status);
    return result;
}

} // namespace WlClipboard

WlClipboardAccess::WlClipboardAccess(WlClipboard::Tools tools) : m_tools(std::move(tools)) {}

WlClipboardAccess::~WlClipboardAccess()
{
    // What we copied stays pasteable after we quit: the servers go on alone.
    for (const auto& server : m_servers) {
        delete server->notifier;
        ::close(server->out);
    }
}

void WlClipboardAccess::write(QMimeData* data, QObject* context, Written done)
{
    Job job;
    job.data.reset(data);
    job.context = context;
    job.bound = context != nullptr;
    job.done = std::move(done);
    m_jobs.push_back(std::move(job));
    next();
}

void WlClipboardAccess::next()
{
    if (m_writing || m_jobs.empty())
        return;
    m_writing = true;
    std::shared_ptr<QMimeData> data(m_jobs.front().data.release());
    const WlClipboard::Tools tools = m_tools;
    // The copy, its encoding and its reading back all wait on children.
    auto future = QtConcurrent::run(&Run::waiters(), [tools, data, lock = m_offerLock, offering = m_offering]() -> std::shared_ptr<Server> {
        const auto [type, bytes] = offered(*data);
        if (type.isEmpty())
            return {};
        {
            QMutexLocker locked(lock.get());
            *offering = Offer{type, bytes};
        }
        int input = -1;
        const std::optional<Run::Child> child =
            Run::spawn(tools.copy, {QStringLiteral("--foreground"), QStringLiteral("--type=") + type}, std::nullopt, false, nullptr, &input);
        if (!child)
            return {};
        auto server = std::make_shared<Server>();
        server->pid = child->pid;
        server->out = child->out;
        server->type = type;
        server->bytes = bytes;
        const bool handed = writeAll(input, bytes);
        ::close(input);
        const auto give = [&] {
            ::close(server->out);
            Run::endGroup(server->pid);
            return std::shared_ptr<Server>();
        };
        if (!handed)
            return give();
        // Only what the compositor hands a reader back counts as copied.
        const qint64 deadline = nowMs() + confirmLimitMs;
        while (nowMs() < deadline) {
            const WlClipboard::Pasted back =
                WlClipboard::paste(tools, {QStringLiteral("--no-newline"), QStringLiteral("--type=") + type}, bytes.size() + 1,
                                   int(std::max<qint64>(1, deadline - nowMs())));
            if (back.status == 0 && !back.truncated && back.bytes == bytes)
                return server;
            // The copy ended (the compositor refused it, or it was replaced
            // already): no use asking again.
            if (readable(server->out, 25))
                return give();
        }
        qCInfo(lcWlClipboard) << "the compositor did not hand back what was copied";
        return give();
    });
    auto* watcher = new QFutureWatcher<std::shared_ptr<Server>>(this);
    connect(watcher, &QFutureWatcher<std::shared_ptr<Server>>::finished, this, [this, watcher] {
        watcher->deleteLater();
        const std::shared_ptr<Server> server = watcher->result();
        if (server)
            served(server);
        {
            QMutexLocker locked(m_offerLock.get());
            m_offering->reset();
        }
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        m_writing = false;
        if (job.done && (!job.bound || job.context))
            job.done(server != nullptr);
        next();
    });
    watcher->setFuture(future);
}

void WlClipboardAccess::served(const std::shared_ptr<Server>& server)
{
    server->notifier = new QSocketNotifier(server->out, QSocketNotifier::Read, this);
    Server* raw = server.get();
    connect(server->notifier, &QSocketNotifier::activated, this, [this, raw] {
        char buffer[256];
        const ssize_t n = ::read(raw->out, buffer, sizeof buffer);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
            ended(raw);
    });
    m_servers.push_back(server);
}

void WlClipboardAccess::ended(Server* server)
{
    // Another program copied (or ours was cleared): wl-copy has quit.
    const auto it = std::find_if(m_servers.begin(), m_servers.end(), [server](const auto& s) { return s.get() == server; });
    if (it == m_servers.end())
        return;
    const std::shared_ptr<Server> kept = *it;
    m_servers.erase(it);
    kept->notifier->setEnabled(false);
    kept->notifier->deleteLater();
    ::close(kept->out);
    int status = 0;
    while (::waitpid(kept->pid, &status, 0) < 0 && errno == EINTR) {
    }
}

bool WlClipboardAccess::serves(const QString& type, const QByteArray& bytes) const
{
    {
        QMutexLocker locked(m_offerLock.get());
        if (*m_offering && (*m_offering)->type == type && (*m_offering)->bytes == bytes)
            return true;
    }
    // The newest live server is the clipboard's owner, if any of ours is.
    return !m_servers.empty() && m_servers.back()->type == type && m_servers.back()->bytes == bytes;
}

void WlClipboardAccess::readText(QObject* context, Reader done)
{
    QPointer<QObject> guard(context);
    const bool bound = context != nullptr;
    const WlClipboard::Tools tools = m_tools;
    auto future = QtConcurrent::run(&Run::waiters(), [tools] {
        // Text alone: a picture or a file list is never asked for, so the
        // owner serves nothing it did not have to.
        return WlClipboard::paste(tools, {QStringLiteral("--no-newline"), QStringLiteral("--type=text")},
                                  ClipboardFormats::maxTextBytes, readLimitMs);
    });
    auto* watcher = new QFutureWatcher<WlClipboard::Pasted>(this);
    connect(watcher, &QFutureWatcher<WlClipboard::Pasted>::finished, this, [watcher, guard, bound, done = std::move(done)] {
        watcher->deleteLater();
        if (!done || (bound && !guard))
            return;
        const WlClipboard::Pasted pasted = watcher->result();
        ClipboardRead read;
        if (pasted.status == -2) {
            read.status = ClipboardRead::Status::refused;
        } else if (pasted.status == 0 && !pasted.bytes.isEmpty()) {
            auto data = std::make_shared<QMimeData>();
            data->setText(QString::fromUtf8(pasted.bytes));
            read.status = ClipboardRead::Status::read;
            read.data = std::move(data);
        }
        done(read);
    });
    watcher->setFuture(future);
}

void WlClipboardAccess::clear()
{
    // Ours only: ending our server empties the clipboard while it is ours,
    // and leaves another program's copy alone.
    for (const auto& server : m_servers)
        ::kill(-server->pid, SIGTERM);
}

WlClipboardWatch::WlClipboardWatch(WlClipboard::Tools tools, WlClipboardAccess& access)
    : m_tools(std::move(tools)), m_access(access)
{
    qRegisterMetaType<ClipboardOffer>();
}

WlClipboardWatch::~WlClipboardWatch()
{
    stop();
}

QString WlClipboardWatch::refusedText()
{
    return QStringLiteral("Der Verlauf der Zwischenablage sieht nichts: Der Desktop lässt wl-paste die Zwischenablage nicht "
                          "beobachten.");
}

void WlClipboardWatch::start()
{
    if (m_pid > 0 || m_probing || !m_available)
        return;
    // wl-paste tells at once of a clipboard that holds something when it
    // begins to watch, and nothing of an empty one. That first line is what
    // was there before us: only whether it holds anything counts.
    m_probing = true;
    const WlClipboard::Tools tools = m_tools;
    auto future = QtConcurrent::run(&Run::waiters(), [tools] {
        return WlClipboard::paste(tools, {QStringLiteral("--list-types")}, 64 * 1024, answerMs).status == 0;
    });
    auto* watcher = new QFutureWatcher<bool>(this);
    connect(watcher, &QFutureWatcher<bool>::finished, this, [this, watcher] {
        watcher->deleteLater();
        const bool held = watcher->result();
        if (!std::exchange(m_probing, false))
            return; // stopped meanwhile
        m_hasContent = held;
        m_first = held;
        watchNow();
    });
    watcher->setFuture(future);
}

void WlClipboardWatch::watchNow()
{
    // wl-paste hands the command the new copy on its standard input: the
    // command must read all of it, or the copying program may die of the
    // closed pipe as it writes (and its copy with it). wc reads it all and
    // prints one line.
    const QString count = Run::which(QStringLiteral("wc"));
    const std::optional<Run::Child> child =
        Run::spawn(m_tools.paste, {QStringLiteral("--watch"), count.isEmpty() ? QStringLiteral("wc") : count, QStringLiteral("-c")},
                   std::nullopt, false);
    if (!child) {
        m_available = false;
        m_notice = refusedText();
        return;
    }
    m_pid = child->pid;
    m_out = child->out;
    m_notifier = new QSocketNotifier(m_out, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { lines(); });
}

void WlClipboardWatch::stop()
{
    m_probing = false;
    if (m_pid <= 0)
        return;
    delete m_notifier;
    m_notifier = nullptr;
    ::close(m_out);
    m_out = -1;
    Run::endGroup(m_pid);
    m_pid = -1;
}

void WlClipboardWatch::lines()
{
    char buffer[512];
    const ssize_t n = ::read(m_out, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (n <= 0) {
        // wl-paste gave up: the compositor does not let it watch.
        qCWarning(lcWlClipboard) << "wl-paste stopped watching the clipboard";
        m_notifier->setEnabled(false);
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_notifier->deleteLater();
        m_notifier = nullptr;
        ::close(m_out);
        m_out = -1;
        m_pid = -1;
        m_available = false;
        m_notice = refusedText();
        return;
    }
    m_pending.append(buffer, n);
    if (!m_pending.contains('\n'))
        return;
    m_pending.remove(0, m_pending.lastIndexOf('\n') + 1);
    if (m_reading) {
        m_again = true;
        return;
    }
    readNow();
}

void WlClipboardWatch::readNow()
{
    m_reading = true;
    m_again = false;
    // The first line tells what the clipboard held when the watch began:
    // that was there before us, and only whether it holds anything counts.
    const bool first = std::exchange(m_first, false);
    const WlClipboard::Tools tools = m_tools;
    auto future = QtConcurrent::run(&Run::waiters(), [tools, first] {
        const WlClipboard::Pasted list = WlClipboard::paste(tools, {QStringLiteral("--list-types")}, 64 * 1024, answerMs);
        ClipboardOffer offer;
        if (list.status != 0)
            return offer;
        const QStringList formats = QString::fromUtf8(list.bytes).split(u'\n', Qt::SkipEmptyParts);
        if (first) {
            offer.kind = ClipboardOffer::Kind::other;
            offer.formats = formats;
            return offer;
        }
        return ClipboardWatch::readOffer(formats, [&](const QString& format, qint64 cap, bool truncate) -> std::optional<QByteArray> {
            // One argument: a type the owner named is never taken for an option.
            const WlClipboard::Pasted bytes =
                WlClipboard::paste(tools, {QStringLiteral("--no-newline"), QStringLiteral("--type=") + format}, cap, answerMs);
            if (bytes.status != 0 || (bytes.truncated && !truncate))
                return std::nullopt;
            return bytes.bytes;
        });
    });
    auto* watcher = new QFutureWatcher<ClipboardOffer>(this);
    connect(watcher, &QFutureWatcher<ClipboardOffer>::finished, this, [this, watcher, first] {
        watcher->deleteLater();
        m_reading = false;
        const ClipboardOffer offer = watcher->result();
        m_hasContent = offer.kind != ClipboardOffer::Kind::empty;
        // A newer change makes this reading stale: the newer one is read now.
        if (m_again) {
            readNow();
            return;
        }
        qCDebug(lcWlClipboard) << "the clipboard changed:" << int(offer.kind) << offer.formats << (first ? "(held before)" : "");
        if (first)
            return;
        // Our own copy, still served by our wl-copy, is never reported.
        const auto mine = [&](const QString& type, const QByteArray& bytes) { return m_access.serves(type, bytes); };
        if ((offer.kind == ClipboardOffer::Kind::image && mine(offer.imageFormat, offer.image))
            || (offer.kind == ClipboardOffer::Kind::text && mine(QStringLiteral("text/plain;charset=utf-8"), offer.text.toUtf8())))
            return;
        Q_EMIT changed(offer);
    });
    watcher->setFuture(future);
}

void WlClipboardWatch::write(QMimeData* data, ClipboardAccess::Written done)
{
    m_access.write(data, this, std::move(done));
    m_hasContent = true;
}

void WlClipboardWatch::clear()
{
    m_access.clear();
    m_hasContent = false;
}
