#pragma once

#include "platform/desktop_notifications.h"

#include <QList>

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
