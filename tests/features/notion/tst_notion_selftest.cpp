// The self test's Notion group against a real gnome-keyring on the test's
// own session bus: with the keyring unlocked every check passes; with the
// keyring there but locked the group skips with its reason and counts
// nothing, as where there is no keyring at all, and the whole
// "quellix --selftest" on that desktop ends with 0.

#include "core/self_test.h"
#include "keyring_daemon.h"
#include "platform/freedesktop/secret_service_keychain.h"

#include <QDBusInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QProcess>
#include <QTemporaryDir>

namespace {

/// Locks the login collection, as a desktop does when it locks the screen or
/// logs in without the keyring's password.
bool lockLogin()
{
    QDBusInterface secrets(QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
                           QStringLiteral("org.freedesktop.Secret.Service"));
    const QList<QDBusObjectPath> login{QDBusObjectPath(QStringLiteral("/org/freedesktop/secrets/collection/login"))};
    const QDBusMessage reply = secrets.call(QStringLiteral("Lock"), QVariant::fromValue(login));
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace

class TestNotionSelfTest final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        qDBusRegisterMetaType<QList<QDBusObjectPath>>();
        const QString why = KeyringDaemon::start();
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
    }

    void unlockedKeyringPassesEveryCheck()
    {
        QCOMPARE(SecretServiceKeychain::unusableReason(), QString());
        SelfTest::resetForTesting();
        SelfTest::notion();
        QCOMPARE(SelfTest::count(), 9);
        QCOMPARE(SelfTest::failures(), 0);
    }

    void lockedKeyringIsASkip()
    {
        QVERIFY(lockLogin());
        QCOMPARE(SecretServiceKeychain::unusableReason(), QStringLiteral("der Schlüsselbund ist gesperrt"));
        SelfTest::resetForTesting();
        SelfTest::notion();
        QCOMPARE(SelfTest::count(), 0);
        QCOMPARE(SelfTest::failures(), 0);
    }

    void wholeSelfTestPassesWithTheKeyringLocked()
    {
        QTemporaryDir data(QStringLiteral("/tmp/quellix-locked-XXXXXX"));
        QVERIFY(data.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("APP_DATA"), data.filePath(QStringLiteral("appdata")));
        env.insert(QStringLiteral("APP_CLAUDE_SETTINGS"), data.filePath(QStringLiteral("agent/settings.json")));
        QProcess selftest;
        selftest.setProcessEnvironment(env);
        // The program's own complaints (a sanitizer's report) belong in the test's output.
        selftest.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        selftest.start(QStringLiteral(QUELLIX_BIN_DIR "/quellix"), {QStringLiteral("--selftest")});
        QVERIFY(selftest.waitForFinished(240'000));
        const QString out = QString::fromUtf8(selftest.readAllStandardOutput());
        QVERIFY2(out.contains(QStringLiteral("\nSKIP Notion: der Schlüsselbund ist gesperrt\n")), qPrintable(out));
        QVERIFY2(!out.contains(QStringLiteral("\nFAIL ")), qPrintable(out));
        QVERIFY2(out.trimmed().section(u'\n', -1).startsWith(QStringLiteral("SELFTEST PASS ")), qPrintable(out));
        QCOMPARE(selftest.exitCode(), 0);
    }
};

QTEST_MAIN(TestNotionSelfTest)
#include "tst_notion_selftest.moc"
