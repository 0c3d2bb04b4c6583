#include "platform/freedesktop/secret_service_keychain.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDBusVariant>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace {

const QString secretsName = QStringLiteral("org.freedesktop.secrets");
const QString servicePath = QStringLiteral("/org/freedesktop/secrets");
const QString defaultCollection = QStringLiteral("/org/freedesktop/secrets/aliases/default");
const QString serviceInterface = QStringLiteral("org.freedesktop.Secret.Service");
const QString collectionInterface = QStringLiteral("org.freedesktop.Secret.Collection");
const QString itemInterface = QStringLiteral("org.freedesktop.Secret.Item");
const QString promptInterface = QStringLiteral("org.freedesktop.Secret.Prompt");
const QString sessionInterface = QStringLiteral("org.freedesktop.Secret.Session");

/// A prompt the user neither completes nor dismisses counts as refused
/// after this long, so that every callback still comes.
constexpr int promptTimeoutMs = 5 * 60 * 1000;

bool failed(const QDBusMessage& reply) { return reply.type() != QDBusMessage::ReplyMessage; }

/// Errors of the bus itself (nobody owns or can start the name) mean there
/// is no keyring; an error of the keyring is a refusal.
Keychain::Failure failureOf(const QDBusMessage& reply)
{
    const QString name = reply.errorName();
    const bool absent = name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
                        || name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")
                        || name == QLatin1String("org.freedesktop.DBus.Error.Disconnected")
                        || name == QLatin1String("org.freedesktop.DBus.Error.NoServer")
                        || name.startsWith(QLatin1String("org.freedesktop.DBus.Error.Spawn"));
    return absent ? Keychain::Failure::noKeyring : Keychain::Failure::refused;
}

template <class T>
T argument(const QDBusMessage& reply, int index)
{
    return qdbus_cast<T>(reply.arguments().value(index));
}

/// Whether a returned prompt path names a prompt ("/" stands for none).
bool isPrompt(const QDBusObjectPath& path) { return !path.path().isEmpty() && path.path() != QLatin1String("/"); }

} // namespace

/// The (oayays) struct the Secret Service passes a secret in.
struct SecretServiceSecret {
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};
Q_DECLARE_METATYPE(SecretServiceSecret)

QDBusArgument& operator<<(QDBusArgument& out, const SecretServiceSecret& secret)
{
    out.beginStructure();
    out << secret.session << secret.parameters << secret.value << secret.contentType;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, SecretServiceSecret& secret)
{
    in.beginStructure();
    in >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
    in.endStructure();
    return in;
}

/// Waits for one prompt's Completed signal.
class SecretServicePrompt final : public QObject {
    Q_OBJECT
public:
    SecretServicePrompt(QString path, std::function<void(bool)> then, QObject* parent)
        : QObject(parent), m_path(std::move(path)), m_then(std::move(then))
    {
        QDBusConnection::sessionBus().connect(secretsName, m_path, promptInterface, QStringLiteral("Completed"), this,
                                              SLOT(completed(bool, QDBusVariant)));
        QTimer::singleShot(promptTimeoutMs, this, [this] {
            QDBusMessage dismiss = QDBusMessage::createMethodCall(secretsName, m_path, promptInterface,
                                                                  QStringLiteral("Dismiss"));
            QDBusConnection::sessionBus().asyncCall(dismiss);
            finish(false);
        });
    }

    void finish(bool completed)
    {
        if (!m_then)
            return;
        QDBusConnection::sessionBus().disconnect(secretsName, m_path, promptInterface, QStringLiteral("Completed"),
                                                 this, SLOT(completed(bool, QDBusVariant)));
        const std::function<void(bool)> then = std::exchange(m_then, {});
        deleteLater();
        then(completed);
    }

public Q_SLOTS:
    void completed(bool dismissed, const QDBusVariant&) { finish(!dismissed); }

private:
    QString m_path;
    std::function<void(bool)> m_then;
};

SecretServiceKeychain::SecretServiceKeychain(QString service, QObject* parent)
    : QObject(parent), m_service(std::move(service))
{
    qDBusRegisterMetaType<SecretServiceSecret>();
    qDBusRegisterMetaType<QMap<QString, QString>>();
    qDBusRegisterMetaType<QList<QDBusObjectPath>>();
}

bool SecretServiceKeychain::serviceReachable()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    if (bus.interface()->isServiceRegistered(secretsName).value())
        return true;
    const QDBusReply<QStringList> activatable = bus.interface()->call(QStringLiteral("ListActivatableNames"));
    return activatable.isValid() && activatable.value().contains(secretsName);
}

