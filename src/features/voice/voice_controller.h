#pragma once

#include "platform/desktop_entries.h"

#include <QList>
#include <QObject>

#include <optional>

/// Dictation and voice commands on a modifier chord.
/// The service's work comes with its feature; the shell already starts and
/// stops it. Main thread only.
class VoiceController final : public QObject {
    Q_OBJECT
public:
    static VoiceController& shared()
    {
        static auto* instance = new VoiceController;
        return *instance;
    }

    /// Safe to call again: the monitor is installed once.
    void start() {}
    /// Ends a listening turn without inserting text.
    void stop() {}

    /// Inserts text into the focused application (TextInsertion): through the
    /// clipboard, marked so clipboard histories skip it, and Ctrl+V; the
    /// user's clipboard comes back afterwards.
    void type(const QString& text);

    /// The installed application of a spoken or typed name: the first whose
    /// name equals it ignoring case, else the first whose name begins with
    /// it, in the list's order; nothing for a blank name.
    static std::optional<DesktopEntry> findApp(const QString& named, const QList<DesktopEntry>& installed);
    /// The same over the installed applications.
    static std::optional<DesktopEntry> findApp(const QString& named);

private:
    VoiceController() = default;
};
