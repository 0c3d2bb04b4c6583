#pragma once

// Reads what the desktop's accessibility bus (AT-SPI) shows of a running
// program, as a screen reader does: the names, roles and screen places of
// its windows, buttons, labels and menu items. The program must have
// joined the bus (the desktop's accessibility switch on before it starts,
// see accessibility_bus.h).

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>

namespace AtSpi {

/// One object of a program's accessible tree.
struct Node {
    QString service;
    QString path;
    QString name;
    QString role;
    /// On the screen, in root pixels; empty for objects without a place.
    QRect extents;
};

/// The accessibility bus, reached through the session bus's launcher; not
/// connected where at-spi2-core is missing.
inline QDBusConnection bus()
{
    static const QString name = QStringLiteral("quellix-test-atspi");
    QDBusConnection existing(name);
    if (existing.isConnected())
        return existing;
    const QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                            QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    const QDBusMessage reply = QDBusConnection::sessionBus().call(ask, QDBus::Block, 10'000);
    const QString address = reply.arguments().value(0).toString();
    if (address.isEmpty())
        return existing;
    return QDBusConnection::connectToBus(address, name);
}

namespace detail {

inline QDBusMessage call(const QString& service, const QString& path, const QString& interface, const QString& method,
                         const QVariantList& args = {})
{
    QDBusMessage m = QDBusMessage::createMethodCall(service, path, interface, method);
    m.setArguments(args);
    return bus().call(m, QDBus::Block, 5000);
}

inline QList<QPair<QString, QString>> children(const QString& service, const QString& path)
{
    QList<QPair<QString, QString>> out;
    const QDBusMessage reply = call(service, path, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetChildren"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return out;
    const QDBusArgument arg = reply.arguments().constFirst().value<QDBusArgument>();
    arg.beginArray();
    while (!arg.atEnd()) {
        QString childService;
        QDBusObjectPath childPath;
        arg.beginStructure();
        arg >> childService >> childPath;
        arg.endStructure();
        out.append({childService, childPath.path()});
    }
    arg.endArray();
    return out;
}

inline QString property(const QString& service, const QString& path, const QString& name)
{
    const QDBusMessage reply = call(service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                    {QStringLiteral("org.a11y.atspi.Accessible"), name});
    QVariant v = reply.arguments().value(0);
    if (v.userType() == qMetaTypeId<QDBusVariant>())
        v = qvariant_cast<QDBusVariant>(v).variant();
    return v.toString();
}

inline QRect extents(const QString& service, const QString& path)
{
    const QDBusMessage reply = call(service, path, QStringLiteral("org.a11y.atspi.Component"), QStringLiteral("GetExtents"),
                                    {QVariant::fromValue(uint(0))});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    const QDBusArgument arg = reply.arguments().constFirst().value<QDBusArgument>();
    int x = 0, y = 0, w = 0, h = 0;
    arg.beginStructure();
    arg >> x >> y >> w >> h;
    arg.endStructure();
    return w > 0 && h > 0 ? QRect(x, y, w, h) : QRect();
}

} // namespace detail

/// The programs on the bus whose accessible name is `program` ("quellix").
inline QList<Node> programs(const QString& program)
{
    QList<Node> out;
    if (!bus().isConnected())
        return out;
    const auto apps = detail::children(QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/accessible/root"));
    for (const auto& [service, path] : apps) {
        // This process's own bridge (once it shows a window of its own)
        // cannot answer while the call waits for it: each question would
        // wait out the time-out.
        QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                          QStringLiteral("org.freedesktop.DBus"),
                                                          QStringLiteral("GetConnectionUnixProcessID"));
        ask.setArguments({service});
        const QDBusMessage owner = bus().call(ask, QDBus::Block, 2000);
        if (owner.arguments().value(0).toLongLong() == QCoreApplication::applicationPid())
            continue;
        const QString name = detail::property(service, path, QStringLiteral("Name"));
        if (name == program)
            out.append({service, path, name, QStringLiteral("application"), {}});
    }
    return out;
}

/// Every object below the program's root, depth first, until `stop` says
/// so; objects without a place on the screen (hidden ones) are passed but
/// not entered when `showingOnly`.
inline void walk(const Node& root, const std::function<bool(const Node&)>& stop, bool showingOnly = true)
{
    QList<Node> queue{root};
    int budget = 20'000; // a runaway tree must not hang the test
    while (!queue.isEmpty() && budget-- > 0) {
        const Node node = queue.takeFirst();
        const auto kids = detail::children(node.service, node.path);
        QList<Node> next;
        for (const auto& [service, path] : kids) {
            Node child{service, path, detail::property(service, path, QStringLiteral("Name")), {}, {}};
            const QDBusMessage role =
                detail::call(service, path, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetRoleName"));
            child.role = role.arguments().value(0).toString();
            child.extents = detail::extents(service, path);
            if (stop(child))
                return;
            if (!showingOnly || !child.extents.isEmpty() || child.role == u"application")
                next.append(child);
        }
        queue = next + queue;
    }
}

/// The names of all showing objects of the program, each once, in tree order.
inline QStringList names(const QString& program)
{
    QStringList out;
    for (const Node& app : programs(program))
        walk(app, [&out](const Node& n) {
            if (!n.name.isEmpty() && !n.extents.isEmpty() && !out.contains(n.name))
                out << n.name;
            return false;
        });
    return out;
}

/// The first showing object of the program with this name (and role, when
/// given); empty extents when there is none.
inline Node find(const QString& program, const QString& name, const QString& role = {})
{
    Node found;
    for (const Node& app : programs(program)) {
        walk(app, [&](const Node& n) {
            if (n.name == name && !n.extents.isEmpty() && (role.isEmpty() || n.role == role)) {
                found = n;
                return true;
            }
            return false;
        });
        if (!found.extents.isEmpty())
            break;
    }
    return found;
}

/// The first showing object with this name inside the program's window named
/// `window` alone ("Quellix Insel"): quicker where other windows hold large
/// trees; empty extents when there is none.
inline Node findIn(const QString& program, const QString& window, const QString& name)
{
    Node found;
    for (const Node& app : programs(program)) {
        for (const auto& [service, path] : detail::children(app.service, app.path)) {
            if (detail::property(service, path, QStringLiteral("Name")) != window)
                continue;
            walk(Node{service, path, window, QStringLiteral("frame"), {}}, [&](const Node& n) {
                if (n.name == name && !n.extents.isEmpty()) {
                    found = n;
                    return true;
                }
                return false;
            });
            if (!found.extents.isEmpty())
                return found;
        }
    }
    return found;
}

/// Every showing object inside the program's window named `window`, in tree
/// order; empty while no such window is there.
inline QList<Node> showingIn(const QString& program, const QString& window)
{
    QList<Node> out;
    for (const Node& app : programs(program)) {
        for (const auto& [service, path] : detail::children(app.service, app.path)) {
            if (detail::property(service, path, QStringLiteral("Name")) != window)
                continue;
            walk(Node{service, path, window, QStringLiteral("frame"), {}}, [&out](const Node& n) {
                if (!n.extents.isEmpty())
                    out << n;
                return false;
            });
            return out;
        }
    }
    return out;
}

/// The text an object holds (a field's contents), as the bus reads it now.
inline QString text(const Node& n)
{
    const QDBusMessage reply =
        detail::call(n.service, n.path, QStringLiteral("org.a11y.atspi.Text"), QStringLiteral("GetText"), {0, -1});
    return reply.arguments().value(0).toString();
}

/// The object has the keyboard focus, as the bus reads it now.
inline bool focused(const Node& n)
{
    const QDBusMessage reply =
        detail::call(n.service, n.path, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetState"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    QList<uint> states;
    reply.arguments().constFirst().value<QDBusArgument>() >> states;
    constexpr uint focusedState = 12; // ATSPI_STATE_FOCUSED, in the first word
    return !states.isEmpty() && (states.constFirst() & (1u << focusedState));
}

} // namespace AtSpi
