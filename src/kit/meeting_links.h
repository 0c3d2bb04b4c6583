#pragma once

#include "kit/export.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// Finds the join link of an online meeting in the texts of a calendar event
/// (its address, location and notes). Pure; any thread.
namespace MeetingLinks {

/// The recognised meeting services; the raw value is the display name.
enum class Service { zoom, meet, teams, webex, facetime };

/// "Zoom", "Google Meet", "Teams", "Webex", "FaceTime".
QString rawValue(Service service);
/// The service of exactly that display name, or none.
std::optional<Service> service(const QString& rawValue);

struct Link {
    Service service = Service::zoom;
    QUrl url;
    friend bool operator==(const Link&, const Link&) = default;
};

/// Only this much of each text is searched: event notes can be whole mails.
inline constexpr qsizetype maxTextLength = 64 * 1024;

/// The first meeting link: earlier texts win over later ones, and within one
/// text the service order above decides, not the position. Absent and empty
/// texts are skipped. Only https links with the service's own host (or a
/// whole subdomain of it, for Zoom and Webex) are found.
std::optional<Link> find(const QList<std::optional<QString>>& texts);

} // namespace MeetingLinks

QUELLIX_EXPORT_END
