#pragma once

#include "kit/export.h"

#include <QDBusMessage>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

QUELLIX_EXPORT_BEGIN

/// Calls of one desktop portal interface whose answer comes later as the
/// Response signal of a request object of its own, each routed to the
/// handler given with the call. A call the portal refuses outright is
/// answered with response 2. Main thread only.
class PortalCalls final : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(uint response, const QVariantMap& results)>;

    /// `prefix` keeps the tokens of several users in one process apart.
    PortalCalls(QString interface, QString prefix, QObject* parent = nullptr);

    /// Sends `method` with `args` and then `options` (with a handle token added).
    void request(const QString& method, QVariantList args, QVariantMap options, Handler handler);
    /// A token not used before in this process by this caller.
    QString nextToken();
    /// Drops every handler still waiting: their answers are ignored.
    void forget() { m_requests.clear(); }
    /// Asks for the interface's properties (its version, what it offers)
    /// without waiting; `error` is empty when the portal answered.
    void properties(std::function<void(const QVariantMap& properties, const QString& error)> answer);
    /// The same for a portal that has just taken its name, which it may do
    /// some moments (on a crowded machine many seconds) before its objects
    /// are there: while the interface is missing it is asked again once a
    /// second, `tries` times in all; `answer` hears the last reply alone.
    void propertiesOnceThere(int tries, std::function<void(const QVariantMap& properties, const QString& error)> answer);
    /// How often a portal that has just taken its name is asked.
    static constexpr int newOwnerTries = 30;
    /// An object path in an answer, sent as a path or as a string.
    static QString pathText(const QVariant& value);

    static const QString service;
    static const QString objectPath;

private Q_SLOTS:
    void onResponse(const QDBusMessage& message);

private:
    QString m_interface;
    QString m_prefix;
    QHash<QString, Handler> m_requests;
    int m_tokens = 0;
};

QUELLIX_EXPORT_END
