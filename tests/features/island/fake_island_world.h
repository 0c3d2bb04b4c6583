#pragma once

#include "features/island/island_controls.h"
#include "features/island/island_machine.h"

#include <QLabel>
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

/// The pointer, screens, panel and neighbours of one island under test: the
/// host and every part of the island, answering from plain fields. A flag
/// names what a neighbour reports ("agentPending", "reminderDue",
/// "screenshotShown", "zeruFilesWaiting", "assistantCardVisible",
/// "voiceTakeRunning", "downloadsActive", "zeruBusy", "musicPlaying",
/// "focusRunning", "quickTimerRunning", "hoverOff", "meetingOff"); `calls`
/// counts what the island asked of them. The primary screen is 1440 × 900
/// with a 24-point top bar: the pill is 168 × 24 and hangs from (720, 900).
/// A fake world may test a rule of the island, never the product's wiring.
class FakeIslandWorld final {
public:
    QPointF pointer{100, 100};
    bool button = false;
    bool menu = false;
    /// A popover of the island is up.
    bool popup = false;
    bool key = false;
    bool textField = false;
    QList<IslandScreen> screens{{QStringLiteral("primary"), QRectF(0, 0, 1440, 900), QRectF(0, 0, 1440, 876), 0}};
    QRectF panelFrame;
    QRectF inputRegion;
    /// The screen the dimmed backdrop was last asked to cover.
    QRectF scrimFrame;
    QMap<QString, int> calls;
    QMap<QString, bool> flags;
    /// Raw status of the headline session ("working", "asking" …); empty without one.
    QString headline;
    std::optional<QDateTime> meeting;
    QDateTime now = QDateTime(QDate(2026, 12, 15), QTime(9, 0), Qt::UTC);

    // What the content views read.
    std::optional<IslandReminders::Reminder> due;
    QList<IslandClipboard::Clip> clips;
    QString clipboardNotice;
    QMap<QString, QString> shortcuts;
    QList<QUrl> shelf;
    WingRules::Progress progress;
    IslandWingFlags wingFlags;
    /// Builds the peeking face; none by default.
    std::function<QWidget*(QWidget*)> peekingFigure;

    FakeIslandWorld() = default;
    FakeIslandWorld(const FakeIslandWorld&) = delete;
    FakeIslandWorld& operator=(const FakeIslandWorld&) = delete;

    /// Back to a fresh world; the parts stay the same objects.
    void reset()
    {
        pointer = {100, 100};
        button = menu = popup = key = textField = false;
        screens = {{QStringLiteral("primary"), QRectF(0, 0, 1440, 900), QRectF(0, 0, 1440, 876), 0}};
        panelFrame = inputRegion = scrimFrame = QRectF();
        calls.clear();
        flags.clear();
        headline.clear();
        meeting.reset();
        now = QDateTime(QDate(2026, 12, 15), QTime(9, 0), Qt::UTC);
        due.reset();
        clips.clear();
        shortcuts.clear();
        shelf.clear();
        progress = {};
        wingFlags = {};
        peekingFigure = {};
    }

    IslandHost& host() { return m_host; }
    IslandParts& parts() { return m_parts; }
    IslandControls& controls() { return m_controls; }

