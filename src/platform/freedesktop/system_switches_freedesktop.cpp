#include "platform/freedesktop/system_switches_freedesktop.h"

#include "platform/freedesktop/trash_folders.h"

#include "core/run.h"
#include "platform/x11/dpms_x11.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QStandardPaths>
#include <QFutureWatcher>
#include <QTimer>
#include <QtConcurrent>

Q_LOGGING_CATEGORY(lcSwitches, "ch.tarnwick.quellix.switches")

namespace {

const QString gtk4Chooser = QStringLiteral("org.gtk.gtk4.Settings.FileChooser");
const QString gtk3Chooser = QStringLiteral("org.gtk.Settings.FileChooser");
const QString gnomeNotifications = QStringLiteral("org.gnome.desktop.notifications");
const QString ding = QStringLiteral("ding@rastersoft.com");
const QString notifications = QStringLiteral("org.freedesktop.Notifications");
const QString notificationsPath = QStringLiteral("/org/freedesktop/Notifications");
const QString logind = QStringLiteral("org.freedesktop.login1");
const QString logindPath = QStringLiteral("/org/freedesktop/login1");
const QString logindManager = QStringLiteral("org.freedesktop.login1.Manager");
constexpr double toolTimeout = 10.0;
constexpr int busTimeoutMs = 5000;
constexpr int lockPollMs = 250;

SystemSwitches* g_installed = nullptr;

void callBus(QDBusConnection bus, QObject* context, const QDBusMessage& message,
             std::function<void(const QDBusMessage&)> done)
{
    if (!bus.isConnected()) {
        done(QDBusMessage::createError(QStringLiteral("org.freedesktop.DBus.Error.NoServer"), QString()));
        return;
    }
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, busTimeoutMs), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [done = std::move(done)](QDBusPendingCallWatcher* w) {
                         w->deleteLater();
                         done(w->reply());
                     });
}

bool ok(const QDBusMessage& reply) { return reply.type() == QDBusMessage::ReplyMessage; }

QString reasonOf(const QDBusMessage& reply)
{
    return reply.errorName().isEmpty() ? QStringLiteral("keine Antwort") : reply.errorName();
}

QVariant firstValue(const QDBusMessage& reply)
{
    QVariant v = reply.arguments().value(0);
    if (v.userType() == qMetaTypeId<QDBusVariant>())
        v = qvariant_cast<QDBusVariant>(v).variant();
    return v;
}

std::optional<bool> gvariantFlag(const QString& output)
{
    const QString v = output.trimmed();
    if (v == u"true")
        return true;
    if (v == u"false")
        return false;
    return std::nullopt;
}

QStringList dataFolders()
{
    QStringList roots{QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)};
    roots << QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    roots.removeDuplicates();
    return roots;
}

bool dingInstalled()
{
    for (const QString& root : dataFolders()) {
        if (QFileInfo::exists(root + QStringLiteral("/gnome-shell/extensions/") + ding))
            return true;
    }
    return false;
}

QStringList xfconf(const QString& channel, const QString& property)
{
    return {QStringLiteral("xfconf-query"), QStringLiteral("-c"), channel, QStringLiteral("-p"), property};
}

} // namespace

SystemSwitches& SystemSwitches::shared()
{
    if (g_installed)
        return *g_installed;
    static auto* backend = new FreedesktopSystemSwitches;
    return *backend;
}

void SystemSwitches::install(SystemSwitches* backend) { g_installed = backend; }

