#pragma once

// The desktop's accessibility switch (org.a11y.Status IsEnabled on the
// session bus), as a user turns it on; starts the accessibility bus.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

namespace AccessibilityBus {

/// True once the switch is on; false without the accessibility bus
/// (at-spi2-core) on the session bus.
inline bool switchOn()
{
    QDBusMessage on = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                     QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
    on << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled") << QVariant::fromValue(QDBusVariant(true));
    return QDBusConnection::sessionBus().call(on, QDBus::Block, 10'000).type() == QDBusMessage::ReplyMessage;
}

} // namespace AccessibilityBus
