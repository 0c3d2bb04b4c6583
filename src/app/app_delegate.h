#pragma once

#include "kit/export.h"

#include <QObject>
#include <QStringList>

QUELLIX_EXPORT_BEGIN

class SingleInstance;
class TrayIcon;
class QTimer;

/// What happens when launching has finished and when the application ends.
/// Main thread only.
class AppDelegate final : public QObject {
    Q_OBJECT
public:
    explicit AppDelegate(QStringList arguments, QObject* parent = nullptr);
    ~AppDelegate() override;

    /// Self test, or the second-copy rule, or the coordinator's start.
    void didFinishLaunching();
    /// Stops every service; runs once, on every way out.
    void willTerminate();

    /// True when this copy runs the application (it won the lock).
    bool running() const { return m_running; }

    static constexpr int handOverChecks = 15;
    static constexpr int handOverIntervalMs = 100;
    /// The further looks while the lock's holder listens to nobody: a copy
    /// on its way out lets go of the lock once its settings are written.
    static constexpr int quittingChecks = 150;
    /// How long a notice about the user's files stays on the island.
    static constexpr double noticeSeconds = 12;

Q_SIGNALS:
    /// The coordinator was started (this copy runs normally).
    void startedNormally();
    /// This copy gave up for another one.
    void handedOver();

private:
    void startNormally();
    void handOverTick();
    /// In the welcome window while it is open, else on the island, else as a
    /// message of the tray icon.
    void presentNotice(const QString& text);
    /// The tray icon, made when first needed: it asks the session bus about
    /// tray hosts, which the island's first appearance need not wait for.
    TrayIcon* tray();
    QStringList m_arguments;
    SingleInstance* m_instance;
    TrayIcon* m_tray = nullptr;
    QTimer* m_handOver = nullptr;
    int m_checks = 0;
    bool m_running = false;
    bool m_terminated = false;
};

QUELLIX_EXPORT_END
