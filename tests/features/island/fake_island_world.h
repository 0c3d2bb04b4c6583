#pragma once

#include "features/island/island_machine.h"

#include <QMap>

#include <functional>
#include <map>

/// A clock that moves only when told to.
class FakeClock final : public IslandClock {
public:
    qint64 nowMs() const override { return m_now; }
    int after(int ms, std::function<void()> cb) override
    {
        const int token = m_next++;
        m_pending[token] = {m_now + std::max(0, ms), std::move(cb)};
        return token;
    }
    void cancel(int token) override { m_pending.erase(token); }
    /// Moves time forward, firing due callbacks in order of their due time.
    void advance(qint64 ms)
    {
        const qint64 target = m_now + ms;
        for (;;) {
            auto due = m_pending.end();
            for (auto it = m_pending.begin(); it != m_pending.end(); ++it)
                if (it->second.due <= target && (due == m_pending.end() || it->second.due < due->second.due))
                    due = it;
            if (due == m_pending.end())
                break;
            m_now = due->second.due;
            auto cb = std::move(due->second.cb);
            m_pending.erase(due);
            cb();
        }
        m_now = target;
    }

private:
    struct Pending {
        qint64 due;
        std::function<void()> cb;
    };
    qint64 m_now = 1000;
    int m_next = 1;
    std::map<int, Pending> m_pending;
};

/// The pointer, screens, panel and neighbours of one island under test.
/// The primary screen is 1440 × 900 with a 24-point top bar: the pill is
/// 168 × 24 and hangs from (720, 900).
struct FakeIslandWorld {
    QPointF pointer{100, 100};
    bool button = false;
    bool menu = false;
    bool key = false;
    bool textField = false;
    QList<IslandScreen> screens{{QStringLiteral("primary"), QRectF(0, 0, 1440, 900), QRectF(0, 0, 1440, 876), 0}};
    QRectF panelFrame;
    QRectF inputRegion;
    QMap<QString, int> calls;
    QMap<QString, bool> flags;
    QString headline;
    std::optional<QDateTime> meeting;
    QDateTime now = QDateTime(QDate(2026, 12, 15), QTime(9, 0), Qt::UTC);

    IslandHost host()
    {
        IslandHost h;
        h.pointer = [this] { return pointer; };
        h.buttonHeld = [this] { return button; };
        h.screens = [this] { return screens; };
        h.mainScreen = [] { return 0; };
        h.menuIsOpen = [this] {
            ++calls[QStringLiteral("menuCheck")];
            return menu;
        };
        h.placePanel = [this](const QRectF& r) { panelFrame = r; };
        h.setInputRegion = [this](const QRectF& r) { inputRegion = r; };
        h.giveKeyboard = [this] {
            key = true;
            ++calls[QStringLiteral("keyboard")];
        };
        h.resignKeyboard = [this] { key = false; };
        h.panelIsKey = [this] { return key; };
        h.textFieldFocused = [this] { return textField; };
        h.toastTextWidth = [](const QString& t) { return 6.0 * t.size(); };
        h.now = [this] { return now; };
        return h;
    }

    IslandHooks hooks()
    {
        IslandHooks k;
        auto flag = [this](const char* name) { return [this, name] { return flags.value(QLatin1String(name)); }; };
        auto count = [this](const char* name) { return [this, name] { ++calls[QLatin1String(name)]; }; };
        k.agentPending = flag("agentPending");
        k.reminderDue = flag("reminderDue");
        k.screenshotShown = flag("screenshotShown");
        k.zeruFilesWaiting = flag("zeruFilesWaiting");
        k.assistantCardVisible = flag("assistantCardVisible");
        k.voiceTakeRunning = flag("voiceTakeRunning");
        k.headlineStatus = [this] { return headline; };
        k.meetingCountdownOn = [this] { return !flags.value(QStringLiteral("meetingOff")); };
        k.nextMeetingStart = [this] { return meeting; };
        k.downloadsActive = flag("downloadsActive");
        k.zeruBusy = flag("zeruBusy");
        k.musicPlaying = flag("musicPlaying");
        k.focusRunning = flag("focusRunning");
        k.quickTimerRunning = flag("quickTimerRunning");
        k.openOnHover = [this] { return !flags.value(QStringLiteral("hoverOff")); };
        k.showScrim = [this](const QRectF&) { ++calls[QStringLiteral("showScrim")]; };
        k.hideScrim = count("hideScrim");
        k.endConversation = count("endConversation");
        k.stopMirror = count("stopMirror");
        k.stopMirrorIfUnused = count("stopMirrorIfUnused");
        k.setStatsLive = [this](bool on) { ++calls[on ? QStringLiteral("statsOn") : QStringLiteral("statsOff")]; };
        k.pruneShelf = count("pruneShelf");
        k.refreshStale = count("refreshStale");
        return k;
    }
};
