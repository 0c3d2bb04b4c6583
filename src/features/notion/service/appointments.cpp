#include "features/notion/service/appointments.h"

#include "features/notion/service/notion_service.h"

#include <QPointer>

namespace Appointments {

std::optional<QDateTime> end(const QDateTime& start, qint64 minutes, bool allDay)
{
    if (allDay)
        return std::nullopt;
    // Up to four weeks: longer durations are typing slips, not appointments.
    const qint64 bounded = std::clamp<qint64>(minutes, 5, 28 * 24 * 60);
    return start.addSecs(bounded * 60);
}

void add(NotionService& notion, const SaveInCalendar& calendar, const QString& title, const QDateTime& start,
         qint64 minutes, bool allDay, std::function<void(const Result&)> done)
{
    const std::optional<QDateTime> until = end(start, minutes, allDay);
    QPointer<NotionService> service(&notion);
    notion.whenReady([service, calendar, title, start, until, allDay, done] {
        if (!service)
            return;
        const QString refused = QStringLiteral("Notion hat den Termin nicht angenommen.");
        if (!service->syncEvents()) {
            calendar(title, start, until.value_or(start.addSecs(24 * 3600)), allDay, done);
            return;
        }
        service->createEvent(title, start, until, allDay, [service, refused, done](const std::optional<QString>& page) {
            if (page)
                done({Result::Kind::notion, {}});
            else
                done({Result::Kind::failed, service ? service->lastError().value_or(refused) : refused});
        });
    });
}

} // namespace Appointments
