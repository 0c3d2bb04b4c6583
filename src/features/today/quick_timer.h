#pragma once

#include "kit/export.h"

#include <QDateTime>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

QUELLIX_EXPORT_BEGIN

class QTimer;

/// The one quick countdown of the program (timer tile, dial, assistant,
/// intents). A check every 0.5 s ends a countdown whose end has come: it plays
/// "Glass" and tells its reactions. Nothing is kept across runs.
/// Main thread only. The program uses shared(); tests make their own.
class QuickTimer final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool running READ running NOTIFY endChanged)
    Q_PROPERTY(double length READ length NOTIFY lengthChanged)
public:
    using Clock = std::function<QDateTime()>;
    static constexpr int checkMs = 500;

    /// What a countdown that runs out sets off: the program's shows a toast
    /// and lets the mascot say so.
    class Reactions {
    public:
        virtual ~Reactions() = default;
        virtual void done() = 0;
    };

    /// The program's timer, on the program's reactions (made by the
    /// composition root, src/app/).
    static QuickTimer& shared();
    /// A timer of a test; without reactions a countdown that runs out sets
    /// nothing off. The reactions outlive the timer.
    static std::unique_ptr<QuickTimer> makeForTesting(Clock clock = {});
    static std::unique_ptr<QuickTimer> makeForTesting(Reactions& reactions, Clock clock = {});
    /// The reactions outlive the timer.
    QuickTimer(Reactions& reactions, Clock clock);
    ~QuickTimer() override;

    /// Starts a countdown of minutes × 60 s (fractions allowed; 0 or less runs
    /// out at the first check), replacing a running one.
    void start(double minutes);
    /// Stops the countdown; nothing is set off, `length` stays.
    void cancel();
    bool running() const { return m_end.has_value(); }

    /// When the countdown ends; none while none runs.
    const std::optional<QDateTime>& end() const { return m_end; }
    /// Sets the end without a check (the self test simulates a countdown);
    /// such a countdown sets nothing off when it ends.
    void setEnd(const std::optional<QDateTime>& end);
    /// The length of the countdown started last, in seconds; 0 before any.
    double length() const { return m_length; }
    /// Seconds left at that moment, never below 0; 0 while none runs.
    double remaining(const QDateTime& at) const;

Q_SIGNALS:
    void endChanged();
    void lengthChanged();

private:
    void check();
    void setLength(double length);

    Reactions& m_reactions;
    Clock m_clock;
    std::optional<QDateTime> m_end;
    double m_length = 0;
    QTimer* m_timer = nullptr;
};

QUELLIX_EXPORT_END
