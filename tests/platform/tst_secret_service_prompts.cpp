// The keyring client against a small Secret Service of the test's own on its
// own session bus: locked items and collections are unlocked through the
// service's prompt, a dismissed prompt reads nothing and refuses the save,
// and a refused save leaves the stored secret as it was.

#include "platform/freedesktop/secret_service_keychain.h"
#include "support/patience.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QTest>

namespace {

const QString root = QStringLiteral("/org/freedesktop/secrets");
const QString itemPath = root + QStringLiteral("/collection/login/1");
const QString promptPath = root + QStringLiteral("/prompt/1");

/// Serves every object below /org/freedesktop/secrets: one item, locked
/// or not, a collection, and a prompt that completes or is dismissed.
class SecretsStub final : public QDBusVirtualObject {
public:
    bool locked = false;
    bool dismiss = false;
    QByteArray stored = "alt";
    QStringList calls;

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        const QString member = message.member();
        calls << member;
        QDBusMessage reply = message.createReply();
        const QDBusObjectPath none(QStringLiteral("/"));
        if (member == QLatin1String("SearchItems")) {
            const QList<QDBusObjectPath> found{QDBusObjectPath(itemPath)};
            reply << QVariant::fromValue(locked ? QList<QDBusObjectPath>() : found)
                  << QVariant::fromValue(locked ? found : QList<QDBusObjectPath>());
        } else if (member == QLatin1String("Unlock")) {
            reply << QVariant::fromValue(QList<QDBusObjectPath>()) << QVariant::fromValue(QDBusObjectPath(promptPath));
        } else if (member == QLatin1String("Prompt")) {
            if (!dismiss)
                locked = false;
            QDBusMessage done = QDBusMessage::createSignal(promptPath, QStringLiteral("org.freedesktop.Secret.Prompt"),
                                                           QStringLiteral("Completed"));
            done << dismiss << QVariant::fromValue(QDBusVariant(QVariant::fromValue(QList<QDBusObjectPath>())));
            connection.send(reply);
            connection.send(done);
            return true;
        } else if (member == QLatin1String("OpenSession")) {
            reply << QVariant::fromValue(QDBusVariant(QString()))
                  << QVariant::fromValue(QDBusObjectPath(root + QStringLiteral("/session/1")));
        } else if (member == QLatin1String("Close")) {
        } else if (member == QLatin1String("GetSecret")) {
            if (locked) {
                reply = message.createErrorReply(QStringLiteral("org.freedesktop.Secret.Error.IsLocked"), "locked");
            } else {
                QDBusArgument secret;
                secret.beginStructure();
                secret << message.arguments().value(0).value<QDBusObjectPath>() << QByteArray() << stored
                       << QStringLiteral("text/plain");
                secret.endStructure();
                reply << QVariant::fromValue(secret);
            }
        } else if (member == QLatin1String("CreateItem")) {
            if (locked) {
                reply = message.createErrorReply(QStringLiteral("org.freedesktop.Secret.Error.IsLocked"), "locked");
            } else {
                const auto secret = qvariant_cast<QDBusArgument>(message.arguments().value(1));
                QDBusObjectPath session;
                QByteArray parameters;
                QString type;
                secret.beginStructure();
                secret >> session >> parameters >> stored >> type;
                secret.endStructure();
                reply << QVariant::fromValue(QDBusObjectPath(itemPath)) << QVariant::fromValue(none);
            }
        } else {
            reply = message.createErrorReply(QDBusError::UnknownMethod, member);
        }
        connection.send(reply);
        return true;
    }
};

} // namespace

Q_DECLARE_METATYPE(std::optional<QString>)

class TestSecretServicePrompts final : public QObject {
    Q_OBJECT

    SecretsStub m_stub;
    QDBusConnection m_bus{QStringLiteral("none")};

    std::optional<QString> read(SecretServiceKeychain& keychain)
    {
        bool answered = false;
        std::optional<QString> secret;
        keychain.read(QStringLiteral("default"), [&](const std::optional<QString>& s) {
            secret = s;
            answered = true;
        });
        [&] { QTRY_VERIFY_WITH_TIMEOUT(answered, patience); }();
        return secret;
    }
    std::optional<Keychain::Failure> save(SecretServiceKeychain& keychain, const QString& secret)
    {
        bool answered = false;
        std::optional<Keychain::Failure> failure;
        keychain.save(secret, QStringLiteral("default"), [&](const std::optional<Keychain::Failure>& f) {
            failure = f;
            answered = true;
        });
        [&] { QTRY_VERIFY_WITH_TIMEOUT(answered, patience); }();
        return failure;
    }

private Q_SLOTS:
    void initTestCase()
    {
        qDBusRegisterMetaType<QList<QDBusObjectPath>>();
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus");
        m_bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("secrets-stub"));
        QVERIFY(m_bus.registerVirtualObject(root, &m_stub, QDBusConnection::SubPath));
        QVERIFY(m_bus.registerService(QStringLiteral("org.freedesktop.secrets")));
    }

    void lockedItem_data()
    {
        QTest::addColumn<bool>("dismiss");
        QTest::addColumn<std::optional<QString>>("readBack");
        QTest::addColumn<bool>("saved");
        QTest::newRow("prompt completed") << false << std::optional<QString>("alt") << true;
        QTest::newRow("prompt dismissed") << true << std::optional<QString>() << false;
    }
    void lockedItem()
    {
        QFETCH(bool, dismiss);
        QFETCH(std::optional<QString>, readBack);
        QFETCH(bool, saved);
        SecretServiceKeychain keychain(QStringLiteral("ch.tarnwick.quellix.notion"));
        m_stub.stored = "alt";
        m_stub.dismiss = dismiss;

        m_stub.locked = true;
        m_stub.calls.clear();
        QCOMPARE(read(keychain), readBack);
        QVERIFY(m_stub.calls.contains("Unlock") && m_stub.calls.contains("Prompt"));

        m_stub.locked = true;
        QCOMPARE(save(keychain, QStringLiteral("neu")), saved ? std::nullopt : std::optional(Keychain::Failure::refused));
        QCOMPARE(m_stub.stored, saved ? QByteArray("neu") : QByteArray("alt"));
    }
};

QTEST_GUILESS_MAIN(TestSecretServicePrompts)
#include "tst_secret_service_prompts.moc"
