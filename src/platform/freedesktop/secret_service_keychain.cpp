#include "platform/freedesktop/secret_service_keychain.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QPointer>

#include <qt6keychain/keychain.h>

namespace {

constexpr const char* secretsName = "org.freedesktop.secrets";

template <class Job>
Job* makeJob(const QString& service, const QString& account, QObject* parent)
{
    auto* job = new Job(service, parent);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(account);
    return job;
}

std::optional<Keychain::Failure> failureOf(QKeychain::Error error)
{
    switch (error) {
    case QKeychain::NoError:
        return std::nullopt;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        return Keychain::Failure::noKeyring;
    default:
        return Keychain::Failure::refused;
    }
}

} // namespace

SecretServiceKeychain::SecretServiceKeychain(QString service, QObject* parent)
    : QObject(parent), m_service(std::move(service))
{
}

bool SecretServiceKeychain::serviceReachable()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QString name = QString::fromLatin1(secretsName);
    if (bus.interface()->isServiceRegistered(name).value())
        return true;
    const QDBusReply<QStringList> activatable =
        bus.interface()->call(QStringLiteral("ListActivatableNames"));
    return activatable.isValid() && activatable.value().contains(name);
}

void SecretServiceKeychain::read(const QString& account, ReadDone done)
{
    if (!serviceReachable()) {
        QMetaObject::invokeMethod(this, [done] { done(std::nullopt); }, Qt::QueuedConnection);
        return;
    }
    auto* job = makeJob<QKeychain::ReadPasswordJob>(m_service, account, this);
    connect(job, &QKeychain::Job::finished, this, [done](QKeychain::Job* j) {
        auto* read = static_cast<QKeychain::ReadPasswordJob*>(j);
        if (read->error() != QKeychain::NoError)
            done(std::nullopt);
        else
            done(read->textData());
    });
    job->start();
}

void SecretServiceKeychain::save(const QString& secret, const QString& account, Done done)
{
    if (!serviceReachable()) {
        QMetaObject::invokeMethod(this, [done] { done(Failure::noKeyring); }, Qt::QueuedConnection);
        return;
    }
    auto* job = makeJob<QKeychain::WritePasswordJob>(m_service, account, this);
    job->setTextData(secret);
    connect(job, &QKeychain::Job::finished, this, [done](QKeychain::Job* j) { done(failureOf(j->error())); });
    job->start();
}

void SecretServiceKeychain::remove(const QString& account, Done done)
{
    if (!serviceReachable()) {
        QMetaObject::invokeMethod(this, [done] { done(Failure::noKeyring); }, Qt::QueuedConnection);
        return;
    }
    auto* job = makeJob<QKeychain::DeletePasswordJob>(m_service, account, this);
    connect(job, &QKeychain::Job::finished, this, [done](QKeychain::Job* j) {
        done(j->error() == QKeychain::EntryNotFound ? std::nullopt : failureOf(j->error()));
    });
    job->start();
}
