#pragma once

#include "kit/export.h"

#include "core/safe_file.h"

#include <QDateTime>
#include <QString>

#include <functional>

QUELLIX_EXPORT_BEGIN

/// Turns a failed save into a warm island toast: every time for a save the
/// user just asked for, once per label and minute for one nobody asked for.
/// Main thread only.
namespace SaveReport {

/// Who a save is for.
enum class Asked {
    /// An action the user just took (a button, Return, a removal): each of
    /// its failures is said, the second «Entfernen» on a full disk as the first.
    byUser,
    /// A save nobody asked for at that moment (a delayed write after typing,
    /// a retry, a background store): said at most once a minute per label,
    /// so that a full disk does not become a toast every few seconds.
    inBackground,
};

/// What a save is of, as the toast names it: a name in the singular
/// ("Heute", "Der Notizblock"), or with plural() one in the plural, whose
/// sentence reads "konnten" ("Textbausteine konnten nicht gespeichert
/// werden").
struct Label {
    Label(const QString& text) : name(text) {} // NOLINT: a singular name as it stands
    static Label plural(const QString& text)
    {
        Label label(text);
        label.many = true;
        return label;
    }
    QString name;
    bool many = false;
};

/// Runs the save, one nobody asked for. On failure (false) shows "<label>
/// konnte nicht gespeichert werden" ("konnten" for a plural label) for 8 s,
/// unless the same label was reported less than 60 s ago.
/// The failure's reason is not shown.
void attempt(const Label& label, const std::function<bool()>& save);

/// The same with an injected clock, for tests.
void attempt(const Label& label, const std::function<bool()>& save, const QDateTime& now);

/// The same for a save that says why it failed, in the words of
/// SafeFile::write's error: the toast then reads "<label> konnte nicht
/// gespeichert werden: <reason>" (the reason alone, SafeFile::reasonIn).
/// True when the save succeeded.
bool attemptSaying(const Label& label, const std::function<bool(QString* error)>& save);
bool attemptSaying(const Label& label, const std::function<bool(QString* error)>& save, const QDateTime& now);
bool attemptSaying(const Label& label, const std::function<bool(QString* error)>& save, Asked asked);

/// Says what came of a write that was not done (SafeFile::put): a failed
/// one as attemptSaying() does, one whose folder could not be synced as
/// "<label> ist vielleicht nicht gesichert: <reason>" ("sind" for a plural
/// label). Nothing for a done one. Returns `written`.
SafeFile::Written tell(const Label& label, SafeFile::Written written, const QString& error, Asked asked,
                       const QDateTime& now = QDateTime::currentDateTimeUtc());

/// Forgets every throttle entry (tests only).
void resetForTesting();

} // namespace SaveReport

QUELLIX_EXPORT_END
