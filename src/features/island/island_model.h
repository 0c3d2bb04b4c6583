#pragma once

#include "kit/toast.h"

#include <QList>
#include <QObject>
#include <QTimer>

#include <optional>

/// The island's one observable state. Features reach it only through
/// show(toast, seconds). Main thread only; lives for the whole process.
class IslandModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY isOpenChanged)
public:
    static IslandModel& shared();

    /// Shows the toast for the given time, keeps it among the newest 8
    /// notices when the user keeps notices, and announces it.
    void show(const Toast& toast, double seconds);

    std::optional<Toast> toast() const { return m_toast; }
    /// Setting an equal toast notifies nobody.
    void setToast(const std::optional<Toast>& toast);
    QList<Toast> notices() const { return m_notices; }

    bool isOpen() const { return m_isOpen; }
    void setIsOpen(bool open);

Q_SIGNALS:
    void toastChanged();
    void noticesChanged();
    void isOpenChanged();

private:
    IslandModel();
    std::optional<Toast> m_toast;
    QList<Toast> m_notices;
    bool m_isOpen = false;
    QTimer m_toastTimer;
};
