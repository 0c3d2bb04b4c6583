// The keyring through the Secret Service: a real gnome-keyring on the test's
// own session bus (round trip, replacing in place, accounts apart), and,
// built a second time without any session bus, connecting that must fail in
// German and leave the secret nowhere.

#include "core/defaults.h"
#include "features/notion/service/fake_notion.h"
#include "features/notion/service/notion_service.h"
#include "keyring_daemon.h"
#include "platform/freedesktop/secret_service_keychain.h"
#include "support/patience.h"

#include <QDBusArgument>
#include <QDBusInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDirIterator>

namespace {

const QString service = QStringLiteral("ch.tarnwick.quellix.notion");

/// All items the keyring holds (unlocked and locked).
int itemCount()
{
    QDBusInterface secrets(QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
                           QStringLiteral("org.freedesktop.Secret.Service"));
    const QDBusMessage reply =
        secrets.call(QStringLiteral("SearchItems"), QVariant::fromValue(QMap<QString, QString>()));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2)
        return -1;
    int n = 0;
    for (const QVariant& arg : reply.arguments()) {
        QList<QDBusObjectPath> paths;
        qvariant_cast<QDBusArgument>(arg) >> paths;
        n += int(paths.size());
    }
    return n;
}

} // namespace

class TestNotionKeychain final : public QObject {
    Q_OBJECT

    bool m_bus = false;

    std::optional<QString> read(SecretServiceKeychain& keychain, const QString& account)
    {
        bool answered = false;
        std::optional<QString> secret;
        keychain.read(account, [&](const std::optional<QString>& s) {
            secret = s;
            answered = true;
        });
        [&] { QTRY_VERIFY_WITH_TIMEOUT(answered, patience); }();
        return secret;
    }
    std::optional<Keychain::Failure> save(SecretServiceKeychain& keychain, const QString& secret, const QString& account)
    {
        bool answered = false;
        std::optional<Keychain::Failure> failure;
        keychain.save(secret, account, [&](const std::optional<Keychain::Failure>& f) {
            failure = f;
            answered = true;
        });
        [&] { QTRY_VERIFY_WITH_TIMEOUT(answered, patience); }();
        return failure;
    }
    std::optional<Keychain::Failure> remove(SecretServiceKeychain& keychain, const QString& account)
    {
        bool answered = false;
        std::optional<Keychain::Failure> failure;
        keychain.remove(account, [&](const std::optional<Keychain::Failure>& f) {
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
        qDBusRegisterMetaType<QMap<QString, QString>>();
        m_bus = QDBusConnection::sessionBus().isConnected();
    }

    void realKeyring()
    {
        if (!m_bus)
            QSKIP("this build runs without a session bus");
        const QString why = KeyringDaemon::start();
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        SecretServiceKeychain keychain(service);
        QVERIFY(!read(keychain, "default"));
        const QString umlauts = QStringLiteral("ntn_Grüezi-ÄÖÜ-€-🔑");
        QCOMPARE(save(keychain, umlauts, "default"), std::nullopt);
        QCOMPARE(read(keychain, "default"), std::optional(umlauts));
        const int items = itemCount();
        QVERIFY(items >= 1);
        QCOMPARE(save(keychain, "ntn_zweiter", "default"), std::nullopt);
        QCOMPARE(itemCount(), items);
        QCOMPARE(read(keychain, "default"), std::optional<QString>("ntn_zweiter"));

        QCOMPARE(save(keychain, "ntn_test", "selftest"), std::nullopt);
        QCOMPARE(remove(keychain, "selftest"), std::nullopt);
        QVERIFY(!read(keychain, "selftest"));
        QCOMPARE(read(keychain, "default"), std::optional<QString>("ntn_zweiter"));
        QCOMPARE(remove(keychain, "selftest"), std::nullopt); // already gone: silent
        QCOMPARE(remove(keychain, "default"), std::nullopt);
        QCOMPARE(itemCount(), items - 1);
    }

    void withoutKeyring()
    {
        if (m_bus)
            QSKIP("this build has a session bus");
        FakeNotion fake;
        QVERIFY(fake.listen());
        SecretServiceKeychain keychain(service);
        Defaults store(QStringLiteral("notion-no-keyring"));
        NotionService notion(QStringLiteral("default"), keychain, store);
        notion.setOrigin(fake.origin());
        QTRY_VERIFY_WITH_TIMEOUT(notion.ready(), patience);
        bool finished = false;
        notion.connect(QStringLiteral("ntn_nirgends_gespeichert"), [&] { finished = true; });
        QTRY_VERIFY_WITH_TIMEOUT(finished, patience);
        QVERIFY(!notion.connected());
        QCOMPARE(notion.message(),
                 std::optional<QString>("Kein Schlüsselbund gefunden: Quellix speichert den Notion-Schlüssel nur dort."));
        store.sync();
        // No file of this test's home, settings or data holds the secret.
        for (const char* var : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "APP_DATA", "XDG_CACHE_HOME"}) {
            QDirIterator it(qEnvironmentVariable(var), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                QFile f(it.next());
                QVERIFY(f.open(QIODevice::ReadOnly));
                QVERIFY2(!f.readAll().contains("ntn_nirgends_gespeichert"), qPrintable(f.fileName()));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestNotionKeychain)
#include "tst_notion_keychain.moc"