FreedesktopSystemSwitches::FreedesktopSystemSwitches(QObject* parent)
    : SystemSwitches(parent), m_desktop(currentDesktop())
{
    m_gsettings = !Run::which(QStringLiteral("gsettings")).isEmpty();
    if (m_gsettings) {
        for (const QString& schema : {gtk4Chooser, gtk3Chooser}) {
            if (hasSchema(schema))
                m_fileChooserSchemas << schema;
        }
        m_gnomeBanners = m_desktop == Desktop::gnome && hasSchema(gnomeNotifications);
    }
    m_xfconf = m_desktop == Desktop::xfce && !Run::which(QStringLiteral("xfconf-query")).isEmpty();
    m_dingInstalled = m_desktop == Desktop::gnome && !Run::which(QStringLiteral("gnome-extensions")).isEmpty()
        && dingInstalled();
    // The trash is emptied in its folders directly: "gio trash --empty"
    // reports success without a running gvfs and leaves everything there.
    m_actions.insert(int(Action::emptyTrash));
    if (X11Dpms::available())
        m_actions.insert(int(Action::displayOff));
    // The buses answer later; lock and suspend appear once they have.
    QTimer::singleShot(0, this, &FreedesktopSystemSwitches::probe);
}

FreedesktopSystemSwitches::Desktop FreedesktopSystemSwitches::currentDesktop()
{
    const QStringList names = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts);
    for (const QString& name : names) {
        if (name.compare(u"GNOME", Qt::CaseInsensitive) == 0)
            return Desktop::gnome;
        if (name.compare(u"KDE", Qt::CaseInsensitive) == 0)
            return Desktop::kde;
        if (name.compare(u"XFCE", Qt::CaseInsensitive) == 0)
            return Desktop::xfce;
    }
    return Desktop::other;
}

bool FreedesktopSystemSwitches::hasSchema(const QString& schema)
{
    QStringList dirs;
    const QString own = qEnvironmentVariable("GSETTINGS_SCHEMA_DIR");
    if (!own.isEmpty())
        dirs << own.split(u':', Qt::SkipEmptyParts);
    for (const QString& root : dataFolders())
        dirs << root + QStringLiteral("/glib-2.0/schemas");
    for (const QString& dir : std::as_const(dirs)) {
        if (QFileInfo::exists(dir + u'/' + schema + QStringLiteral(".gschema.xml")))
            return true;
    }
    return false;
}

void FreedesktopSystemSwitches::offer(Action action)
{
    if (m_actions.contains(int(action)))
        return;
    m_actions.insert(int(action));
    Q_EMIT capabilitiesChanged();
}

void FreedesktopSystemSwitches::probe()
{
    // A locker on the session bus, or logind, which asks the session's locker.
    QDBusConnection session = QDBusConnection::sessionBus();
    if (session.isConnected() && session.interface()) {
        for (const QString& name : {QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("org.gnome.ScreenSaver")}) {
            if (session.interface()->isServiceRegistered(name).value())
                offer(Action::lock);
        }
    }
    callBus(QDBusConnection::systemBus(), this,
            QDBusMessage::createMethodCall(logind, logindPath, logindManager, QStringLiteral("CanSuspend")),
            [this](const QDBusMessage& reply) {
                if (!ok(reply))
                    return;
                // Any answer means logind runs and can ask for a lock.
                offer(Action::lock);
                const QString answer = reply.arguments().value(0).toString();
                if (answer == u"yes" || answer == u"challenge")
                    offer(Action::suspend);
            });
}

bool FreedesktopSystemSwitches::canSwitch(Switch which) const
{
    switch (which) {
    case Switch::hiddenFiles:
        return !m_fileChooserSchemas.isEmpty();
    case Switch::desktopIcons:
        return m_xfconf || m_dingInstalled;
    case Switch::doNotDisturb:
        return m_gnomeBanners || m_desktop == Desktop::kde || m_xfconf;
    }
    return false;
}

bool FreedesktopSystemSwitches::canRun(Action action) const { return m_actions.contains(int(action)); }

void FreedesktopSystemSwitches::tool(const QStringList& argv, std::function<void(int, const QString&)> done)
{
    const QString path = Run::which(argv.value(0));
    if (path.isEmpty()) {
        done(-1, QString());
        return;
    }
    Run::async(path, argv.mid(1), toolTimeout, Run::Locale::c, this,
               [done = std::move(done)](const Run::Result& result) { done(result.status, result.output); });
}

