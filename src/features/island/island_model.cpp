#include "features/island/island_model.h"

#include "core/announce.h"
#include "core/prefs.h"

IslandModel& IslandModel::shared()
{
    static IslandModel* model = new IslandModel;
    return *model;
}

IslandModel::IslandModel()
{
    m_toastTimer.setSingleShot(true);
    m_toastTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_toastTimer, &QTimer::timeout, this, [this] { setToast(std::nullopt); });
}

void IslandModel::show(const Toast& toast, double seconds)
{
    setToast(toast);
    if (Prefs::shared().islandKeepNotices()) {
        m_notices.prepend(toast);
        if (m_notices.size() > 8)
            m_notices.resize(8);
        Q_EMIT noticesChanged();
    }
    Announce::say(toast.text, toast.warm);
    // Restarting the one timer cancels the previous toast's hiding.
    m_toastTimer.start(static_cast<int>(std::max(0.0, seconds) * 1000));
}

void IslandModel::setToast(const std::optional<Toast>& toast)
{
    if (m_toast == toast)
        return;
    m_toast = toast;
    Q_EMIT toastChanged();
}

void IslandModel::setIsOpen(bool open)
{
    if (m_isOpen == open)
        return;
    m_isOpen = open;
    Q_EMIT isOpenChanged();
}
