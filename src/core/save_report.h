#pragma once

#include "kit/export.h"

#include <QDateTime>
#include <QString>

#include <functional>

QUELLIX_EXPORT_BEGIN

/// Turns a failed save into one warm island toast per label and minute.
/// Main thread only.
namespace SaveReport {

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

/// Runs the save. On failure (false) shows "<label> konnte nicht gespeichert
/// werden" ("konnten" for a plural label) for 8 s, unless the same label was
/// reported less than 60 s ago.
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

/// Forgets every throttle entry (tests only).
void resetForTesting();

} // namespace SaveReport

QUELLIX_EXPORT_END