QString SecretServiceKeychain::unusableReason()
{
    if (!serviceReachable())
        return QStringLiteral("kein Schlüsselbund (Secret Service) auf dem Sitzungsbus");
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusMessage alias = QDBusMessage::createMethodCall(secretsName, servicePath, serviceInterface, QStringLiteral("ReadAlias"));
    alias << QStringLiteral("default");
    const QDBusMessage aliased = bus.call(alias, QDBus::Block, 10'000);
    if (failed(aliased) || aliased.arguments().isEmpty())
        return QStringLiteral("der Schlüsselbund antwortet nicht (") + aliased.errorMessage() + QLatin1Char(')');
    const QString collection = argument<QDBusObjectPath>(aliased, 0).path();
    if (!isPrompt(QDBusObjectPath(collection.isEmpty() ? QStringLiteral("/") : collection)))
        return QStringLiteral("der Schlüsselbund hat keine Standardsammlung");
    QDBusMessage get = QDBusMessage::createMethodCall(secretsName, collection, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << collectionInterface << QStringLiteral("Locked");
    const QDBusMessage locked = bus.call(get, QDBus::Block, 10'000);
    if (failed(locked) || locked.arguments().isEmpty())
        return QStringLiteral("der Schlüsselbund antwortet nicht (") + locked.errorMessage() + QLatin1Char(')');
    if (qdbus_cast<QDBusVariant>(locked.arguments().constFirst()).variant().toBool())
        return QStringLiteral("der Schlüsselbund ist gesperrt");
    return {};
}

void SecretServiceKeychain::call(const QString& path, const QString& interface, const QString& method,
                                 const QVariantList& args, Reply then)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        const QDBusMessage error = QDBusMessage::createError(QDBusError::Disconnected, QStringLiteral("no session bus"));
        QMetaObject::invokeMethod(this, [then, error] { then(error); }, Qt::QueuedConnection);
        return;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(secretsName, path, interface, method);
    message.setArguments(args);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message), this);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this, [then](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        then(w->reply());
    });
}

void SecretServiceKeychain::search(
    const QString& account,
    std::function<void(QList<QDBusObjectPath>, QList<QDBusObjectPath>, const QDBusMessage&)> then)
{
    const QMap<QString, QString> attributes{{QStringLiteral("service"), m_service},
                                            {QStringLiteral("account"), account}};
    call(servicePath, serviceInterface, QStringLiteral("SearchItems"), {QVariant::fromValue(attributes)},
         [then](const QDBusMessage& reply) {
             if (failed(reply) || reply.arguments().size() != 2) {
                 then({}, {}, reply);
                 return;
             }
             then(argument<QList<QDBusObjectPath>>(reply, 0), argument<QList<QDBusObjectPath>>(reply, 1), reply);
         });
}

void SecretServiceKeychain::prompt(const QDBusObjectPath& path, std::function<void(bool)> then)
{
    auto* waiter = new SecretServicePrompt(path.path(), then, this);
    QPointer<SecretServicePrompt> guard(waiter);
    call(path.path(), promptInterface, QStringLiteral("Prompt"), {QString()}, [guard](const QDBusMessage& reply) {
        if (guard && failed(reply))
            guard->finish(false);
    });
}

void SecretServiceKeychain::unlock(const QList<QDBusObjectPath>& objects, Unlocked then)
{
    call(servicePath, serviceInterface, QStringLiteral("Unlock"), {QVariant::fromValue(objects)},
         [this, then](const QDBusMessage& reply) {
             if (failed(reply)) {
                 then(failureOf(reply));
                 return;
             }
             const QDBusObjectPath promptPath = argument<QDBusObjectPath>(reply, 1);
             if (!isPrompt(promptPath)) {
                 then(std::nullopt);
                 return;
             }
             prompt(promptPath, [then](bool completed) {
                 then(completed ? std::nullopt : std::optional(Failure::refused));
             });
         });
}

void SecretServiceKeychain::openSession(std::function<void(const QString&, const QDBusMessage&)> then)
{
    call(servicePath, serviceInterface, QStringLiteral("OpenSession"),
         {QStringLiteral("plain"), QVariant::fromValue(QDBusVariant(QString()))}, [then](const QDBusMessage& reply) {
             then(failed(reply) ? QString() : argument<QDBusObjectPath>(reply, 1).path(), reply);
         });
}

void SecretServiceKeychain::closeSession(const QString& session)
{
    call(session, sessionInterface, QStringLiteral("Close"), {}, [](const QDBusMessage&) {});
}