void FreedesktopSystemSwitches::steps(QList<QStringList> remaining, Done done)
{
    if (remaining.isEmpty()) {
        if (done)
            done(QString());
        return;
    }
    const QStringList argv = remaining.takeFirst();
    tool(argv, [this, name = argv.value(0), remaining = std::move(remaining), done = std::move(done)](
                   int status, const QString&) mutable {
        if (status != 0) {
            qCWarning(lcSwitches) << name << "failed with status" << status;
            if (done)
                done(QStringLiteral("%1: Status %2").arg(name).arg(status));
            return;
        }
        steps(std::move(remaining), std::move(done));
    });
}

void FreedesktopSystemSwitches::read(Switch which, Read done)
{
    switch (which) {
    case Switch::hiddenFiles:
        if (m_fileChooserSchemas.isEmpty())
            break;
        tool({QStringLiteral("gsettings"), QStringLiteral("get"), m_fileChooserSchemas.constFirst(), QStringLiteral("show-hidden")},
             [done](int status, const QString& out) { done(status == 0 ? gvariantFlag(out) : std::nullopt); });
        return;
    case Switch::desktopIcons:
        if (m_xfconf) {
            tool(xfconf(QStringLiteral("xfce4-desktop"), QStringLiteral("/desktop-icons/style")),
                 [this, done](int status, const QString& out) {
                     // An unset style is xfdesktop's default: file icons.
                     const QString style = status == 0 ? out.trimmed() : QStringLiteral("2");
                     if (style != u"0")
                         m_xfceIconStyle = style;
                     done(style == u"0");
                 });
            return;
        }
        if (m_dingInstalled) {
            tool({QStringLiteral("gnome-extensions"), QStringLiteral("info"), ding}, [done](int status, const QString& out) {
                if (status != 0) {
                    done(std::nullopt);
                    return;
                }
                const bool shown = out.contains(QStringLiteral("State: ENABLED")) || out.contains(QStringLiteral("State: ACTIVE"));
                done(!shown);
            });
            return;
        }
        break;
    case Switch::doNotDisturb:
        if (m_gnomeBanners) {
            tool({QStringLiteral("gsettings"), QStringLiteral("get"), gnomeNotifications, QStringLiteral("show-banners")},
                 [done](int status, const QString& out) {
                     const auto banners = status == 0 ? gvariantFlag(out) : std::nullopt;
                     done(banners ? std::optional<bool>(!*banners) : std::nullopt);
                 });
            return;
        }
        if (m_desktop == Desktop::kde) {
            QDBusMessage get = QDBusMessage::createMethodCall(notifications, notificationsPath,
                                                              QStringLiteral("org.freedesktop.DBus.Properties"),
                                                              QStringLiteral("Get"));
            get << notifications << QStringLiteral("Inhibited");
            callBus(QDBusConnection::sessionBus(), this, get, [done](const QDBusMessage& reply) {
                done(ok(reply) ? std::optional<bool>(firstValue(reply).toBool()) : std::nullopt);
            });
            return;
        }
        if (m_xfconf) {
            // An unset property means the daemon's default: off.
            tool(xfconf(QStringLiteral("xfce4-notifyd"), QStringLiteral("/do-not-disturb")),
                 [done](int status, const QString& out) { done(status == 0 ? gvariantFlag(out).value_or(false) : false); });
            return;
        }
        break;
    }
    done(std::nullopt);
}

