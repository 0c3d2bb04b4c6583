#include "features/utilities/process_tools.h"

#include "core/thread_priority.h"

#include "features/utilities/service/proc_reader.h"
#include "kit/plain_text.h"
#include "platform/window_system.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <csignal>

namespace {

QString guillemets(const QString& name) { return QStringLiteral("«") + name + QStringLiteral("»"); }

// How often and how far apart a server that was asked to end is looked for
// again, so it leaves the list once it has gone (about three seconds).
constexpr int endChecks = 12;
constexpr int endCheckMs = 250;

const QString& requested()
{
    static const QString text = QStringLiteral("Beenden angefordert.");
    return text;
}

/// The threads the listings run on (a newer listing may overtake an older
/// one, also on one processor), at the level of work nobody waits for yet.
/// The settings page lists the processes each time it shows; on a crowded
/// core the listing took its share from the page's own painting at every
/// visit, not only the first. It takes no lock the window takes.
QThreadPool& listingThread()
{
    static QThreadPool pool;
    static const bool sized = (pool.setMaxThreadCount(std::max(2, QThread::idealThreadCount())), true);
    (void)sized;
    return pool;
}

enum class Waited { listing, byUser };

/// Runs `work` off the window's thread and hands its result to `done` on
/// `context`'s thread, dropped when the context is gone: a listing on the
/// listing thread, what the user waits for (ending a process) on the pool.
template <class T>
void inBackground(QObject* context, Waited waited, std::function<T()> work, std::function<void(const T&)> done)
{
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcher<T>::finished, context, [watcher, done] {
        done(watcher->result());
        watcher->deleteLater();
    });
    if (waited == Waited::byUser) {
        watcher->setFuture(QtConcurrent::run(std::move(work)));
        return;
    }
    watcher->setFuture(QtConcurrent::run(&listingThread(), [work = std::move(work)] {
        // Once for each thread the pool makes (an idle one ends after a
        // while): lowering is for good.
        thread_local const bool lowered = (ThreadPriority::lowerCurrent(ThreadPriority::aheadNice), true);
        (void)lowered;
        return work();
    }));
}

} // namespace

ProcessTools& ProcessTools::shared()
{
    static auto* tools =
        new ProcessTools(WindowSystem::shared(), &ConfirmAlert::ask, QCoreApplication::applicationPid(),
                         [] { return ProcReader::servers(); });
    return *tools;
}

ProcessTools::ProcessTools(WindowSystem& windows, Confirm confirm, qint64 ownPid, Lister lister, QObject* parent)
    : QObject(parent), m_windows(windows), m_confirm(std::move(confirm)), m_ownPid(ownPid), m_lister(std::move(lister))
{
}

QString ProcessTools::rowText(const ListeningPorts::Server& server)
{
    return QString::number(server.port) + QStringLiteral(" · ") + PlainText::visible(server.command)
        + QStringLiteral(" (") + QString::number(server.pid) + u')';
}

QString ProcessTools::appText(const RunningApplication& app, const QList<RunningApplication>& all)
{
    const auto nameOf = [](const RunningApplication& a) {
        return a.name.isEmpty() ? QStringLiteral("App") : a.name;
    };
    const QString name = nameOf(app);
    const bool repeated = std::any_of(all.cbegin(), all.cend(), [&](const RunningApplication& other) {
        return other.pid != app.pid && nameOf(other) == name;
    });
    if (!repeated)
        return name;
    const QString title = app.title.trimmed();
    return name + (title.isEmpty() || title == name ? QString() : QStringLiteral(" · ") + title) + QStringLiteral(" (")
        + QString::number(app.pid) + u')';
}

QList<RunningApplication> ProcessTools::readApps() const
{
    QList<RunningApplication> apps;
    QHash<qint64, qsizetype> index;
    for (const ClientWindow& w : m_windows.clients()) {
        if (!w.isTaskbarWindow() || w.pid <= 1 || w.pid == m_ownPid)
            continue;
        auto it = index.constFind(w.pid);
        if (it == index.cend()) {
            it = index.insert(w.pid, apps.size());
            apps.append({w.pid, PlainText::visible(w.wmClass), PlainText::visible(w.title), {}});
        }
        apps[*it].windows.append(w.id);
    }
    std::stable_sort(apps.begin(), apps.end(),
                     [](const RunningApplication& a, const RunningApplication& b) { return a.name < b.name; });
    return apps;
}

