#include "platform/folder_watch.h"

#include <QDir>
#include <QFile>
#include <QSocketNotifier>

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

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
    for (auto it = m_folders.cbegin(); it != m_folders.cend(); ++it)
        ::inotify_rm_watch(m_fd, it.key());
    m_folders.clear();
    QStringList watched;
    for (const QString& folder : folders) {
        const QString clean = QDir::cleanPath(folder);
        if (watched.contains(clean))
            continue;
        const int wd = ::inotify_add_watch(m_fd, QFile::encodeName(clean).constData(),
                                           IN_CLOSE_WRITE | IN_MOVED_TO | IN_ONLYDIR);
        if (wd < 0)
            continue;
        m_folders.insert(wd, clean);
        watched.append(clean);
    }
    return watched;
}

void FolderWatch::readEvents()
{
    QStringList paths;
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += ssize_t(sizeof(inotify_event)) + event->len;
            if (event->len == 0 || (event->mask & IN_ISDIR))
                continue;
            const auto folder = m_folders.constFind(event->wd);
            if (folder == m_folders.cend())
                continue;
            const QString path = QDir(*folder).filePath(QFile::decodeName(event->name));
            if (!paths.contains(path))
                paths.append(path);
        }
    }
    if (!paths.isEmpty())
        Q_EMIT filesClosed(paths);
}