void FreedesktopSystemSwitches::set(Switch which, bool on, Done done)
{
    const QString flag = on ? QStringLiteral("true") : QStringLiteral("false");
    switch (which) {
    case Switch::hiddenFiles: {
        QList<QStringList> list;
        for (const QString& schema : std::as_const(m_fileChooserSchemas))
            list << QStringList{QStringLiteral("gsettings"), QStringLiteral("set"), schema, QStringLiteral("show-hidden"), flag};
        if (list.isEmpty())
            break;
        steps(list, [this, on, done = std::move(done)](const QString& failure) {
            if (!failure.isEmpty()) {
                if (done)
                    done(failure);
                return;
            }
            // gsettings ends well where nothing keeps the value (GLib's
            // memory backend without dconf, or dconf's service out of
            // reach): only the value read back says whether it stuck.
            read(Switch::hiddenFiles, [on, done](std::optional<bool> now) {
                if (done)
                    done(now == on ? QString() : QStringLiteral("gsettings: nicht gespeichert"));
            });
        });
        return;
    }
    case Switch::desktopIcons:
        if (m_xfconf) {
            steps({xfconf(QStringLiteral("xfce4-desktop"), QStringLiteral("/desktop-icons/style"))
                   << QStringLiteral("--create") << QStringLiteral("-t") << QStringLiteral("int") << QStringLiteral("-s")
                   << (on ? QStringLiteral("0") : m_xfceIconStyle)},
                  std::move(done));
            return;
        }
        if (m_dingInstalled) {
            steps({{QStringLiteral("gnome-extensions"), on ? QStringLiteral("disable") : QStringLiteral("enable"), ding}},
                  std::move(done));
            return;
        }
        break;
    case Switch::doNotDisturb:
        if (m_gnomeBanners) {
            steps({{QStringLiteral("gsettings"), QStringLiteral("set"), gnomeNotifications, QStringLiteral("show-banners"),
                    on ? QStringLiteral("false") : QStringLiteral("true")}},
                  std::move(done));
            return;
        }
        if (m_desktop == Desktop::kde) {
            setKdeInhibited(on, std::move(done));
            return;
        }
        if (m_xfconf) {
            steps({xfconf(QStringLiteral("xfce4-notifyd"), QStringLiteral("/do-not-disturb"))
                   << QStringLiteral("--create") << QStringLiteral("-t") << QStringLiteral("bool") << QStringLiteral("-s")
                   << flag},
                  std::move(done));
            return;
        }
        break;
    }
    if (done)
        done(QStringLiteral("nicht verfügbar"));
}

void FreedesktopSystemSwitches::setKdeInhibited(bool on, Done done)
{
    if (on) {
        if (m_kdeCookie) {
            if (done)
                done(QString());
            return;
        }
        QDBusMessage inhibit =
            QDBusMessage::createMethodCall(notifications, notificationsPath, notifications, QStringLiteral("Inhibit"));
        inhibit << QStringLiteral("quellix") << QStringLiteral("Fokus") << QVariantMap();
        callBus(QDBusConnection::sessionBus(), this, inhibit, [this, done](const QDBusMessage& reply) {
            if (ok(reply))
                m_kdeCookie = reply.arguments().value(0).toUInt();
            if (done)
                done(ok(reply) ? QString() : reasonOf(reply));
        });
        return;
    }
    // Only our own inhibition can be lifted; one the user set stays.
    if (!m_kdeCookie) {
        if (done)
            done(QStringLiteral("nicht von Quellix eingeschaltet"));
        return;
    }
    QDBusMessage un = QDBusMessage::createMethodCall(notifications, notificationsPath, notifications, QStringLiteral("UnInhibit"));
    un << *m_kdeCookie;
    callBus(QDBusConnection::sessionBus(), this, un, [this, done](const QDBusMessage& reply) {
        if (ok(reply))
            m_kdeCookie.reset();
        if (done)
            done(ok(reply) ? QString() : reasonOf(reply));
    });
}

