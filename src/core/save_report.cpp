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
    const QString reason = SafeFile::reasonIn(error);
    auto& shown = lastShown();
    const auto it = shown.constFind(label.name);
    if (it != shown.constEnd() && it.value().msecsTo(now) < 60'000)
        return false;
    shown.insert(label.name, now);
    QString text = label.name + (label.many ? QStringLiteral(" konnten") : QStringLiteral(" konnte"))
        + QStringLiteral(" nicht gespeichert werden");
    if (!reason.isEmpty())
        text += QStringLiteral(": ") + reason;
    Toasts::show(Toast(QStringLiteral("exclamationmark.triangle"), text, true), 8);
    return false;
}

void resetForTesting() { lastShown().clear(); }

} // namespace SaveReport
