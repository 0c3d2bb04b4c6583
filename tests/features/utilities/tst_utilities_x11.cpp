// The real program on its own X server with a window manager and a tray
// host, driven from outside: a TCP server the test starts shows in the
// process pane and "Beenden…" with "Server beenden" ends it, while one
// restarted under a new pid in the meantime is spared; a link with tracking
// parameters copied by xclip comes back clean, a password manager's copy
// stays as it is.

#include "utilities_fixture.h"

#include "app/set_up_user.h"
#include "core/defaults.h"
#include "features/utilities/process_settings.h"
#include "features/utilities/process_tools.h"
#include "support/off_screen.h"
#include "tray_session.h"
#include "x11_tools.h"

#include <QGroupBox>
#include <QLabel>
#include <QGuiApplication>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

using X11Tools::clickAt;
using X11Tools::run;
using X11Tools::pixelAt;
using X11Tools::screenRect;
using X11Tools::waitFor;
using X11Tools::windowsNamed;
using X11Tools::xdotool;

void xclipCopy(const QByteArray& text)
{
    run(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard")}, text);
}

QString xclipRead()
{
    return run(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
}

/// A server on a low unprivileged port: the list is sorted by port, so it
/// comes before the servers other tests on this machine open on ephemeral
/// ports.
bool startLow(ListenerProcess& listener, qint64 port = 0)
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        const qint64 wanted = port > 0 ? port : 1100 + QRandomGenerator::global()->bounded(800);
        if (listener.start(wanted))
            return true;
        listener.process.kill();
        listener.process.waitForFinished(3000);
        if (port > 0)
            QTest::qWait(100);
    }
    return false;
}

} // namespace

class TstUtilitiesX11 final : public QObject {
    Q_OBJECT
    QTemporaryDir m_data;
    TraySession m_session;

    struct Spots {
        QPoint stop;
        QPoint refresh;
        /// The same button once a message shows above the lists.
        QPoint stopBelowMessage;
    };

    /// Where the "Beenden…" button of the server's row and "Aktualisieren"
    /// lie inside the settings window, from the window's own layout at its
    /// first size over the same listing.
    static Spots paneSpots(qint64 port)
    {
        const OffScreen::SettingsWindow layout(SettingsPage::processes, {Module::processes});
        auto* pane = layout.pane<ProcessSettings>();
        if (!pane)
            return {};
        const QString name = QStringLiteral("Beenden… ") + QString::number(port);
        QPushButton* stop = nullptr;
        waitFor([&] {
            QCoreApplication::processEvents();
            for (auto* b : pane->portsBox()->findChildren<QPushButton*>()) {
                if (b->accessibleName() == name)
                    stop = b;
            }
            return stop != nullptr;
        });
        if (!stop)
            return {};
        layout.settle();
        Spots spots{layout.centreOf(stop), layout.centreOf(pane->refreshButton()), {}};
        pane->messageLabel()->setText(QStringLiteral("Dieser Server läuft nicht mehr unverändert. Bitte aktualisieren."));
        pane->messageLabel()->show();
        layout.settle(3);
        spots.stopBelowMessage = layout.centreOf(stop);
        return spots;
    }

    /// Clicks a button of the settings window once it is drawn there.
    void clickWhenDrawn(const QString& window, const QPoint& inside, const QColor& background)
    {
        const QPoint at = screenRect(window).topLeft() + inside;
        QVERIFY(waitFor([&] { return pixelAt(at) != background; }, patience));
        const QString folder = qEnvironmentVariable("QUELLIX_SCREENSHOTS");
        if (!folder.isEmpty())
            QGuiApplication::primaryScreen()->grabWindow(0).save(
                QDir(folder).filePath(QStringLiteral("click_%1_%2.png").arg(at.x()).arg(at.y())));
        clickAt(at);
    }