void SecretServiceKeychain::readItem(const QDBusObjectPath& item, ReadDone done)
{
    openSession([this, item, done](const QString& session, const QDBusMessage&) {
        if (session.isEmpty()) {
            done(std::nullopt);
            return;
        }
        call(item.path(), itemInterface, QStringLiteral("GetSecret"), {QVariant::fromValue(QDBusObjectPath(session))},
             [this, session, done](const QDBusMessage& reply) {
                 closeSession(session);
                 if (failed(reply) || reply.arguments().isEmpty()) {
                     done(std::nullopt);
                     return;
                 }
                 const auto secret = argument<SecretServiceSecret>(reply, 0);
                 done(QString::fromUtf8(secret.value));
             });
    });
}

void SecretServiceKeychain::read(const QString& account, ReadDone done)
{
    search(account, [this, done](const QList<QDBusObjectPath>& unlocked, const QList<QDBusObjectPath>& locked,
                                 const QDBusMessage&) {
        if (!unlocked.isEmpty()) {
            readItem(unlocked.first(), done);
            return;
        }
        if (locked.isEmpty()) {
            done(std::nullopt);
            return;
        }
        const QDBusObjectPath item = locked.first();
        unlock({item}, [this, item, done](std::optional<Failure> failure) {
            if (failure)
                done(std::nullopt);
            else
                readItem(item, done);
        });
    });
}

void SecretServiceKeychain::save(const QString& secret, const QString& account, Done done)
{
    const QDBusObjectPath collection(defaultCollection);
    unlock({collection}, [this, secret, account, collection, done](std::optional<Failure> failure) {
        if (failure) {
            done(failure);
            return;
        }
        openSession([this, secret, account, collection, done](const QString& session, const QDBusMessage& reply) {
            if (session.isEmpty()) {
                done(failureOf(reply));
                return;
            }
            const QMap<QString, QString> attributes{{QStringLiteral("service"), m_service},
                                                    {QStringLiteral("account"), account}};
            const QVariantMap properties{
                {QStringLiteral("org.freedesktop.Secret.Item.Label"),
                 QStringLiteral("%1 (%2)").arg(m_service, account)},
                {QStringLiteral("org.freedesktop.Secret.Item.Attributes"), QVariant::fromValue(attributes)},
            };
            const SecretServiceSecret value{QDBusObjectPath(session), {}, secret.toUtf8(),
                                            QStringLiteral("text/plain; charset=utf8")};
            // replace: the item with the same attributes is updated in
            // place, so a refused save leaves the one stored before.
            call(collection.path(), collectionInterface, QStringLiteral("CreateItem"),
                 {properties, QVariant::fromValue(value), true}, [this, session, done](const QDBusMessage& created) {
                     closeSession(session);
                     if (failed(created)) {
                         done(failureOf(created));
                         return;
                     }
                     const QDBusObjectPath promptPath = argument<QDBusObjectPath>(created, 1);
                     if (!isPrompt(promptPath)) {
                         done(std::nullopt);
                         return;
                     }
                     prompt(promptPath, [done](bool completed) {
                         done(completed ? std::nullopt : std::optional(Failure::refused));
                     });
                 });
        });
    });
}

void SecretServiceKeychain::remove(const QString& account, Done done)
{
    search(account, [this, done](const QList<QDBusObjectPath>& unlocked, const QList<QDBusObjectPath>& locked,
                                 const QDBusMessage& reply) {
        if (failed(reply)) {
            done(failureOf(reply));
            return;
        }
        const QList<QDBusObjectPath> items = unlocked + locked;
        if (items.isEmpty()) {
            done(std::nullopt);
            return;
        }
        const auto deleteAll = [this, items, done] {
            auto remaining = std::make_shared<qsizetype>(items.size());
            auto failure = std::make_shared<std::optional<Failure>>();
            const auto oneDone = [remaining, failure, done](std::optional<Failure> f) {
                if (f)
                    *failure = f;
                if (--*remaining == 0)
                    done(*failure);
            };
            for (const QDBusObjectPath& item : items) {
                call(item.path(), itemInterface, QStringLiteral("Delete"), {}, [this, oneDone](const QDBusMessage& r) {
                    if (failed(r)) {
                        oneDone(failureOf(r));
                        return;
                    }
                    const QDBusObjectPath promptPath = argument<QDBusObjectPath>(r, 0);
                    if (!isPrompt(promptPath)) {
                        oneDone(std::nullopt);
                        return;
                    }
                    prompt(promptPath, [oneDone](bool completed) {
                        oneDone(completed ? std::nullopt : std::optional(Failure::refused));
                    });
                });
            }
        };
        if (locked.isEmpty()) {
            deleteAll();
            return;
        }
        unlock(locked, [deleteAll, done](std::optional<Failure> failure) {
            if (failure)
                done(failure);
            else
                deleteAll();
        });
    });
}

#include "secret_service_keychain.moc"
