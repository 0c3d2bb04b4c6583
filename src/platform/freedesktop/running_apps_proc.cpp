#include "platform/running_apps.h"

#include "kit/app_scope.h"

#include <QDir>
#include <QFile>
#include <QMap>

#include <algorithm>

namespace {

class ProcRunningApps final : public RunningApps {
public:
    ProcRunningApps(QString root, WindowSource windows) : m_root(std::move(root)), m_windows(std::move(windows))
    {
        while (m_root.size() > 1 && m_root.endsWith(u'/'))
            m_root.chop(1);
    }

    QList<RunningApp> apps() override
    {
        QMap<QString, QList<qint64>> byId;
        const QString procPath = m_root == u"/" ? QStringLiteral("/proc") : m_root + QStringLiteral("/proc");
        const QDir proc(procPath);
        for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
            bool ok = false;
            const qint64 pid = entry.toLongLong(&ok);
            if (!ok || pid <= 0)
                continue;
            QFile cgroup(proc.filePath(entry) + QStringLiteral("/cgroup"));
            if (!cgroup.open(QIODevice::ReadOnly))
                continue;
            if (const auto id = AppScope::fromCgroup(cgroup.read(16 * 1024)))
                byId[normalized(*id)].append(pid);
        }
        if (m_windows) {
            for (const Window& w : m_windows()) {
                if (w.desktopId.isEmpty())
                    continue;
                QList<qint64>& pids = byId[normalized(w.desktopId)];
                if (w.pid > 0 && !pids.contains(w.pid))
                    pids.append(w.pid);
            }
        }
        QList<RunningApp> out;
        for (auto it = byId.begin(); it != byId.end(); ++it) {
            std::sort(it->begin(), it->end());
            out.append({it.key(), *it});
        }
        return out;
    }

private:
    QString m_root;
    WindowSource m_windows;
};

} // namespace

std::unique_ptr<RunningApps> RunningApps::create(const QString& root, WindowSource windows)
{
    return std::make_unique<ProcRunningApps>(root, std::move(windows));
}
