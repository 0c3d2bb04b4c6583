#include "features/systemtools/command_search.h"

#include "features/appgrid/rules/app_entry.h"
#include "features/utilities/rules/proc_sockets.h"
#include "platform/desktop_open.h"
#include "platform/file_index.h"
#include "platform/window_system.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QThreadPool>

#include <algorithm>

#include <unistd.h>

namespace {

/// What plocate may print for one search before the rest is ignored.
constexpr qint64 outputCap = 4 << 20;
/// Paths looked at per search; the newest of them are kept.
constexpr int candidates = 100;

/// The longest part of the text without glob characters: plocate reads
/// those as a pattern, the search wants the plain text.
QString plainPart(const QString& text)
{
    QString best;
    QString run;
    for (const QChar c : text) {
        if (c == u'*' || c == u'?' || c == u'[' || c == u']' || c == u'\\') {
            run.clear();
            continue;
        }
        run += c;
        if (run.size() > best.size())
            best = run;
    }
    return best;
}

} // namespace

CommandSearch& CommandSearch::shared()
{
    static CommandSearch* search = new CommandSearch(&WindowSystem::shared(), QDir::homePath(), QString(),
                                                     [](const QUrl& url) { return DesktopOpen::open(url); });
    return *search;
}

CommandSearch::CommandSearch(WindowSystem* windows, QString home, QString database, Open open, ConnectMenus connectMenus,
                             QObject* parent)
    : QObject(parent), m_windowSystem(windows), m_home(QDir::cleanPath(std::move(home))), m_database(std::move(database)),
      m_open(std::move(open)), m_connectMenus(std::move(connectMenus)),
      m_generation(std::make_shared<QAtomicInteger<quint64>>(0))
{
}

std::optional<CommandAppIdentity> CommandSearch::frontmost(WindowSystem& windows)
{
    if (!windows.available())
        return std::nullopt;
    const std::optional<ClientWindow> active = windows.client(windows.activeWindow());
    if (!active || active->pid <= 0 || active->pid == ::getpid())
        return std::nullopt;
    return CommandAppIdentity{active->pid, startTimeOf(active->pid),
                              active->wmClass.isEmpty() ? QStringLiteral("App") : active->wmClass};
}

CommandSearch::~CommandSearch() { stop(); }

quint64 CommandSearch::startTimeOf(qint64 pid)
{
    if (pid <= 0)
        return 0;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    return ProcSockets::startTime(stat.read(4096)).value_or(0);
}

void CommandSearch::search(const QString& text)
{
    stop();
    // The file list's absence stands for the rest of the opening, once, in
    // the line below the list; other notes belong to the query before.
    setMessage(m_filesUnavailable);
    const QString query = text.trimmed();
    if (query.size() < minQuery || query.size() > maxQuery) {
        Q_EMIT changed();
        return;
    }
    m_query = query;
    startFiles(query);
    findWindows(query);
    walkMenus(query);
    Q_EMIT changed();
}

void CommandSearch::stop()
{
    m_generation->fetchAndAddOrdered(1);
    if (QProcess* process = m_process) {
        m_process = nullptr;
        process->disconnect(this);
        process->kill();
        process->waitForFinished(1000);
        process->deleteLater();
    }
    m_query.clear();
    const bool had = !m_files.isEmpty() || !m_windows.isEmpty() || !m_menus.isEmpty() || m_working || m_walking;
    m_files.clear();
    m_windows.clear();
    m_menus.clear();
    m_working = false;
    m_walking = false;
    if (had)
        Q_EMIT changed();
}

void CommandSearch::startFiles(const QString& text)
{
    // The desktop's live index when it runs; else the daily file list.
    // Asked once per opening: the answer is a call to the bus.
    if (!m_indexRunning)
        m_indexRunning = FileIndex::running();
    if (*m_indexRunning) {
        findIndexed(text);
        return;
    }
    const QString fragment = plainPart(text);
    if (fragment.size() < minQuery)
        return;
    // Known for this opening: the note stands, nothing is started again.
    if (!m_filesUnavailable.isEmpty())
        return;
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("plocate"));
    if (tool.isEmpty()) {
        m_filesUnavailable = QStringLiteral("Die lokale Dateisuche konnte nicht gestartet werden (plocate fehlt).");
        setMessage(m_filesUnavailable);
        return;
    }
    auto* process = new QProcess(this);
    QStringList args{QStringLiteral("--ignore-case"), QStringLiteral("--basename"), QStringLiteral("--limit"),
                     QString::number(4 * candidates)};
    if (!m_database.isEmpty())
        args << QStringLiteral("--database") << m_database;
    // The typed text is never an option.
    args << QStringLiteral("--") << fragment;
    process->setProgram(tool);
    process->setArguments(args);
    process->setStandardInputFile(QProcess::nullDevice());
    connect(process, &QProcess::finished, this, [this, process] { readFiles(process); });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart && m_process == process) {
            m_process = nullptr;
            process->deleteLater();
            m_working = false;
            m_filesUnavailable = QStringLiteral("Die lokale Dateisuche konnte nicht gestartet werden.");
            setMessage(m_filesUnavailable);
            Q_EMIT changed();
        }
    });
    m_process = process;
    m_working = true;
    process->start();
}

