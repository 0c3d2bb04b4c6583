#include "platform/folder_watch.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

namespace {

/// What a watched folder's files report.
constexpr uint32_t filesMask = IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
/// What a folder on the way to one that does not exist yet reports: a
/// folder made or moved in, or itself gone.
constexpr uint32_t pathMask = IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;

/// The nearest folder of `path` (itself included) that exists, or empty.
QString nearestExisting(const QString& path)
{
    QString at = path;
    while (!at.isEmpty() && !QFileInfo(at).isDir()) {
        const QString up = QFileInfo(at).path();
        if (up == at)
            return {};
        at = up;
    }
    return at;
}

} // namespace

FolderWatch::FolderWatch(QObject* parent) : QObject(parent)
{
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0)
        return;
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &FolderWatch::readEvents);
}

FolderWatch::~FolderWatch()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QStringList FolderWatch::setFolders(const QStringList& folders)
{
    if (m_fd < 0)
        return {};
    m_wanted.clear();
    for (const QString& folder : folders) {
        const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
        if (!m_wanted.contains(clean))
            m_wanted.append(clean);
    }
    return arm();
}

QStringList FolderWatch::arm()
{
    for (auto it = m_watches.cbegin(); it != m_watches.cend(); ++it)
        ::inotify_rm_watch(m_fd, it.key());
    m_watches.clear();
    // One watch a folder: a folder both wanted and on the way to another
    // gets both masks.
    QHash<QString, uint32_t> masks;
    for (const QString& folder : std::as_const(m_wanted)) {
        if (QFileInfo(folder).isDir()) {
            masks[folder] |= filesMask;
        } else if (const QString parent = nearestExisting(folder); !parent.isEmpty()) {
            masks[parent] |= pathMask;
        }
    }
    QStringList watched;
    for (auto it = masks.cbegin(); it != masks.cend(); ++it) {
        const int wd = ::inotify_add_watch(m_fd, QFile::encodeName(it.key()).constData(), it.value() | IN_ONLYDIR);
        if (wd < 0)
            continue;
        m_watches.insert(wd, {it.key(), (it.value() & IN_CLOSE_WRITE) != 0});
        if (it.value() & IN_CLOSE_WRITE)
            watched.append(it.key());
    }
    return watched;
}

void FolderWatch::readEvents()
{
    QStringList paths;
    bool rearm = false;
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += ssize_t(sizeof(inotify_event)) + event->len;
            const auto watch = m_watches.constFind(event->wd);
            if (watch == m_watches.cend())
                continue;
            if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
                // Gone: a folder of that name made again is a new one, whose
                // files are read when it is armed.
                m_watches.erase(watch);
                rearm = true;
                continue;
            }
            if (event->len == 0)
                continue;
            if (event->mask & IN_ISDIR) {
                // A folder made on the way to a wanted one, or the wanted one.
                rearm = true;
                continue;
            }
            if (!watch->files)
                continue;
            const QString path = QDir(watch->folder).filePath(QFile::decodeName(event->name));
            if (!paths.contains(path))
                paths.append(path);
        }
    }
    if (rearm) {
        QStringList before;
        for (const Watch& w : std::as_const(m_watches))
            if (w.files)
                before.append(w.folder);
        // A folder that appeared may hold files already: its maker writes
        // the first picture into it at once, before the watch is armed.
        for (const QString& folder : arm()) {
            if (before.contains(folder))
                continue;
            QDirIterator files(folder, QDir::Files | QDir::NoDotAndDotDot);
            while (files.hasNext()) {
                const QString path = files.next();
                if (!paths.contains(path))
                    paths.append(path);
            }
        }
    }
    if (!paths.isEmpty())
        Q_EMIT filesClosed(paths);
}
