#include "features/input/prompt_focus.h"

#include "features/input/rules/secure_prompt.h"
#include "platform/window_system.h"

#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

PromptFocus::PromptFocus(WindowSystem& windows, ProgramOf programOf)
    : m_windows(windows), m_programOf(std::move(programOf))
{
}

bool PromptFocus::focused()
{
    const quint32 active = m_windows.activeWindow();
    if (active == 0) {
        m_judged = 0;
        m_prompt = false;
        return false;
    }
    if (active == m_judged)
        return m_prompt;
    const auto client = m_windows.client(active);
    if (!client) {
        // Gone between the two reads: judged again at the next key.
        m_judged = 0;
        m_prompt = false;
        return false;
    }
    // A window of another machine names a process there, not here.
    const bool local = client->machine.isEmpty()
        || client->machine.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) == 0;
    const QString program = local && client->pid > 0 ? m_programOf(client->pid) : QString();
    m_judged = active;
    m_prompt = SecurePrompt::matches(client->wmClass, client->wmInstance, program);
    return m_prompt;
}

QString PromptFocus::programOfProcess(qint64 pid)
{
    const QString folder = QStringLiteral("/proc/%1/").arg(pid);
    const QString target = QFileInfo(folder + QStringLiteral("exe")).symLinkTarget();
    if (!target.isEmpty())
        return QFileInfo(target).fileName();
    QFile comm(folder + QStringLiteral("comm"));
    if (!comm.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLocal8Bit(comm.read(64)).trimmed();
}
