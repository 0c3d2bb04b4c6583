#pragma once

// Desktop services mocked with python3-dbusmock on the test's own session
// bus (scripts/run-test.sh gives each test with the dbus label its own).

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QTest>

#include <memory>

namespace DBusMock {

/// Debian's interpreter carries python3-dbusmock; a private one may not.
/// Empty when none has it.
inline QString python()
{
    for (const QString& candidate : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
        QProcess p;
        p.start(candidate, {QStringLiteral("-c"), QStringLiteral("import dbusmock")});
        if (p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            return candidate;
    }
    return {};
}

/// Readies a test for mocks: returns the interpreter that has
/// python3-dbusmock and points the system bus at the test's session bus (the
/// real one needs root). Empty, with `why` set, when the test cannot run.
inline QString prepare(QString& why)
{
    const QString interpreter = python();
    const QByteArray session = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (interpreter.isEmpty())
        why = QStringLiteral("needs python3-dbusmock (scripts/install-deps.sh)");
    else if (session.isEmpty())
        why = QStringLiteral("needs a D-Bus session bus");
    else
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", session);
    return why.isEmpty() ? interpreter : QString();
}

inline bool registered(const QString& service)
{
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    return bus && bus->isServiceRegistered(service).value();
}

inline QDBusMessage call(const QString& service, const QString& path, const QString& interface, const QString& method,
                         const QVariantList& args = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(args);
    return QDBusConnection::sessionBus().call(message);
}

/// One template mock, started on the session bus (also the ones meant for
/// the system bus: point DBUS_SYSTEM_BUS_ADDRESS at the session bus first).
/// Ends with the object.
class Service {
public:
    Service() = default;
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;
    ~Service() { stop(); }

    /// Starts `template_` (a template's name or a file's path) with its
    /// `parameters` (a JSON object) and waits up to 10 s for `name` on the bus.
    bool start(const QString& python, const QString& name, const QString& template_, bool systemBus,
               const QString& parameters = {})
    {
        m_name = name;
        m_process = std::make_unique<QProcess>();
        m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList args{QStringLiteral("-m"), QStringLiteral("dbusmock")};
        if (systemBus)
            args << QStringLiteral("--system");
        args << QStringLiteral("--template") << template_;
        if (!parameters.isEmpty())
            args << QStringLiteral("--parameters") << parameters;
        m_process->start(python, args);
        return m_process->waitForStarted() && QTest::qWaitFor([&name] { return registered(name); }, 10000);
    }
    void stop()
    {
        if (!m_process)
            return;
        m_process->kill();
        m_process->waitForFinished();
        m_process.reset();
        (void)QTest::qWaitFor([this] { return !registered(m_name); }, 5000);
    }
    const QString& name() const { return m_name; }

private:
    std::unique_ptr<QProcess> m_process;
    QString m_name;
};

/// The arguments of each call of `method` that the mock object at `path` received.
inline QList<QVariantList> callsOf(const QString& service, const QString& path, const QString& method)
{
    QList<QVariantList> found;
    const QDBusMessage reply =
        call(service, path, QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("GetMethodCalls"), {method});
    if (reply.type() != QDBusMessage::ReplyMessage)
        return found;
    const QDBusArgument arg = reply.arguments().constFirst().value<QDBusArgument>();
    arg.beginArray();
    while (!arg.atEnd()) {
        quint64 time = 0;
        QVariantList args;
        arg.beginStructure();
        arg >> time;
        arg.beginArray();
        while (!arg.atEnd()) {
            QDBusVariant v;
            arg >> v;
            args << v.variant();
        }
        arg.endArray();
        arg.endStructure();
        found << args;
    }
    arg.endArray();
    return found;
}

/// The inhibitors logind's mock lists whose reason is `why`; -1 when it does not answer.
inline int logindInhibitors(const QString& why)
{
    const QDBusMessage reply = call(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                                    QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("ListInhibitors"));
    if (reply.type() != QDBusMessage::ReplyMessage)
        return -1;
    int count = 0;
    const QDBusArgument arg = reply.arguments().constFirst().value<QDBusArgument>();
    arg.beginArray();
    while (!arg.atEnd()) {
        QString what, who, reason, mode;
        uint uid = 0, pid = 0;
        arg.beginStructure();
        arg >> what >> who >> reason >> mode >> uid >> pid;
        arg.endStructure();
        if (reason == why)
            ++count;
    }
    arg.endArray();
    return count;
}

} // namespace DBusMock
