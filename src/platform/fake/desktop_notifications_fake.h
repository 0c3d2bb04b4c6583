#pragma once

#include "kit/export.h"

#include "platform/desktop_notifications.h"

#include <QList>

QUELLIX_EXPORT_BEGIN

/// Records what was sent and answers at once with `failure` (empty = shown).
class FakeDesktopNotifications final : public DesktopNotifications {
    Q_OBJECT
public:
    using DesktopNotifications::DesktopNotifications;

    struct Sent {
        QString key;
        QString title;
        QString body;
    };
    void send(const QString& key, const QString& title, const QString& body, Done done) override;
    void probe(Done done) override;

    QList<Sent> sent;
    QString failure;
};

QUELLIX_EXPORT_END
