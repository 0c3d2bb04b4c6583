#include "core/save_report.h"

#include "core/safe_file.h"
#include "core/toasts.h"

#include <QHash>

namespace {
QHash<QString, QDateTime>& lastShown()
{
    static QHash<QString, QDateTime> map;
    return map;
}
} // namespace

namespace SaveReport {

void attempt(const Label& label, const std::function<bool()>& save)
{
    attempt(label, save, QDateTime::currentDateTimeUtc());
}

void attempt(const Label& label, const std::function<bool()>& save, const QDateTime& now)
{
    attemptSaying(label, [&save](QString*) { return save(); }, now);
}

bool attemptSaying(const Label& label, const std::function<bool(QString* error)>& save)
{
    return attemptSaying(label, save, QDateTime::currentDateTimeUtc());
}

bool attemptSaying(const Label& label, const std::function<bool(QString* error)>& save, const QDateTime& now)
{
    QString error;
    if (save(&error))
        return true;
    tell(label, SafeFile::Written::failed, error, Asked::inBackground, now);
    return false;
}

bool attemptSaying(const Label& label, const std::function<bool(QString* error)>& save, Asked asked)
{
    QString error;
    if (save(&error))
        return true;
    tell(label, SafeFile::Written::failed, error, asked);
    return false;
}

SafeFile::Written tell(const Label& label, SafeFile::Written written, const QString& error, Asked asked,
                       const QDateTime& now)
{
    if (written == SafeFile::Written::done)
        return written;
    auto& shown = lastShown();
    if (asked == Asked::inBackground) {
        const auto it = shown.constFind(label.name);
        if (it != shown.constEnd() && it.value().msecsTo(now) < 60'000)
            return written;
    }
    // A failure the user was told of holds back the background's next one
    // as well: the retry after it says nothing new.
    shown.insert(label.name, now);
    QString text = label.name;
    if (written == SafeFile::Written::unsynced)
        text += (label.many ? QStringLiteral(" sind") : QStringLiteral(" ist")) + QStringLiteral(" vielleicht nicht gesichert");
    else
        text += (label.many ? QStringLiteral(" konnten") : QStringLiteral(" konnte")) + QStringLiteral(" nicht gespeichert werden");
    if (const QString reason = SafeFile::reasonIn(error); !reason.isEmpty())
        text += QStringLiteral(": ") + reason;
    Toasts::show(Toast(QStringLiteral("exclamationmark.triangle"), text, true), 8);
    return written;
}

void resetForTesting() { lastShown().clear(); }

} // namespace SaveReport
