#pragma once

#include "kit/export.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QVariantMap>

#include <optional>
#include <utility>

QUELLIX_EXPORT_BEGIN

/// The desktop portal's request pattern: a method returns a Request object
/// whose Response signal ("ua{sv}") carries the answer.
namespace PortalRequest {

/// The Request object's path for `token`, known before the call, so that an
/// answer coming at once is not missed.
inline QString path(const QDBusConnection& bus, const QString& token)
{
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

/// A Response signal's code and results; nothing for a signal without them.
inline std::optional<std::pair<uint, QVariantMap>> response(const QDBusMessage& message)
{
    const QVariantList args = message.arguments();
    if (args.size() < 2)
        return std::nullopt;
    QVariantMap results;
    if (args.at(1).userType() == qMetaTypeId<QDBusArgument>())
        qvariant_cast<QDBusArgument>(args.at(1)) >> results;
    else
        results = args.at(1).toMap();
    return std::pair{args.at(0).toUInt(), results};
}

} // namespace PortalRequest

QUELLIX_EXPORT_END