void CommandSearch::readFiles(QProcess* process)
{
    process->deleteLater();
    if (m_process != process)
        return;
    m_process = nullptr;
    m_working = false;
    const QByteArray out = process->read(outputCap);
    const QByteArray errors = process->readAllStandardError();
    // No match ends with 1 and says nothing; a missing database says why.
    if (process->exitStatus() != QProcess::NormalExit || (process->exitCode() != 0 && !errors.trimmed().isEmpty())) {
        m_filesUnavailable = QStringLiteral("Die lokale Dateisuche ist nicht bereit: es gibt noch keine Dateiliste "
                                            "(«sudo updatedb» legt sie an).");
        setMessage(m_filesUnavailable);
        Q_EMIT changed();
        return;
    }
    QStringList paths;
    for (const QByteArray& line : out.split('\n'))
        paths.append(QFile::decodeName(line));
    publishFiles(paths);
}

void CommandSearch::publishFiles(const QStringList& paths)
{
    struct Found {
        QString path;
        QDateTime changed;
    };
    QList<Found> found;
    const QString prefix = m_home + u'/';
    for (const QString& path : paths) {
        if (found.size() >= candidates)
            break;
        if (!path.startsWith(prefix) || !TextMatch::contains(QFileInfo(path).fileName(), m_query))
            continue;
        const QFileInfo info(path);
        // The daily list, and the index for a moment, still know what has gone.
        if (!info.exists())
            continue;
        found.append({path, info.lastModified()});
    }
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.changed > b.changed; });
    m_files.clear();
    for (const Found& f : std::as_const(found)) {
        if (m_files.size() >= maxFiles)
            break;
        m_files.append({f.path});
    }
    Q_EMIT changed();
}

void CommandSearch::findIndexed(const QString& text)
{
    m_working = true;
    const quint64 generation = m_generation->loadAcquire();
    const std::shared_ptr<QAtomicInteger<quint64>> current = m_generation;
    const QPointer<CommandSearch> self(this);
    const QString home = m_home;
    QThreadPool::globalInstance()->start([=] {
        QString why;
        const std::optional<QList<FileIndex::File>> found = FileIndex::find(text, home, candidates, &why);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, current, generation, found, why] {
                if (!self || current->loadAcquire() != generation)
                    return;
                self->m_working = false;
                if (!found) {
                    self->setMessage(why);
                    Q_EMIT self->changed();
                    return;
                }
                QStringList paths;
                for (const FileIndex::File& file : *found)
                    paths.append(file.path);
                self->publishFiles(paths);
            },
            Qt::QueuedConnection);
    });
}

void CommandSearch::findWindows(const QString& text)
{
    if (!m_windowSystem || !m_windowSystem->available())
        return;
    const qint64 own = ::getpid();
    const QList<ClientWindow> clients = m_windowSystem->clients();
    for (int i = 0; i < clients.size() && m_windows.size() < maxWindows; ++i) {
        const ClientWindow& w = clients.at(i);
        if (w.title.isEmpty() || w.pid == own || !w.isTaskbarWindow())
            continue;
        const QString name = w.wmClass.isEmpty() ? QStringLiteral("App") : w.wmClass;
        if (!TextMatch::contains(name + u' ' + w.title, text))
            continue;
        m_windows.append({CommandAppIdentity{w.pid, startTimeOf(w.pid), name}, i, w.id, w.title});
    }
}

void CommandSearch::setSource(const std::optional<CommandAppIdentity>& source)
{
    m_opening->fetchAndAddOrdered(1);
    m_indexRunning.reset();
    m_filesUnavailable.clear();
    m_source = source;
    m_menuItems.reset();
    m_reading = false;
    // A notice belongs to the opening that raised it: a fresh command bar
    // starts without the last one's.
    setMessage(QString());
}