    bool flag(const char* name) const { return flags.value(QLatin1String(name)); }
    void count(const QString& name) { ++calls[name]; }

private:
    struct Part {
        explicit Part(FakeIslandWorld& world) : w(world) {}
        FakeIslandWorld& w;
    };
    struct Host final : IslandHost, Part {
        using Part::Part;
        QPointF pointer() const override { return w.pointer; }
        bool buttonHeld() const override { return w.button; }
        QList<IslandScreen> screens() const override { return w.screens; }
        int mainScreen() const override { return 0; }
        bool menuIsOpen() const override
        {
            w.count(QStringLiteral("menuCheck"));
            return w.menu;
        }
        bool ownPopupOpen() const override { return w.popup; }
        void placePanel(const QRectF& r) override { w.panelFrame = r; }
        void setInputRegion(const QRectF& r) override { w.inputRegion = r; }
        void giveKeyboard() override
        {
            w.key = true;
            w.count(QStringLiteral("keyboard"));
        }
        void resignKeyboard() override { w.key = false; }
        bool panelIsKey() const override { return w.key; }
        bool textFieldFocused() const override { return w.textField; }
        double toastTextWidth(const QString& t) const override { return 6.0 * t.size(); }
        double toastTextHeight(const QString& t, double width) const override { return 14.0 * std::ceil(6.0 * t.size() / width); }
        QDateTime now() const override { return w.now; }
        void showScrim(const QRectF& frame) override
        {
            w.scrimFrame = frame;
            w.count(QStringLiteral("showScrim"));
        }
        void hideScrim() override { w.count(QStringLiteral("hideScrim")); }
        bool openOnHover() const override { return !w.flag("hoverOff"); }
        bool meetingCountdownOn() const override { return !w.flag("meetingOff"); }
    };
    struct Shell final : IslandShell, Part {
        using Part::Part;
        void openSettings(std::optional<SettingsPage>) override { w.count(QStringLiteral("settings")); }
        void opened() override { w.count(QStringLiteral("opened")); }
        void closed() override { w.count(QStringLiteral("closed")); }
        void stopped() override { w.count(QStringLiteral("stopped")); }
    };
    struct Agent final : IslandAgent, Part {
        using Part::Part;
        void watch(QObject*, std::function<void()>) override {}
        QWidget* page(QWidget* parent) override { return new QLabel(QStringLiteral("Claude"), parent); }
        std::optional<QString> firstRequest() const override
        {
            return w.flag("agentPending") ? std::optional<QString>(QStringLiteral("r1")) : std::nullopt;
        }
        QWidget* requestCard(QWidget* parent) override { return new QLabel(QStringLiteral("Anfrage"), parent); }
        std::optional<AgentStatus> headline() const override { return AgentStatuses::fromRawValue(w.headline); }
        void watchSessions(QObject*, std::function<void()>) override {}
        bool takesFiles() const override { return true; }
        void addFiles(const QList<QUrl>&) override { w.count(QStringLiteral("agentFiles")); }
    };
    struct Reminders final : IslandReminders, Part {
        using Part::Part;
        void watch(QObject*, std::function<void()>) override {}
        std::optional<Reminder> due() const override
        {
            if (w.due)
                return w.due;
            return w.flag("reminderDue") ? std::optional<Reminder>(Reminder{QStringLiteral("t1"), QStringLiteral("Aufgabe")})
                                         : std::nullopt;
        }
        void snooze(const QString& id) override { w.count(QStringLiteral("snooze:") + id); }
        void done(const QString& id) override { w.count(QStringLiteral("done:") + id); }
    };
    struct Screenshot final : IslandCardPart, Part {
        using Part::Part;
        void watch(QObject*, std::function<void()>) override {}
        bool showsCard() const override { return w.flag("screenshotShown"); }
        QWidget* card(QWidget* parent) override { return new QLabel(QStringLiteral("Bildschirmfoto"), parent); }
    };
    struct Assistant final : IslandAssistant, Part {
        using Part::Part;
        void watch(QObject*, std::function<void()>) override {}
        bool showsCard() const override { return w.flag("assistantCardVisible"); }
        QWidget* card(QWidget* parent) override { return new QLabel(QStringLiteral("Assistent"), parent); }
        QWidget* page(QWidget* parent) override { return card(parent); }
        void endConversation() override { w.count(QStringLiteral("endConversation")); }
    };
    struct Conversion final : IslandConversion, Part {
        using Part::Part;
        void watch(QObject*, std::function<void()>) override {}
        bool showsCard() const override { return w.flag("zeruFilesWaiting"); }
        QWidget* card(QWidget* parent) override { return new QLabel(QStringLiteral("Zeru"), parent); }
        bool takesFiles() const override { return true; }
        void load(const QList<QUrl>&) override { w.count(QStringLiteral("convert")); }
        bool busy() const override { return w.flag("zeruBusy"); }
    };
    struct Music final : IslandMusic, Part {
        using Part::Part;
        void watch(QObject*, std::function<void()>) override {}
        bool playing() const override { return w.flag("musicPlaying"); }
        QImage cover() const override { return {}; }
        QColor coverColor() const override { return {}; }
    };
    struct Meetings final : IslandMeetings, Part {
        using Part::Part;
        void watch(QObject*, std::function<void()>) override {}
        std::optional<QDateTime> nextStart() const override { return w.meeting; }
    };
    struct Voice final : IslandVoice, Part {
        using Part::Part;
        void watch(QObject*, std::function<void()>) override {}
        bool listening() const override { return w.flag("voiceTakeRunning"); }
        double level() const override { return 0; }
    };
    struct Countdowns final : IslandCountdowns, Part {
        using Part::Part;
        void watch(QObject*, std::function<void()>) override {}
        WingRules::Progress progress(const QDateTime&) const override
        {
            WingRules::Progress p = w.progress;
            p.timerRunning = p.timerRunning || w.flag("quickTimerRunning");
            p.focusRunning = p.focusRunning || w.flag("focusRunning");
            return p;
        }
    };
    struct Downloads final : IslandDownloads, Part {
        using Part::Part;
        void watch(QObject*, std::function<void()>) override {}
        QWidget* page(QWidget* parent) override { return new QLabel(QStringLiteral("Downloads"), parent); }
        bool on() const override { return true; }
        QList<WingRules::Download> wings() const override
        {
            if (w.flag("downloadsActive"))
                return {WingRules::Download{WingRules::Download::State::loading, 0.5}};
            return {};
        }
        bool active() const override { return w.flag("downloadsActive"); }
    };
    struct Shelf final : IslandShelf, Part {
        using Part::Part;
        void watch(QObject*, std::function<void()>) override {}
        QList<QUrl> files() const override { return w.shelf; }
        void add(const QList<QUrl>& urls) override { w.shelf += urls; }
        void prune() override { w.count(QStringLiteral("pruneShelf")); }
        void remove(const QUrl& url) override { w.shelf.removeAll(url); }
        void open(const QUrl& url) override { w.count(QStringLiteral("open:") + url.fileName()); }
        void showInFileManager(const QUrl& url) override { w.count(QStringLiteral("reveal:") + url.fileName()); }
    };
    struct Clipboard final : IslandClipboard, Part {
        using Part::Part;
        void watch(QObject*, std::function<void()>) override {}
        QList<Clip> clips(const QString& query) const override
        {
            QList<Clip> out;
            for (const Clip& c : w.clips)
                if (query.trimmed().isEmpty() || c.preview.contains(query.trimmed(), Qt::CaseInsensitive))
                    out << c;
            return out;
        }
        QString notice() const override { return w.clipboardNotice; }
        void copy(const QString& id, std::function<void(bool)> done) override
        {
            w.count(QStringLiteral("copy:") + id);
            done(!w.flag("clipboardRefuses"));
        }
        void togglePin(const QString& id) override { w.count(QStringLiteral("pin:") + id); }
        void openWindow() override { w.count(QStringLiteral("clipboardWindow")); }
    };
    struct Capture final : IslandCapture, Part {
        using Part::Part;
        void watch(QObject*, std::function<void()>) override {}
        void capture(const QString& mode) override { w.count(QStringLiteral("capture:") + mode); }
        bool recording() const override { return w.flag("recording"); }
        bool waitingForDesktop() const override { return w.flag("waitingForDesktop"); }
        void toggleRecording() override { w.count(QStringLiteral("toggleRecording")); }
        std::optional<QString> shortcut(const QString& action) const override
        {
            return w.shortcuts.contains(action) ? std::optional<QString>(w.shortcuts.value(action)) : std::nullopt;
        }
    };
    struct Today final : IslandPage {
        QWidget* page(QWidget* parent) override { return new QLabel(QStringLiteral("Heute"), parent); }
    };
    struct Tiles final : TileFactory {
        bool builds(TileKind) const override { return false; }
        QWidget* view(TileKind, QWidget*) const override { return nullptr; }
    };
    struct Mascot final : IslandMascot, Part {
        using Part::Part;
        QWidget* peekingFigure(QWidget* slot) override { return w.peekingFigure ? w.peekingFigure(slot) : nullptr; }
        QWidget* hangingFigure(QWidget*) override { return nullptr; }
        void say(const QString& line) override { w.count(QStringLiteral("say:") + line); }
    };
    struct Controls final : IslandControls, Part {
        using Part::Part;
        IslandWingFlags wingFlags() const override { return w.wingFlags; }
        WingRules::State wingState() const override
        {
            WingRules::State s;
            const WingRules::Progress p = w.parts().countdowns.progress(w.now);
            s.timerRunning = p.timerRunning;
            s.focusRunning = p.focusRunning;
            s.playing = w.flag("musicPlaying");
            s.listening = w.flag("voiceTakeRunning");
            return s;
        }
        void closeIsland() override { w.count(QStringLiteral("closeIsland")); }
    };

