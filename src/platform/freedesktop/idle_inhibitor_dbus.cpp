#include "platform/freedesktop/idle_inhibitor_dbus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QVariantMap>

Q_LOGGING_CATEGORY(lcInhibit, "ch.tarnwick.quellix.inhibit")

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString screenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString screenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString logindService = QStringLiteral("org.freedesktop.login1");
const QString logindPath = QStringLiteral("/org/freedesktop/login1");
constexpr int timeoutMs = 5000;
/// The portal's flag for "the session goes idle"; never 4, suspend.
constexpr uint portalIdle = 8;

/// The portal's desktop backends keep the screen on through the session
/// manager or the screen saver; with neither on the bus the portal still
/// answers "done" while nothing holds the screen. A sandbox sees neither
/// and has only the portal.
bool portalCanHold(QDBusConnection& bus)
{
    if (QFileInfo::exists(QStringLiteral("/.flatpak-info")))
        return true;
    QDBusConnectionInterface* names = bus.interface();
    if (!names)
        return false;
    return names->isServiceRegistered(QStringLiteral("org.gnome.SessionManager")).value()
        || names->isServiceRegistered(screenSaverService).value();
}

} // namespace

std::unique_ptr<IdleInhibitor> IdleInhibitor::create(const QString& reason)
{
    return std::make_unique<DBusIdleInhibitor>(reason);
}

DBusIdleInhibitor::DBusIdleInhibitor(QString reason, QObject* parent) : IdleInhibitor(parent), m_reason(std::move(reason))
{
}

DBusIdleInhibitor::~DBusIdleInhibitor()
{
    if (m_held)
        giveBack(*m_held);
}

QList<DBusIdleInhibitor::Route> DBusIdleInhibitor::routes(Kind kind)
{
    // logind's "idle" lock lets the screen blank, the others keep it on.
    if (kind == Kind::system)
        return {Route::logind, Route::portal, Route::screenSaver};
    return {Route::portal, Route::screenSaver, Route::logind};
}

void DBusIdleInhibitor::hold(Kind kind)
{
    m_want = true;
    m_wantKind = kind;
    settle();
}

void DBusIdleInhibitor::release()
{
    m_want = false;
    settle();
}

void DBusIdleInhibitor::settle()
{
    if (m_pending)
        return; // the answer settles again
    if (m_held && (!m_want || m_held->kind != m_wantKind)) {
        giveBack(*m_held);
        m_held.reset();
        Q_EMIT heldChanged(false);
    }
    if (m_want && !m_held) {
        m_pending = true;
        ask(routes(m_wantKind), QString());
    }
}

void DBusIdleInhibitor::ask(QList<Route> remaining, QString lastError)
{
    if (remaining.isEmpty()) {
        m_pending = false;
        // Only a request still wanted is a failure; the next hold() tries again.
        if (m_want)
            Q_EMIT failed(lastError.isEmpty() ? QStringLiteral("kein Dienst zum Wachhalten") : lastError);
        return;
    }
    const Route route = remaining.takeFirst();
    const Kind kind = m_wantKind;
    QDBusMessage call;
    QDBusConnection bus = route == Route::logind ? QDBusConnection::systemBus() : QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        ask(std::move(remaining), lastError);
        return;
    }
    if (route == Route::portal && !portalCanHold(bus)) {
        ask(std::move(remaining), QStringLiteral("Portal ohne Sitzungsverwaltung"));
        return;
    }
    switch (route) {
    case Route::portal:
        call = QDBusMessage::createMethodCall(portalService, portalPath, QStringLiteral("org.freedesktop.portal.Inhibit"),
                                              QStringLiteral("Inhibit"));
        call << QString() << portalIdle << QVariantMap{{QStringLiteral("reason"), m_reason}};
        break;
    case Route::screenSaver:
        call = QDBusMessage::createMethodCall(screenSaverService, screenSaverPath, screenSaverService,
                                              QStringLiteral("Inhibit"));
        call << QStringLiteral("Quellix") << m_reason;
        break;
    case Route::logind:
        call = QDBusMessage::createMethodCall(logindService, logindPath, QStringLiteral("org.freedesktop.login1.Manager"),
                                              QStringLiteral("Inhibit"));
        call << QStringLiteral("idle") << QStringLiteral("Quellix") << m_reason << QStringLiteral("block");
        break;
    }
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, timeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, route, kind, remaining = std::move(remaining)](QDBusPendingCallWatcher* w) mutable {
                w->deleteLater();
                const QDBusMessage reply = w->reply();
                if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
                    qCDebug(lcInhibit) << "inhibit route" << int(route) << "refused:" << reply.errorName();
                    // The user reads the reason: the bus's error name goes to the log only.
                    ask(std::move(remaining), QStringLiteral("vom Desktop abgelehnt"));
                    return;
                }
                Grant grant;
                grant.route = route;
                grant.kind = kind;
                const QVariant value = reply.arguments().constFirst();
                switch (route) {
                case Route::portal:
                    grant.portalHandle = qvariant_cast<QDBusObjectPath>(value).path();
                    break;
                case Route::screenSaver:
                    grant.cookie = value.toUInt();
                    break;
                case Route::logind:
                    grant.fd = qvariant_cast<QDBusUnixFileDescriptor>(value);
                    if (!grant.fd.isValid()) {
                        ask(std::move(remaining), QStringLiteral("logind ohne Sperre"));
                        return;
                    }
                    break;
                }
                granted(std::move(grant));
            });
}

