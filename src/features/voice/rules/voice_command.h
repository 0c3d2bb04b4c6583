#pragma once

#include "kit/export.h"

#include <QString>
#include <QUrl>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// A spoken command: "Öffne Firefox", "Suche auf YouTube nach …",
/// "Füge zur Liste hinzu: …", "Fokus starten", "Dunkelmodus an".
/// Pure value; any thread.
struct VoiceCommand {
    enum class Kind {
        /// Open the installed application called `text`.
        openApp,
        /// Show YouTube's search results for `text`.
        searchYouTube,
        /// Show a DuckDuckGo web search for `text`.
        searchWeb,
        /// Add a task titled `text` to the Today list.
        addTask,
        /// Switch the desktop's dark mode to `on`.
        darkMode,
        /// Start a focus session.
        startFocus,
    };

    Kind kind = Kind::startFocus;
    /// The name, query or title of the kinds that carry one; else empty.
    QString text;
    /// The state of `darkMode`; else false.
    bool on = false;

    static VoiceCommand openApp(const QString& name) { return {Kind::openApp, name, false}; }
    static VoiceCommand searchYouTube(const QString& query) { return {Kind::searchYouTube, query, false}; }
    static VoiceCommand searchWeb(const QString& query) { return {Kind::searchWeb, query, false}; }
    static VoiceCommand addTask(const QString& title) { return {Kind::addTask, title, false}; }
    static VoiceCommand darkMode(bool on) { return {Kind::darkMode, QString(), on}; }
    static VoiceCommand startFocus() { return {}; }

    /// The command in German or English speech, or nothing. Colons count as
    /// blanks, runs of whitespace as one blank; whitespace and punctuation at
    /// the ends are ignored. The argument keeps the speaker's capitals.
    static std::optional<VoiceCommand> parse(const QString& spoken);

    /// The page to open for the two searches (https, the query fully
    /// percent-encoded, so "C++ & Co" stays itself); nothing for the rest.
    std::optional<QUrl> url() const;

    friend bool operator==(const VoiceCommand&, const VoiceCommand&) = default;
};

QUELLIX_EXPORT_END
