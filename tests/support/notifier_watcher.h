#pragma once

// A status-notifier host as swaybar is one: it takes the items' names and
// shows no menus itself. The tests read the items' exported menus.

#include <QDBusArgument>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <functional>

class NotifierWatcher final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
public:
    QStringList registered;
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const { return registered; }

    /// Each entry of a menu layout (com.canonical.dbusmenu GetLayout's
    /// second answer), depth first: its id and label.
    static void walk(const QDBusArgument& node, const std::function<void(int id, const QString& label)>& visit)
    {
        int id = 0;
        QVariantMap properties;
        node.beginStructure();
        node >> id >> properties;
        visit(id, properties.value(QStringLiteral("label")).toString());
        node.beginArray();
        while (!node.atEnd()) {
            QDBusVariant child;
            node >> child;
            walk(qvariant_cast<QDBusArgument>(child.variant()), visit);
        }
        node.endArray();
        node.endStructure();
    }

public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString& service)
    {
        // Either a bus name or an object path on the caller's connection.
        registered << (service.startsWith(QLatin1Char('/')) ? message().service() : service);
    }
    void RegisterStatusNotifierHost(const QString&) {}
};