    /// Clicks "Beenden…" and confirms the alert it opens with its acting
    /// button, "Server beenden" (the default one).
    void stopAndConfirm(const QString& window, const QPoint& inside, const QColor& background)
    {
        const QStringList before = windowsNamed(QStringLiteral("Quellix"));
        clickWhenDrawn(window, inside, background);
        QTRY_COMPARE_WITH_TIMEOUT(windowsNamed(QStringLiteral("Quellix")).size(), before.size() + 1, patience);
        QString alert;
        for (const QString& id : windowsNamed(QStringLiteral("Quellix")))
            if (!before.contains(id))
                alert = id;
        QVERIFY(X11Tools::keyboardWith(alert));
        // «Server beenden» by its key: Return would be «Abbrechen».
        xdotool({QStringLiteral("key"), QStringLiteral("alt+s")});
        QTRY_COMPARE_WITH_TIMEOUT(windowsNamed(QStringLiteral("Quellix")).size(), before.size(), patience);
    }

private Q_SLOTS:
    void initTestCase()
    {
        X11_TOOLS_REQUIRE("xdotool", "xwininfo", "trayer", "xclip", "python3");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("APP_DATA"), m_data.filePath(QStringLiteral("appdata")));
        env.insert(QStringLiteral("APP_SETTINGS_PAGE"), QStringLiteral("processes"));
        {
            Defaults suite(programSuite());
            setUpUser(suite, QStringList{QStringLiteral("processes"), QStringLiteral("links")});
            suite.set(QStringLiteral("links.auto"), true);
            suite.sync();
        }
        QVERIFY(m_session.start(env));
    }

    void cleanupTestCase() { m_session.end(); }

    void copiedTrackingLinkComesBackClean()
    {
        xclipCopy("https://example.com/artikel?utm_source=newsletter&id=42&fbclid=abc#teil");
        QTRY_COMPARE_WITH_TIMEOUT(xclipRead(), QStringLiteral("https://example.com/artikel?id=42#teil"), patience);

        // A password manager's copy is never read, let alone rewritten.
        QProcess owner;
        const QString link = QStringLiteral("https://example.com/?utm_source=tresor");
        owner.start(QStringLiteral(QUELLIX_BIN_DIR "/clip_owner"), {QStringLiteral("keepassxc"), link});
        QVERIFY(owner.waitForReadyRead(patience));
        QCOMPARE(owner.readLine().trimmed(), QByteArray("ready"));
        // The owner reports each request it receives. The program looks at
        // the offer's formats and its concealing hint; it reads the text
        // only after those. The offer claimed anew is looked at again: its
        // second look follows all of the first, on the one watch.
        QByteArray asked;
        const auto askedFor = [&owner, &asked](const QByteArray& line, int times) {
            return X11Tools::waitFor([&] {
                asked += owner.readAll();
                return asked.count(line) >= times;
            }, patience);
        };
        QVERIFY2(askedFor("asked x-kde-passwordManagerHint\n", 1), asked.constData());
        owner.write("again\n");
        QVERIFY2(askedFor("asked x-kde-passwordManagerHint\n", 2), asked.constData());
        const bool onlyLooked =
            asked.count("asked ") == asked.count("asked TARGETS\n") + asked.count("asked x-kde-passwordManagerHint\n");
        QVERIFY2(onlyLooked, qPrintable(QStringLiteral("the program read the password manager's copy:\n") + QString::fromUtf8(asked)));
        QVERIFY2(owner.state() == QProcess::Running, "the password manager lost the clipboard");
        QCOMPARE(xclipRead(), link);
        X11Tools::endAll({&owner});
    }

    void serverInThePaneEndsAfterConfirmUnlessItChanged()
    {
        ListenerProcess first;
        QVERIFY(startLow(first));
        const Spots spots = paneSpots(first.port);
        QVERIFY(!spots.stop.isNull());

        QVERIFY(m_session.pick(2));
        QString settings;
        QTRY_VERIFY_WITH_TIMEOUT(!(settings = windowsNamed(X11Tools::settingsTitle(QStringLiteral("Prozesse und Ports"))).value(0)).isEmpty(),
                                 patience);
        const QColor background = pixelAt(screenRect(settings).topLeft() + QPoint(spots.stop.x(), 4));

        // Between listing and confirming, the server is replaced by another
        // process on the same port: that one is spared.
        const qint64 port = first.port;
        QVERIFY(waitFor([&] { return pixelAt(screenRect(settings).topLeft() + spots.stop) != background; }, patience));
        first.process.kill();
        QTRY_COMPARE_WITH_TIMEOUT(first.process.state(), QProcess::NotRunning, patience);
        ListenerProcess second;
        QVERIFY(startLow(second, port));
        stopAndConfirm(settings, spots.stop, background);
        const QString folder = qEnvironmentVariable("QUELLIX_SCREENSHOTS");
        if (!folder.isEmpty())
            QGuiApplication::primaryScreen()->grabWindow(0).save(QDir(folder).filePath(QStringLiteral("ports_spared.png")));

        // After "Aktualisieren" the row is the new server's (its pid differs
        // in the row's text); it ends.
        const QRect row(screenRect(settings).topLeft() + QPoint(0, spots.stopBelowMessage.y() - 8),
                        QSize(spots.stopBelowMessage.x() - 60, 16));
        const auto rowPixels = [&] {
            return QGuiApplication::primaryScreen()->grabWindow(0, row.x(), row.y(), row.width(), row.height()).toImage();
        };
        const QImage before = rowPixels();
        clickWhenDrawn(settings, spots.refresh, background);
        // The pane has handled the click after the confirmation: the
        // confirmed stop has been dealt with, and the new server was spared.
        QVERIFY2(waitFor([&] { return rowPixels() != before; }, patience),
                 second.process.state() == QProcess::Running ? "the row did not change after «Aktualisieren»"
                                                             : "the confirmed stop ended the new server");
        QCOMPARE(second.process.state(), QProcess::Running);
        stopAndConfirm(settings, spots.stopBelowMessage, background);
        QTRY_COMPARE_WITH_TIMEOUT(second.process.state(), QProcess::NotRunning, patience);
        QCOMPARE(second.process.exitStatus(), QProcess::CrashExit);
    }
};

QTEST_MAIN(TstUtilitiesX11)
#include "tst_utilities_x11.moc"
