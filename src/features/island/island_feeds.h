#pragma once

#include "kit/export.h"

#include "features/island/rules/wing_rules.h"
#include "kit/settings_page.h"

#include <QDateTime>
#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

QUELLIX_EXPORT_BEGIN

class QWidget;

/// The wing predicates of the island controller the closed outline depends on.
struct IslandWingFlags {
    bool urgent = false;
    bool activity = false;
    bool quiet = false;
    bool ring = false;
};

/// What the island's content reads of neighbouring features that reach it
/// through their own observable state, and every action its controls take.
/// The product's wiring fills the entries of the features that run and calls
/// IslandRoot::refresh() when one of them changes; an empty entry means
/// "nothing to show": its card, zone or button is not there (never a control
/// that does nothing). Main thread only.
struct IslandFeeds {
    /// The controller's wing predicates (closed outline); all false when unset.
    std::function<IslandWingFlags()> wingFlags;
    /// Closes the island (Escape).
    std::function<void()> closeIsland;
    /// Opens the settings window, at a page when one is given (the band's
    /// gear, the tab bar's "Navigation anpassen…").
    std::function<void(std::optional<SettingsPage>)> openSettings;
    /// The agent page's panel link.
    std::function<void()> openAgentPanel;
    /// The clipboard card's "Alle".
    std::function<void()> openClipboardWindow;

    /// A task whose reminder is due, the first of the Today store's list.
    struct Reminder {
        QString id;
        QString title;
        /// Moves the reminder 10 minutes on; the task leaves the due list.
        std::function<void()> snooze;
        /// Marks the task done; it leaves the due list.
        std::function<void()> done;
    };
    std::function<std::optional<Reminder>()> dueReminder;

    /// A card of another feature, built afresh when it is to be shown.
    using CardFactory = std::function<QWidget*()>;
    std::function<bool()> screenshotWaiting;
    CardFactory screenshotCard;
    std::function<bool()> assistantVisible;
    CardFactory assistantCard;
    std::function<bool()> zeruHasFiles;
    CardFactory zeruPanel;

    /// The view of a page that belongs to a later feature (tile strips,
    /// today, downloads, assistant), by the page's raw name; none gives the
    /// titled placeholder.
    std::function<QWidget*(const QString& page)> pageView;

    /// The drop zones' actions; a zone without its action is not shown.
    std::function<void(const QList<QUrl>&)> zeruLoad;
    std::function<void(const QList<QUrl>&)> shelfAdd;
    std::function<void(const QString& line)> mascotSay;

    /// One row of the clipboard card.
    struct Clip {
        QString id;
        enum class Kind { text, image, file } kind = Kind::text;
        QString preview;
        bool pinned = false;
    };
    /// The clipboard history's visible items for a search text, pinned first.
    std::function<QList<Clip>(const QString& query)> clips;
    std::function<void(const QString& id)> copyClip;
    std::function<void(const QString& id)> togglePin;
    /// Capture of "screen", "window" or "area"; the capture service closes
    /// the island and reports the result itself.
    std::function<void(const QString& mode)> capture;
    std::function<bool()> isRecording;
    std::function<void()> toggleRecording;
    /// Calls `changed` whenever isRecording changes, while `context` lives.
    std::function<void(QObject* context, std::function<void()> changed)> watchRecording;
    /// The display text of the shortcut bound to a hot-key action
    /// ("captureScreen", "captureWindow", "captureArea"), if any.
    std::function<std::optional<QString>(const QString& action)> shortcutDisplay;
    /// The files of the shelf, for the shelf tile's line.
    std::function<QList<QUrl>()> shelfFiles;
    std::function<void()> toggleShelfPalette;

    /// What the closed wings show of music, voice, timers, meetings,
    /// downloads and conversions; the view adds the toast and the agent.
    struct Closed {
        WingRules::State wings;
        WingRules::Progress progress;
        QImage cover;
        /// The latest microphone level 0…1 while voice input records.
        double voiceLevel = 0;
        /// "island.equalizer": the music bars move.
        bool equalizerMoves = true;
        /// The colour taken from the cover art, when there is one.
        QColor coverColor;
    };
    std::function<Closed()> closed;

    /// The mascot's figures: the peeking face and the hanging figure, built
    /// into the given slot.
    std::function<QWidget*(QWidget* slot)> peekingFigure;
    std::function<QWidget*(QWidget* slot)> hangingFigure;
};

QUELLIX_EXPORT_END
