#pragma once

#include "kit/export.h"

#include "platform/desktop_notifications.h"

#include <QHash>

QUELLIX_EXPORT_BEGIN

/// Notifications through org.freedesktop.Notifications on the session bus;
/// each key remembers the id the server gave, which the next send of that
/// key passes as replaces_id.
class DBusDesktopNotifications final : public DesktopNotifications {
    Q_OBJECT
public:
    using DesktopNotifications::DesktopNotifications;

    void send(const QString& key, const QString& title, const QString& body, Done done) override;
    void probe(Done done) override;

private:
    QHash<QString, uint> m_ids;
};

QUELLIX_EXPORT_END
