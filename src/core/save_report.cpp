#include "core/save_report.h"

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

void attempt(const QString& label, const std::function<bool()>& save)
{
    attempt(label, save, QDateTime::currentDateTimeUtc());
}

void attempt(const QString& label, const std::function<bool()>& save, const QDateTime& now)
{
    if (save())
        return;
    auto& shown = lastShown();
    const auto it = shown.constFind(label);
    if (it != shown.constEnd() && it.value().msecsTo(now) < 60'000)
        return;
    shown.insert(label, now);
    Toasts::show(Toast(QStringLiteral("exclamationmark.triangle"),
                       label + QStringLiteral(" konnte nicht gespeichert werden"), true),
                 8);
}

void resetForTesting() { lastShown().clear(); }

} // namespace SaveReport
