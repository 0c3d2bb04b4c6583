#include "platform/freedesktop/portal_calls.h"

#include <QTimer>

#include "platform/freedesktop/portal_request.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcPortalCalls, "ch.tarnwick.quellix.portal")

const QString PortalCalls::service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalCalls::objectPath = QStringLiteral("/org/freedesktop/portal/desktop");

PortalCalls::PortalCalls(QString interface, QString prefix, QObject* parent)
    : QObject(parent), m_interface(std::move(interface)), m_prefix(std::move(prefix))
{
    QDBusConnection::sessionBus().connect(service, QString(), QStringLiteral("org.freedesktop.portal.Request"),
                                          QStringLiteral("Response"), this, SLOT(onResponse(QDBusMessage)));
}

QString PortalCalls::nextToken()
{
    // Several objects of one kind may live in one process: the address keeps
    // their tokens apart.
    return QStringLiteral("%1%2_%3").arg(m_prefix).arg(quintptr(this), 0, 16).arg(++m_tokens);
}

void PortalCalls::request(const QString& method, QVariantList args, QVariantMap options, Handler handler)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString token = nextToken();
    options.insert(QStringLiteral("handle_token"), token);
    const QString expected = PortalRequest::path(bus, token);
    m_requests.insert(expected, std::move(handler));
    args << options;
    QDBusMessage call = QDBusMessage::createMethodCall(service, objectPath, m_interface, method);
    call.setArguments(args);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, expected, method](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *w;
        if (reply.isError()) {
            const Handler failed = m_requests.take(expected);
            qCWarning(lcPortalCalls).noquote() << method << "failed:" << reply.error().message();
            if (failed)
                failed(2, {});
            return;
        }
        // Older portals pick the path themselves.
        const QString actual = reply.value().path();
        if (actual != expected && m_requests.contains(expected))
            m_requests.insert(actual, m_requests.take(expected));
    });
}

void PortalCalls::properties(std::function<void(const QVariantMap&, const QString&)> answer)
{
    QDBusMessage probe = QDBusMessage::createMethodCall(service, objectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                        QStringLiteral("GetAll"));
    probe.setArguments({m_interface});
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(probe), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [answer = std::move(answer)](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QVariantMap> reply = *w;
        if (reply.isError())
            answer({}, reply.error().message());
        else
            answer(reply.value(), QString());
    });
}

void PortalCalls::propertiesOnceThere(int tries, std::function<void(const QVariantMap&, const QString&)> answer)
{
    properties([this, tries, answer = std::move(answer)](const QVariantMap& found, const QString& error) mutable {
        if (error.isEmpty() || tries <= 1) {
            answer(found, error);
            return;
        }
        QTimer::singleShot(1000, this, [this, tries, answer = std::move(answer)]() mutable {
            propertiesOnceThere(tries - 1, std::move(answer));
        });
    });
}

QString PortalCalls::pathText(const QVariant& value)
{
    if (value.userType() == qMetaTypeId<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return value.toString();
}

void PortalCalls::onResponse(const QDBusMessage& message)
{
    const Handler handler = m_requests.take(message.path());
    const auto response = PortalRequest::response(message);
    if (!handler || !response)
        return;
    handler(response->first, response->second);
}
