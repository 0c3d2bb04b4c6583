#include "platform/freedesktop/desktop_notifications_dbus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QStringList>
#include <QVariantMap>

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
constexpr int timeoutMs = 5000;

DesktopNotifications* g_installed = nullptr;

void call(QObject* context, const QDBusMessage& message, std::function<void(const QDBusMessage&)> done)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        done(QDBusMessage::createError(QStringLiteral("org.freedesktop.DBus.Error.NoServer"), QString()));
        return;
    }
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, timeoutMs), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [done = std::move(done)](QDBusPendingCallWatcher* w) {
                         w->deleteLater();
                         done(w->reply());
                     });
}

QString failureOf(const QDBusMessage& reply)
{
    if (reply.type() == QDBusMessage::ReplyMessage)
        return {};
    return reply.errorName().isEmpty() ? QStringLiteral("keine Antwort") : reply.errorName();
}

} // namespace

DesktopNotifications& DesktopNotifications::shared()
{
    if (g_installed)
        return *g_installed;
    static auto* backend = new DBusDesktopNotifications;
    return *backend;
}

void DesktopNotifications::install(DesktopNotifications* backend) { g_installed = backend; }

void DBusDesktopNotifications::send(const QString& key, const QString& title, const QString& body, Done done)
{
    QDBusMessage notify = QDBusMessage::createMethodCall(service, path, service, QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("quellix")},
                            {QStringLiteral("sound-name"), QStringLiteral("dialog-warning")}};
    notify << QStringLiteral("Quellix") << m_ids.value(key, 0u) << QStringLiteral("dialog-warning") << title << body
           << QStringList() << hints << qint32(-1);
    call(this, notify, [this, key, done = std::move(done)](const QDBusMessage& reply) {
        const QString failure = failureOf(reply);
        if (failure.isEmpty() && !reply.arguments().isEmpty())
            m_ids.insert(key, reply.arguments().constFirst().toUInt());
        if (done)
            done(failure);
    });
}

void DBusDesktopNotifications::probe(Done done)
{
    const QDBusMessage info =
        QDBusMessage::createMethodCall(service, path, service, QStringLiteral("GetServerInformation"));
    call(this, info, [done = std::move(done)](const QDBusMessage& reply) {
        if (done)
            done(failureOf(reply));
    });
}
