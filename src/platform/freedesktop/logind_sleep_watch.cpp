#include "platform/freedesktop/logind_sleep_watch.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSleep, "ch.tarnwick.quellix.sleep")

namespace {
const QString service = QStringLiteral("org.freedesktop.login1");
const QString path = QStringLiteral("/org/freedesktop/login1");
const QString manager = QStringLiteral("org.freedesktop.login1.Manager");
} // namespace

std::unique_ptr<SleepWatch> SleepWatch::create() { return std::make_unique<LogindSleepWatch>(); }

LogindSleepWatch::LogindSleepWatch()
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (bus.isConnected())
        m_listening = bus.connect(service, path, manager, QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)));
}

void LogindSleepWatch::setDelaying(bool on, const QString& why)
{
    m_why = why;
    if (m_wanted == on)
        return;
    m_wanted = on;
    if (on)
        take();
    else
        release();
}

void LogindSleepWatch::release()
{
    // Closing our copy of the descriptor ends the lock.
    m_lock = QDBusUnixFileDescriptor();
}

void LogindSleepWatch::take()
{
    if (!m_listening || m_asking || m_lock.isValid())
        return;
    m_asking = true;
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, manager, QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep") << QStringLiteral("Quellix") << m_why << QStringLiteral("delay");
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::systemBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        m_asking = false;
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *w;
        if (reply.isError())
            qCInfo(lcSleep) << "no sleep delay:" << reply.error().message();
        else if (m_wanted)
            m_lock = reply.value();
        Q_EMIT lockAnswered();
    });
}

void LogindSleepWatch::prepareForSleep(bool sleeping)
{
    if (sleeping) {
        Q_EMIT aboutToSleep();
        return;
    }
    if (m_wanted)
        take();
    Q_EMIT resumed();
}
