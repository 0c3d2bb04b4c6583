#pragma once

#include "kit/export.h"

#include "features/island/rules/wing_rules.h"
#include "kit/agent_status.h"
#include "kit/settings_page.h"
#include "kit/tile_kind.h"

#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <utility>

QUELLIX_EXPORT_BEGIN

class QObject;
class QWidget;

// What may be shown on the island. The island is the shell: it knows no
// feature, only these small interfaces. Each feature that shows something on
// it implements the interface of what it shows; the composition root hands
// the implementations to the island when it is made (IslandParts). Every
// function is pure, so a part that is not there fails to compile, and
// "nothing to show" is an answer of a real implementation. Views made by a
// part belong to the parent they are given. Main thread only.

/// How a part reaches the feature object it shows (a `shared()` function):
/// asked each time, so that making the island's parts makes no feature
/// object before the island needs it.
template <typename T>
using IslandReach = T& (*)();

/// How a part asks for a feature object that the island's first picture does
/// without: the object once someone made it, none before.
template <typename T>
using IslandIfMade = T* (*)();

/// The watchers of an object that the island's first picture does without
/// (IslandIfMade), waiting until it is made. Main thread only.
class IslandLateWatchers {
public:
    /// Connects a watcher's `changed` to the object's signals, for as long
    /// as `context` lives; called only once the object is made.
    using Connect = std::function<void(QObject* context, const std::function<void()>& changed)>;

    explicit IslandLateWatchers(Connect connect) : m_connect(std::move(connect)) {}

    /// Connects the watcher at once when the object is `made`, otherwise
    /// keeps it until follow().
    void watch(bool made, QObject* context, std::function<void()> changed)
    {
        if (made)
            m_connect(context, changed);
        else
            m_waiting.append({context, std::move(changed)});
    }
    /// Connects every waiting watcher whose context still lives and calls it
    /// once for what happened before it was followed.
    void follow()
    {
        const QList<Watcher> waiting = std::exchange(m_waiting, {});
        for (const Watcher& w : waiting) {
            if (!w.context)
                continue;
            m_connect(w.context.data(), w.changed);
            w.changed();
        }
    }

private:
    struct Watcher {
        QPointer<QObject> context;
        std::function<void()> changed;
    };
    Connect m_connect;
    QList<Watcher> m_waiting;
};

/// A part whose state changes by itself: the island looks again when told.
class IslandWatched {
public:
    virtual ~IslandWatched() = default;
    /// Calls `changed` whenever what the part reports changes, while
    /// `context` lives.
    virtual void watch(QObject* context, std::function<void()> changed) = 0;
};

/// A card that takes the open island's content column while its feature has
/// something to show (the screenshot just taken, the assistant, files waiting
/// for conversion).
class IslandCardPart : public IslandWatched {
public:
    /// The card wants the content column now.
    virtual bool showsCard() const = 0;
    /// A fresh view of the card.
    virtual QWidget* card(QWidget* parent) = 0;
};

/// One page of the island that another feature fills.
class IslandPage {
public:
    virtual ~IslandPage() = default;
    /// A fresh view of the page.
    virtual QWidget* page(QWidget* parent) = 0;
};

/// The coding agent: its waiting requests (which hold the island open and
/// take the content column), the session the closed wings tell of, the page
/// "claude" and the drop zone that hands files to it. `watch` reports the
/// waiting requests.
class IslandAgent : public IslandWatched, public IslandPage {
public:
    /// The id of the first waiting request; none while nothing waits or the
    /// agent module is off.
    virtual std::optional<QString> firstRequest() const = 0;
    /// The card that answers the first waiting request.
    virtual QWidget* requestCard(QWidget* parent) = 0;
    /// The state of the session the closed island tells of; none without one
    /// or while the module is off.
    virtual std::optional<AgentStatus> headline() const = 0;
    /// Calls `changed` whenever a session changes, while `context` lives.
    virtual void watchSessions(QObject* context, std::function<void()> changed) = 0;
    /// The drop zone "An Claude" is there (the agent module is on).
    virtual bool takesFiles() const = 0;
    virtual void addFiles(const QList<QUrl>& urls) = 0;
};

/// A Today task whose reminder is due.
class IslandReminders : public IslandWatched {
public:
    struct Reminder {
        QString id;
        QString title;
        /// When the reminder was set for (local time); invalid when unknown.
        QDateTime at;
    };
    /// The first due reminder; none while nothing is due or Today is off.
    virtual std::optional<Reminder> due() const = 0;
    /// Moves the reminder 10 minutes on; the task leaves the due list.
    virtual void snooze(const QString& id) = 0;
    /// Marks the task done; it leaves the due list.
    virtual void done(const QString& id) = 0;
};

/// The assistant's card (while it is asked for) and the page "assistant".
class IslandAssistant : public IslandCardPart, public IslandPage {
public:
    /// Closing the island ends a spoken conversation.
    virtual void endConversation() = 0;
};

/// Files dropped for conversion and the converter's panel, shown while files
/// wait.
class IslandConversion : public IslandCardPart {
public:
    /// The drop zone "Konvertieren" is there (the converter module is on).
    virtual bool takesFiles() const = 0;
    virtual void load(const QList<QUrl>& urls) = 0;
    /// A conversion runs (activity wing).
    virtual bool busy() const = 0;
};

/// Music that plays: the closed wings' cover, note and equalizer.
class IslandMusic : public IslandWatched {
public:
    virtual bool playing() const = 0;
    /// The cover art; null without one.
    virtual QImage cover() const = 0;
    /// The colour taken from the cover art; invalid without one.
    virtual QColor coverColor() const = 0;
};

