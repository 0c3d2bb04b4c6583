#pragma once

#include "kit/export.h"

#include "core/repeating_timer.h"

#include "features/usage/rules/ai_provider.h"
#include "features/usage/rules/usage_report.h"
#include "features/usage/service/usage_scan.h"

#include <QObject>
#include <QSet>

#include <functional>
#include <optional>

QUELLIX_EXPORT_BEGIN

class QTimer;

/// The AI usage of the last seven days, read from the agents' own files.
/// Scans when started, when an agent ends a turn, on demand when the figures
/// are older than 60 s, and every 300 s while a view shows them (the open
/// island): a closed island costs no scan and no wake-up. The scan runs on the thread pool; its result is
/// published on the main thread. Main thread only.
class UsageStore final : public QObject {
    Q_OBJECT
public:
    static constexpr double period = 300;
    static constexpr qint64 staleSeconds = 60;

    using Clock = std::function<QDateTime()>;
    using Scanner = std::function<UsageReport(const UsageScan::Input&)>;
    /// What a scan reads, collected on the main thread for each refresh.
    using InputSource = std::function<UsageScan::Input(const QDateTime& now)>;

    static UsageStore& shared();
    /// A store on its own clock, input and scanner (tests).
    UsageStore(Clock now, InputSource input, Scanner scanner, QObject* parent = nullptr);

    /// Scans at once, and every 300 s while shown; nothing when started.
    void start();
    /// Ends the timer and drops a running scan's result.
    void stop();
    bool started() const { return m_repeat.started(); }
    /// A view that shows the figures is on screen (the island is open):
    /// while started, figures older than 60 s are scanned again now, and
    /// every 300 s as long as it stays.
    void setShown(bool shown);
    /// The 300 s timer runs.
    bool timerActive() const { return m_repeat.active(); }
    /// While started: scans when nothing was published yet or the last
    /// report is more than 60 s old.
    void refreshIfStale();
    /// Starts one scan unless one is running.
    void refresh();
    /// The agents wrote new usage: while started, scans now, or once the
    /// running scan (which may have read the files before) has ended.
    void rescan();

    const UsageReport& report() const { return m_report; }
    const std::optional<QDateTime>& updated() const { return m_updated; }
    bool scanning() const { return m_scanning; }
    const QSet<AIProvider>& present() const { return m_present; }

signals:
    void reportChanged();
    void updatedChanged();
    void scanningChanged();
    void presentChanged();

private:
    void setScanning(bool on);
    void publish(quint64 generation, const UsageReport& report);

    Clock m_now;
    InputSource m_input;
    Scanner m_scanner;
    UsageReport m_report;
    std::optional<QDateTime> m_updated;
    bool m_scanning = false;
    QSet<AIProvider> m_present;
    RepeatWhileShown m_repeat;
    bool m_running = false;
    /// A rescan waits for the running scan.
    bool m_again = false;
    quint64 m_generation = 0;
};

QUELLIX_EXPORT_END
