// The real program started on a damaged file of saved layouts: the notice of
// it shows on the island once the island's window is there, whole, for the
// screen reader too, and the damaged file lies beside.

#include "app/set_up_user.h"
#include "support/accessibility_bus.h"
#include "support/atspi_tree.h"
#include "support/patience.h"
#include "x11_tools.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TstStartNoticeX11 final : public QObject {
    Q_OBJECT
    QTemporaryDir m_data;
    QProcess m_app;

private Q_SLOTS:
    void initTestCase()
    {
        X11_TOOLS_REQUIRE("xdotool");
        if (!QFile::exists(QStringLiteral("/usr/libexec/at-spi-bus-launcher")) || !AccessibilityBus::switchOn())
            QSKIP("needs at-spi2-core (scripts/install-deps.sh)");
    }

    void cleanupTestCase() { X11Tools::endAll({&m_app}); }

    void damagedLayoutsAreToldOnTheIsland()
    {
        const QString folder = m_data.filePath(QStringLiteral("appdata"));
        QVERIFY(QDir().mkpath(folder));
        QFile file(QDir(folder).filePath(QStringLiteral("layouts.json")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[{\"name\": ");
        file.close();
        {
            Defaults suite(programSuite());
            setUpUser(suite, {QStringLiteral("island"), QStringLiteral("linara")});
            suite.sync();
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("APP_DATA"), folder);
        env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        QVERIFY(X11Tools::startQuellix(m_app, env));
        // The damaged file was set aside while the program started.
        QStringList aside;
        QVERIFY(X11Tools::waitFor(
            [&] { return !(aside = QDir(folder).entryList({QStringLiteral("layouts.json.unreadable-*")})).isEmpty(); }, patience));
        const QString text = QStringLiteral("Gesicherte Anordnungen waren unlesbar. Die Datei liegt jetzt als «%1» daneben.")
                                 .arg(aside.constFirst());
        // Read in the island's window alone: the notice stays 8 s from the
        // moment the window is there.
        AtSpi::Node notice;
        QVERIFY2(X11Tools::waitFor(
                     [&] { return !(notice = AtSpi::findIn(QStringLiteral("Quellix"), QStringLiteral("Quellix Insel"), text)).extents.isEmpty(); },
                     patience),
                 qPrintable(AtSpi::names(QStringLiteral("Quellix")).join(QStringLiteral(" | "))));
        X11Tools::keepShot(notice.extents.adjusted(-40, 0, 40, 40), "layouts-notice-at-start.png");
        // At the top of the screen, beside the notch.
        QVERIFY2(notice.extents.top() < 10, qPrintable(QStringLiteral("at %1").arg(notice.extents.top())));
    }
};

QTEST_MAIN(TstStartNoticeX11)
#include "tst_start_notice_x11.moc"