/// The next meeting, for the countdown wing.
class IslandMeetings : public IslandWatched {
public:
    /// Start of today's next event; none without one.
    virtual std::optional<QDateTime> nextStart() const = 0;
};

/// Voice input: a take (spoken question or chord) is listening.
class IslandVoice : public IslandWatched {
public:
    virtual bool listening() const = 0;
    /// The latest microphone level 0…1 while listening.
    virtual double level() const = 0;
};

/// The quick timer's and the focus session's countdowns.
class IslandCountdowns : public IslandWatched {
public:
    /// Both countdowns as they stand at `now`; the focus session only while
    /// Today is on.
    virtual WingRules::Progress progress(const QDateTime& now) const = 0;
};

/// Downloads: the activity wing and the page "downloads".
class IslandDownloads : public IslandWatched, public IslandPage {
public:
    /// The downloads module is on.
    virtual bool on() const = 0;
    /// Every download as the wings see it, in list order.
    virtual QList<WingRules::Download> wings() const = 0;
    /// A download is loading or preparing.
    virtual bool active() const = 0;
};

/// The shelf of parked files (the files page, the shelf window, the drop
/// zone "Ablage").
class IslandShelf : public IslandWatched {
public:
    virtual QList<QUrl> files() const = 0;
    /// Appends the urls not yet on the shelf, in order.
    virtual void add(const QList<QUrl>& urls) = 0;
    /// Drops files that no longer exist.
    virtual void prune() = 0;
    /// Takes the file off the shelf; the file itself is untouched.
    virtual void remove(const QUrl& url) = 0;
    /// Opens the file with its default application.
    virtual void open(const QUrl& url) = 0;
    /// Shows the file selected in the file manager.
    virtual void showInFileManager(const QUrl& url) = 0;
};

/// The clipboard history's card on the files page.
class IslandClipboard : public IslandWatched {
public:
    struct Clip {
        QString id;
        enum class Kind { text, image, file } kind = Kind::text;
        QString preview;
        bool pinned = false;
    };
    /// The visible items for a search text, pinned first.
    virtual QList<Clip> clips(const QString& query) const = 0;
    /// Why the history sees nothing of what other programs copy in this
    /// session (the German sentence); empty where it watches the clipboard.
    virtual QString notice() const = 0;
    /// Copies the item; `done` hears whether the clipboard took it (not for
    /// an item with nothing left to copy, which the history names itself).
    virtual void copy(const QString& id, std::function<void(bool copied)> done) = 0;
    virtual void togglePin(const QString& id) = 0;
    /// The card's "Alle": the clipboard window.
    virtual void openWindow() = 0;
};

/// Screenshots and recording from the files page's capture strip. `watch`
/// reports the recording starting and ending and the shortcuts changing.
class IslandCapture : public IslandWatched {
public:
    /// Capture of "screen", "window" or "area"; the capture service closes
    /// the island and reports the result itself.
    virtual void capture(const QString& mode) = 0;
    virtual bool recording() const = 0;
    /// A recording waits for the desktop to share the screen; toggling gives
    /// it up.
    virtual bool waitingForDesktop() const = 0;
    virtual void toggleRecording() = 0;
    /// The display text of the shortcut bound to a hot-key action
    /// ("captureScreen", "captureWindow", "captureArea"); none when unbound.
    virtual std::optional<QString> shortcut(const QString& action) const = 0;
};

/// The tiles of the tile pages: one view for every tile kind this build has.
class TileFactory {
public:
    virtual ~TileFactory() = default;
    /// Whether the kind has a view; a strip leaves the others out rather than
    /// showing an empty card.
    virtual bool builds(TileKind kind) const = 0;
    /// A fresh tile (a card of its own width, 128 points high); nullptr for a
    /// kind it does not build.
    virtual QWidget* view(TileKind kind, QWidget* parent = nullptr) const = 0;
    /// The kinds of the list that can be built, in list order.
    TileList buildable(const TileList& kinds) const;
};

/// The mascot's figures and voice.
class IslandMascot {
public:
    virtual ~IslandMascot() = default;
    /// The face that peeks out below the closed notch, and the figure that
    /// hangs below the open island, built into the given slot.
    virtual QWidget* peekingFigure(QWidget* slot) = 0;
    virtual QWidget* hangingFigure(QWidget* slot) = 0;
    /// Says a line in the mascot's voice (when it may speak).
    virtual void say(const QString& line) = 0;
};

/// What the program around the island does for it: the settings window, and
/// what opening and closing set off in the neighbours (live values while
/// someone looks, stale readings refreshed, the camera and a spoken
/// conversation ended).
class IslandShell {
public:
    virtual ~IslandShell() = default;
    /// Opens the settings window, at a page when one is given.
    virtual void openSettings(std::optional<SettingsPage> page) = 0;
    /// The island opened from closed.
    virtual void opened() = 0;
    /// The open island closed.
    virtual void closed() = 0;
    /// The island was taken down (its module switched off, the program ending).
    virtual void stopped() = 0;
};

/// Every part of the island, as the composition root (src/app/) joins them.
/// A part left out does not compile.
struct IslandParts {
    IslandShell& shell;
    IslandAgent& agent;
    IslandReminders& reminders;
    IslandCardPart& screenshot;
    IslandAssistant& assistant;
    IslandConversion& conversion;
    IslandMusic& music;
    IslandMeetings& meetings;
    IslandVoice& voice;
    IslandCountdowns& countdowns;
    IslandDownloads& downloads;
    IslandShelf& shelf;
    IslandClipboard& clipboard;
    IslandCapture& capture;
    IslandPage& today;
    TileFactory& tiles;
    IslandMascot& mascot;
};

QUELLIX_EXPORT_END
