#pragma once

// A stand-in for xdg-desktop-portal's Settings interface on the test's
// private session bus: it answers the old Read method (value in a variant in
// a variant) and announces changes as the portal does. Programs started by
// the test on the same bus read it as the desktop's portal.

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QMap>
#include <QObject>
#include <QVariant>

class FakePortal final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    /// Values by "namespace key".
    QMap<QString, QVariant> values;

    /// The portal's own connection, as a separate process would have.
    static QDBusConnection bus()
    {
        return QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-portal"));
    }

    /// Serves the values on the bus under the portal's name; false when the
    /// bus or the name is not to be had.
    bool serve()
    {
        QDBusConnection connection = bus();
        return connection.isConnected()
            && connection.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), this,
                                         QDBusConnection::ExportAllSlots)
            && connection.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
    }

    /// Tells the bus of a new value, as the portal does when the desktop's
    /// setting changes; what Read answers stays in `values`.
    bool announce(const QString& nameSpace, const QString& key, const QVariant& value)
    {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                         QStringLiteral("org.freedesktop.portal.Settings"),
                                                         QStringLiteral("SettingChanged"));
        signal << nameSpace << key << QVariant::fromValue(QDBusVariant(value));
        return bus().send(signal);
    }

public Q_SLOTS:
    QDBusVariant Read(const QString& nameSpace, const QString& key)
    {
        const QString id = nameSpace + u' ' + key;
        if (!values.contains(id)) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("no such key"));
            return {};
        }
        return QDBusVariant(QVariant::fromValue(QDBusVariant(values.value(id))));
    }
};