void ProcessTools::refresh()
{
    setApps(readApps());
    const quint64 generation = ++m_started;
    using Result = ProcReader::Listing;
    inBackground<Result>(
        this, Waited::listing, m_lister,
        [this, generation](const Result& listing) {
            // A listing that started before the one already shown is stale.
            if (generation > m_applied) {
                m_applied = generation;
                m_startTimes = listing.startTimes;
                setPorts(listing.servers);
                if (m_ending && m_ports.contains(*m_ending) && m_endChecks++ < endChecks)
                    QTimer::singleShot(endCheckMs, this, [this] { refresh(); });
                else
                    m_ending.reset();
            }
            Q_EMIT settled();
        });
}

void ProcessTools::quit(const RunningApplication& app, bool force)
{
    const QString name = appText(app, m_apps);
    const bool yes = force ? m_confirm(guillemets(name) + QStringLiteral(" sofort beenden?"),
                                       QStringLiteral("Nicht gespeicherte Änderungen können verloren gehen."),
                                       QStringLiteral("Sofort beenden"))
                           : m_confirm(guillemets(name) + QStringLiteral(" beenden?"),
                                       QStringLiteral("Die App kann dich vor dem Beenden nach ungespeicherten "
                                                      "Dokumenten fragen."),
                                       QStringLiteral("Beenden"));
    if (!yes)
        return;
    if (!force) {
        bool asked = false;
        for (const quint32 id : app.windows) {
            if (m_windows.client(id)) {
                m_windows.close(id);
                asked = true;
            }
        }
        setMessage(asked ? requested() : QStringLiteral("Die App konnte nicht beendet werden."));
        refresh();
        return;
    }
    const auto pid = static_cast<qint32>(app.pid);
    inBackground<ProcReader::Outcome>(
        this, Waited::byUser, [pid] { return ProcReader::signalProcess(pid, 0, SIGKILL); },
        [this](const ProcReader::Outcome& outcome) {
            setMessage(outcome == ProcReader::Outcome::sent ? requested()
                                                            : QStringLiteral("Die App konnte nicht beendet werden."));
            refresh();
        });
}

void ProcessTools::terminatePort(const ListeningPorts::Server& server)
{
    if (!m_confirm(QStringLiteral("Server auf Port ") + QString::number(server.port) + QStringLiteral(" beenden?"),
                   PlainText::visible(server.command) + QStringLiteral(", Prozess ") + QString::number(server.pid)
                       + QStringLiteral(". Es wird SIGTERM gesendet."),
                   QStringLiteral("Server beenden")))
        return;
    // An unknown start time (the server never listed here) cannot be checked:
    // it counts as changed.
    const auto start = m_startTimes.constFind(server.pid);
    if (start == m_startTimes.cend()) {
        setMessage(QStringLiteral("Dieser Server läuft nicht mehr unverändert. Bitte aktualisieren."));
        Q_EMIT settled();
        return;
    }
    const quint64 startTime = *start;
    inBackground<ProcReader::Outcome>(
        this, Waited::byUser, [server, startTime] { return ProcReader::signalServer(server, startTime, SIGTERM); },
        [this, server](const ProcReader::Outcome& outcome) {
            switch (outcome) {
            case ProcReader::Outcome::changed:
                setMessage(QStringLiteral("Dieser Server läuft nicht mehr unverändert. Bitte aktualisieren."));
                Q_EMIT settled();
                return;
            case ProcReader::Outcome::sent:
                setMessage(requested());
                m_ending = server;
                m_endChecks = 0;
                break;
            case ProcReader::Outcome::failed:
                setMessage(QStringLiteral("Der Server konnte nicht beendet werden."));
                break;
            }
            refresh();
        });
}

void ProcessTools::setApps(const QList<RunningApplication>& apps)
{
    if (apps == m_apps)
        return;
    m_apps = apps;
    Q_EMIT appsChanged();
}

void ProcessTools::setPorts(const QList<ListeningPorts::Server>& ports)
{
    if (ports == m_ports)
        return;
    m_ports = ports;
    Q_EMIT portsChanged();
}

void ProcessTools::setMessage(const QString& message)
{
    if (m_message == message)
        return;
    m_message = message;
    Q_EMIT messageChanged();
}