void DBusIdleInhibitor::granted(Grant grant)
{
    m_pending = false;
    if (!m_want || grant.kind != m_wantKind || m_held) {
        giveBack(grant);
        settle();
        return;
    }
    m_held = std::move(grant);
    Q_EMIT heldChanged(true);
}

void DBusIdleInhibitor::giveBack(Grant& grant)
{
    switch (grant.route) {
    case Route::portal: {
        if (grant.portalHandle.isEmpty())
            break;
        QDBusMessage close = QDBusMessage::createMethodCall(portalService, grant.portalHandle,
                                                            QStringLiteral("org.freedesktop.portal.Request"),
                                                            QStringLiteral("Close"));
        QDBusConnection::sessionBus().asyncCall(close, timeoutMs);
        break;
    }
    case Route::screenSaver: {
        QDBusMessage un = QDBusMessage::createMethodCall(screenSaverService, screenSaverPath, screenSaverService,
                                                         QStringLiteral("UnInhibit"));
        un << grant.cookie;
        QDBusConnection::sessionBus().asyncCall(un, timeoutMs);
        break;
    }
    case Route::logind:
        // Closing our copy of the descriptor ends the lock.
        grant.fd = QDBusUnixFileDescriptor();
        break;
    }
}

bool DBusIdleInhibitor::available() const
{
    // Asked on every refresh of the controls: the answer is kept and only
    // looked for again once one of the services behind it comes or goes.
    watchServices();
    if (!m_available)
        m_available = lookForService();
    return *m_available;
}

void DBusIdleInhibitor::watchServices() const
{
    if (m_watching)
        return;
    m_watching = true;
    auto* self = const_cast<DBusIdleInhibitor*>(this);
    const auto forget = [self] { self->m_available.reset(); };
    QDBusConnection session = QDBusConnection::sessionBus();
    if (session.isConnected()) {
        auto* watcher = new QDBusServiceWatcher(self);
        watcher->setConnection(session);
        watcher->setWatchedServices({QStringLiteral("org.gnome.SessionManager"), screenSaverService});
        connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, self, forget);
    }
    QDBusConnection system = QDBusConnection::systemBus();
    if (system.isConnected()) {
        auto* watcher = new QDBusServiceWatcher(self);
        watcher->setConnection(system);
        watcher->setWatchedServices({logindService});
        connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, self, forget);
    }
}

bool DBusIdleInhibitor::lookForService() const
{
    // A route counts only with a service behind it: the portal with a
    // session manager or screen saver (which is a route of its own), or
    // logind, running or started on demand.
    QDBusConnection session = QDBusConnection::sessionBus();
    if (session.isConnected() && portalCanHold(session))
        return true;
    QDBusConnection system = QDBusConnection::systemBus();
    QDBusConnectionInterface* names = system.isConnected() ? system.interface() : nullptr;
    if (!names)
        return false;
    if (names->isServiceRegistered(logindService).value())
        return true;
    // What the bus can start changes only when packages do.
    if (!m_logindActivatable) {
        const QDBusReply<QStringList> activatable = names->call(QStringLiteral("ListActivatableNames"));
        m_logindActivatable = activatable.isValid() && activatable.value().contains(logindService);
    }
    return *m_logindActivatable;
}
