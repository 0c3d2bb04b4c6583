#include "platform/app_quitter.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QRegularExpression>

namespace {

/// Applications that can be activated over D-Bus own their desktop id as a
/// bus name and export the org.freedesktop.Application interface at the
/// path made of it.
class DBusAppQuitter final : public AppQuitter {
public:
    bool askToQuit(const QString& desktopId) override
    {
        QString name = desktopId;
        if (name.endsWith(QStringLiteral(".desktop")))
            name.chop(8);
        static const QRegularExpression busName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_-]*(\\.[A-Za-z_][A-Za-z0-9_-]*)+$"));
        if (name.size() > 255 || !busName.match(name).hasMatch())
            return false;
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected() || !bus.interface()->isServiceRegistered(name).value())
            return false;
        QString path = QLatin1Char('/') + name;
        path.replace(QLatin1Char('.'), QLatin1Char('/'));
        path.replace(QLatin1Char('-'), QLatin1Char('_'));
        QDBusMessage call = QDBusMessage::createMethodCall(name, path, QStringLiteral("org.freedesktop.Application"),
                                                           QStringLiteral("ActivateAction"));
        call << QStringLiteral("quit") << QVariantList() << QVariantMap();
        return bus.send(call);
    }
};

} // namespace

std::unique_ptr<AppQuitter> AppQuitter::create()
{
    return std::make_unique<DBusAppQuitter>();
}