void CommandSearch::walkMenus(const QString&)
{
    if (!m_source || !m_connectMenus)
        return;
    if (m_menuItems) {
        filterMenus();
        return;
    }
    // Read once per opening; the search that is current then filters.
    m_walking = true;
    if (m_reading)
        return;
    m_reading = true;
    const CommandAppIdentity source = *m_source;
    const quint64 opening = m_opening->loadAcquire();
    const std::shared_ptr<QAtomicInteger<quint64>> current = m_opening;
    const QPointer<CommandSearch> self(this);
    const ConnectMenus connect = m_connectMenus;
    // A worker with its own connection: applications may answer slowly.
    QThreadPool::globalInstance()->start([=] {
        const auto stale = [&] { return current->loadAcquire() != opening; };
        QList<AppMenus::Item> items;
        if (const std::unique_ptr<AppMenus> menus = connect(); menus && !stale())
            items = menus->search(source.pid, [](const QString&) { return true; }, stale, AppMenus::maxVisits);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, current, opening, items] {
                if (!self || current->loadAcquire() != opening)
                    return;
                self->m_reading = false;
                // No menus yet (the application is still starting): the next search asks again.
                if (!items.isEmpty())
                    self->m_menuItems = items;
                if (!self->m_walking)
                    return; // the command bar was closed meanwhile
                self->m_walking = false;
                self->m_menus.clear();
                if (self->m_menuItems)
                    self->filterMenus();
                Q_EMIT self->changed();
            },
            Qt::QueuedConnection);
    });
}

void CommandSearch::filterMenus()
{
    m_walking = false;
    m_menus.clear();
    if (!m_source || !m_menuItems || m_query.isEmpty())
        return;
    for (const AppMenus::Item& item : std::as_const(*m_menuItems)) {
        if (m_menus.size() >= AppMenus::maxItems)
            break;
        if (TextMatch::contains(AppMenus::names(item), m_query))
            m_menus.append({*m_source, item});
    }
}

void CommandSearch::performMenu(const MenuResult& menu, const std::function<void()>& close)
{
    const std::unique_ptr<AppMenus> menus = menu.item.enabled && m_connectMenus ? m_connectMenus() : nullptr;
    if (!menus || startTimeOf(menu.source.pid) != menu.source.started) {
        setMessage(QStringLiteral("Der Menübefehl ist nicht mehr verfügbar."));
        return;
    }
    // Checked once before the command bar goes, pressed after: the press
    // walks the path again.
    switch (menus->press(menu.source.pid, menu.item)) {
    case AppMenus::Pressed::pressed:
        close();
        return;
    case AppMenus::Pressed::noMenuBar: setMessage(QStringLiteral("Das App-Menü ist nicht erreichbar.")); return;
    case AppMenus::Pressed::changed: setMessage(QStringLiteral("Das Menü hat sich geändert. Bitte erneut suchen.")); return;
    case AppMenus::Pressed::unavailable: setMessage(QStringLiteral("Dieser Befehl ist jetzt nicht verfügbar.")); return;
    case AppMenus::Pressed::failed: setMessage(QStringLiteral("Der Menübefehl konnte nicht ausgeführt werden.")); return;
    }
}

void CommandSearch::setMessage(const QString& text)
{
    if (m_message == text)
        return;
    m_message = text;
    Q_EMIT changed();
}

void CommandSearch::openFile(const FileResult& file, const std::function<void()>& close)
{
    if (!QFileInfo(file.path).exists()) {
        setMessage(QStringLiteral("Diese Datei ist nicht mehr vorhanden."));
        return;
    }
    close();
    m_open(QUrl::fromLocalFile(file.path));
}

void CommandSearch::focusWindow(const WindowResult& window, const std::function<void()>& close)
{
    // A process number given to another program since the search is not the
    // same application.
    if (!m_windowSystem || !m_windowSystem->available()
        || (window.source.pid > 0 && startTimeOf(window.source.pid) != window.source.started)) {
        setMessage(QStringLiteral("Das Fenster ist nicht mehr verfügbar."));
        return;
    }
    const std::optional<ClientWindow> now = m_windowSystem->client(window.window);
    if (!now || now->title != window.title || now->pid != window.source.pid) {
        setMessage(QStringLiteral("Dieses Fenster hat sich geändert. Bitte erneut suchen."));
        return;
    }
    close();
    m_windowSystem->activate(window.window);
}