void FreedesktopSystemSwitches::run(Action action, Finished finished)
{
    Done done = [finished](const QString& failure) {
        if (finished)
            finished({failure, {}});
    };
    switch (action) {
    case Action::emptyTrash: {
        // Off the main thread: a full trash takes its time.
        auto* watcher = new QFutureWatcher<TrashFolders::Result>(this);
        connect(watcher, &QFutureWatcher<TrashFolders::Result>::finished, this, [watcher, finished] {
            watcher->deleteLater();
            const TrashFolders::Result result = watcher->result();
            const QString report = TrashFolders::describe(result);
            if (result.failed > 0)
                qCWarning(lcSwitches).noquote() << report;
            if (finished)
                finished({result.failed > 0 ? report : QString(), report});
        });
        watcher->setFuture(QtConcurrent::run([] { return TrashFolders::empty(TrashFolders::existing()); }));
        return;
    }
    case Action::displayOff:
        if (done)
            done(X11Dpms::forceOff() ? QString() : QStringLiteral("DPMS abgelehnt"));
        return;
    case Action::suspend: {
        QDBusMessage suspend = QDBusMessage::createMethodCall(logind, logindPath, logindManager, QStringLiteral("Suspend"));
        suspend << true; // interactive: polkit may ask
        callBus(QDBusConnection::systemBus(), this, suspend, [done](const QDBusMessage& reply) {
            if (done)
                done(ok(reply) ? QString() : reasonOf(reply));
        });
        return;
    }
    case Action::lock:
        lockThroughScreenSaver({QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("org.gnome.ScreenSaver")},
                               std::move(done));
        return;
    }
}

void FreedesktopSystemSwitches::lockThroughScreenSaver(QStringList services, Done done)
{
    if (services.isEmpty()) {
        lockThroughLogind(std::move(done));
        return;
    }
    const QString name = services.takeFirst();
    const QString path = u'/' + QString(name).replace(u'.', u'/');
    const QDBusMessage lock = QDBusMessage::createMethodCall(name, path, name, QStringLiteral("Lock"));
    callBus(QDBusConnection::sessionBus(), this, lock,
            [this, services = std::move(services), done = std::move(done)](const QDBusMessage& reply) mutable {
                if (ok(reply)) {
                    if (done)
                        done(QString());
                    return;
                }
                lockThroughScreenSaver(std::move(services), std::move(done));
            });
}

void FreedesktopSystemSwitches::lockThroughLogind(Done done)
{
    // The session of this process: the one the desktop named, else logind's "auto".
    const QString id = qEnvironmentVariable("XDG_SESSION_ID", QStringLiteral("auto"));
    QDBusMessage get = QDBusMessage::createMethodCall(logind, logindPath, logindManager, QStringLiteral("GetSession"));
    get << id;
    callBus(QDBusConnection::systemBus(), this, get, [this, done = std::move(done)](const QDBusMessage& reply) mutable {
        if (!ok(reply)) {
            if (done)
                done(reasonOf(reply));
            return;
        }
        const QString session = qvariant_cast<QDBusObjectPath>(reply.arguments().value(0)).path();
        const QDBusMessage lock =
            QDBusMessage::createMethodCall(logind, session, QStringLiteral("org.freedesktop.login1.Session"), QStringLiteral("Lock"));
        callBus(QDBusConnection::systemBus(), this, lock, [this, session, done = std::move(done)](const QDBusMessage& r) mutable {
            if (!ok(r)) {
                if (done)
                    done(reasonOf(r));
                return;
            }
            // logind only asks; the screen is locked once a locker says so.
            waitForLockedHint(session, lockConfirmMs / lockPollMs, std::move(done));
        });
    });
}

void FreedesktopSystemSwitches::waitForLockedHint(const QString& session, int tries, Done done)
{
    QDBusMessage get = QDBusMessage::createMethodCall(logind, session, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << QStringLiteral("org.freedesktop.login1.Session") << QStringLiteral("LockedHint");
    callBus(QDBusConnection::systemBus(), this, get,
            [this, session, tries, done = std::move(done)](const QDBusMessage& r) mutable {
                if (ok(r) && firstValue(r).toBool()) {
                    if (done)
                        done(QString());
                    return;
                }
                if (tries <= 0) {
                    if (done)
                        done(QStringLiteral("kein Sperrbildschirm"));
                    return;
                }
                QTimer::singleShot(lockPollMs, this, [this, session, tries, done = std::move(done)]() mutable {
                    waitForLockedHint(session, tries - 1, std::move(done));
                });
            });
}