    Host m_host{*this};
    Shell m_shell{*this};
    Agent m_agent{*this};
    Reminders m_reminders{*this};
    Screenshot m_screenshot{*this};
    Assistant m_assistant{*this};
    Conversion m_conversion{*this};
    Music m_music{*this};
    Meetings m_meetings{*this};
    Voice m_voice{*this};
    Countdowns m_countdowns{*this};
    Downloads m_downloads{*this};
    Shelf m_shelfPart{*this};
    Clipboard m_clipboard{*this};
    Capture m_capture{*this};
    Today m_today;
    Tiles m_tiles;
    Mascot m_mascot{*this};
    Controls m_controls{*this};

public:
    /// The parts with one of them replaced (the real agent, say).
    IslandParts partsWith(IslandAgent& agent)
    {
        IslandParts p = m_parts;
        return IslandParts{p.shell, agent, p.reminders, p.screenshot, p.assistant, p.conversion, p.music, p.meetings,
                           p.voice, p.countdowns, p.downloads, p.shelf, p.clipboard, p.capture, p.today, p.tiles,
                           p.mascot};
    }

private:
    IslandParts m_parts{m_shell,     m_agent,     m_reminders, m_screenshot, m_assistant, m_conversion,
                        m_music,     m_meetings,  m_voice,     m_countdowns, m_downloads, m_shelfPart,
                        m_clipboard, m_capture,   m_today,     m_tiles,      m_mascot};
};
