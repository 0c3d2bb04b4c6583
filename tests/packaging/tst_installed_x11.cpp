// The program as "cmake --install" lays it out for the main package alone,
// without the Instagram sign-in module (a package of its own): it starts, its
// download settings say that the sign-in is not available (read as a screen
// reader reads them), its menu entry names it by its path, and a second
// start hands over with one German line.

#include "app/set_up_user.h"
#include "support/accessibility_bus.h"
#include "support/atspi_tree.h"
#include "tray_session.h"
#include "x11_tools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString program = QStringLiteral("Quellix");

} // namespace

class TestInstalledX11 final : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    TraySession m_session;
    QProcessEnvironment m_env = QProcessEnvironment::systemEnvironment();

    QString installed() const { return m_dir.filePath(QStringLiteral("usr/bin/quellix")); }

private Q_SLOTS:
    void initTestCase()
    {
        X11_TOOLS_REQUIRE("xdotool", "xwininfo", "trayer");
        if (!QFile::exists(QStringLiteral("/usr/libexec/at-spi-bus-launcher")) || !AccessibilityBus::switchOn())
            QSKIP("needs at-spi2-core (scripts/install-deps.sh)");
        QProcess install;
        install.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        install.start(QStringLiteral("cmake"), {QStringLiteral("--install"), QStringLiteral(QUELLIX_BUILD_DIR),
                                                 QStringLiteral("--component"), QStringLiteral("quellix"),
                                                 QStringLiteral("--prefix"), m_dir.filePath(QStringLiteral("usr"))});
        QVERIFY(install.waitForFinished(240'000));
        QCOMPARE(install.exitCode(), 0);
        QVERIFY(QFileInfo(installed()).isExecutable());
        QVERIFY(QFileInfo::exists(m_dir.filePath(QStringLiteral("usr/lib/quellix/libquellix_gui.so"))));
        QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("usr/lib/quellix/libquellix_signin.so"))));
        // The menu entry starts this copy by its path (an install into
        // ~/.local works before ~/.local/bin is on the PATH).
        QFile entry(m_dir.filePath(QStringLiteral("usr/share/applications/quellix.desktop")));
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QByteArray text = entry.readAll();
        QVERIFY2(text.contains(QByteArray("\nExec=" + installed().toUtf8() + '\n'))
                     && text.contains(QByteArray("\nTryExec=" + installed().toUtf8() + '\n')),
                 text.constData());

        m_env.insert(QStringLiteral("APP_DATA"), m_dir.filePath(QStringLiteral("appdata")));
        m_env.insert(QStringLiteral("APP_SETTINGS_PAGE"), QStringLiteral("downloads"));
        m_env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        {
            Defaults suite(programSuite());
            setUpUser(suite, {QStringLiteral("downloads")});
            suite.sync();
        }
        m_session.program = installed();
        QVERIFY(m_session.start(m_env));
    }

    void cleanupTestCase() { m_session.end(); }

    void downloadSettingsSaySignInIsNotAvailable()
    {
        // "Einstellungen…" opens at the page APP_SETTINGS_PAGE names.
        QVERIFY(m_session.pick(2));
        QString window;
        QTRY_VERIFY_WITH_TIMEOUT(!(window = X11Tools::settingsWindow(QStringLiteral("Herunterladen"))).isEmpty(), patience);
        QString said;
        QStringList shown;
        const bool found = X11Tools::waitFor([&] {
            shown.clear();
            for (const AtSpi::Node& n : AtSpi::showingIn(program, X11Tools::settingsTitle(QStringLiteral("Herunterladen")))) {
                shown << n.name;
                if (n.name.startsWith(QStringLiteral("Die Anmeldung bei Instagram ist nicht verfügbar")))
                    said = n.name;
            }
            return !said.isEmpty();
        });
        QVERIFY2(found, qPrintable(shown.join(QStringLiteral(" | "))));
        QVERIFY2(said.contains(QStringLiteral("quellix-signin")), qPrintable(said));
        // No button that would open a window it cannot show.
        QVERIFY(!shown.contains(QStringLiteral("Bei Instagram anmelden…")));
    }

    void secondStartHandsOverInGerman()
    {
        QProcess second;
        second.setProcessEnvironment(m_env);
        second.start(installed(), QStringList());
        QVERIFY(second.waitForFinished(30'000));
        QCOMPARE(second.exitCode(), 0);
        const QString err = QString::fromUtf8(second.readAllStandardError()).trimmed();
        QVERIFY2(err.contains(QStringLiteral("Quellix läuft schon; die laufende Kopie übernimmt.")), qPrintable(err));
        QVERIFY2(!err.contains(QStringLiteral("another copy")), qPrintable(err));
        QCOMPARE(m_session.app.state(), QProcess::Running);
    }
};

QTEST_MAIN(TestInstalledX11)
#include "tst_installed_x11.moc"
