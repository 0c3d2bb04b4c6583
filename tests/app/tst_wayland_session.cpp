// The real program in a Wayland login: a headless weston with XWayland, the
// session variables a Wayland desktop sets, and the island checked from the
// X side, where it must run (placed at the top centre, opened by a click).

#include "core/defaults.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int screenWidth = 1280;
constexpr int screenHeight = 800;

QString tool(const QString& name) { return QStandardPaths::findExecutable(name); }

} // namespace

class TstWaylandSession final : public QObject {
    Q_OBJECT

    QTemporaryDir m_runtime;
    QTemporaryDir m_data;
    QProcess m_weston;
    QProcess m_app;
    QByteArray m_westonLog;
    QString m_display;
    QString m_window;

    /// A tool against the compositor's X server; its output, empty when it fails.
    QString onX(const QString& program, const QStringList& args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        p.setProcessEnvironment(env);
        p.start(program, args);
        if (!p.waitForFinished(10000)) {
            p.kill();
            p.waitForFinished();
            return {};
        }
        return p.exitCode() == 0 ? QString::fromUtf8(p.readAllStandardOutput()) : QString();
    }

    QString info() { return onX(QStringLiteral("xwininfo"), {QStringLiteral("-id"), m_window}); }

    static int field(const QString& text, const char* name)
    {
        const QRegularExpression re(QLatin1String(name) + QStringLiteral(":\\s+(-?\\d+)"));
        return re.match(text).captured(1).toInt();
    }

    /// The island's input shape, which grows when it opens.
    QString shape()
    {
        const QString out = onX(QStringLiteral("xwininfo"), {QStringLiteral("-shape"), QStringLiteral("-id"), m_window});
        return QRegularExpression(QStringLiteral("Window shape extents:\\s+(\\d+x\\d+)")).match(out).captured(1);
    }

private Q_SLOTS:
    void initTestCase()
    {
        for (const char* name : {"weston", "Xwayland", "xwininfo", "xdotool"}) {
            if (tool(QLatin1String(name)).isEmpty())
                QSKIP(qPrintable(QStringLiteral("needs %1 (scripts/install-deps.sh)").arg(QLatin1String(name))));
        }
        QVERIFY(m_runtime.isValid() && m_data.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        m_weston.setProcessEnvironment(env);
        m_weston.setProcessChannelMode(QProcess::MergedChannels);
        connect(&m_weston, &QProcess::readyRead, this, [this] { m_westonLog += m_weston.readAll(); });
        m_weston.start(tool(QStringLiteral("weston")),
                       {QStringLiteral("--backend=headless-backend.so"), QStringLiteral("--xwayland"),
                        QStringLiteral("--socket=quellix-test"), QStringLiteral("--width=%1").arg(screenWidth),
                        QStringLiteral("--height=%1").arg(screenHeight), QStringLiteral("--idle-time=0")});
        QVERIFY(m_weston.waitForStarted());
        const QRegularExpression listening(QStringLiteral("xserver listening on display (:\\d+)"));
        QTRY_VERIFY2_WITH_TIMEOUT(listening.match(QString::fromUtf8(m_westonLog)).hasMatch(), m_westonLog.constData(), 20000);
        m_display = listening.match(QString::fromUtf8(m_westonLog)).captured(1);

        {
            Defaults suite(QStringLiteral("ch.tarnwick.quellix.test.appdata"));
            suite.set(QStringLiteral("onboarded"), true);
            suite.set(QStringLiteral("modules"), QStringList{QStringLiteral("island")});
            suite.sync();
        }
        // What a Wayland login hands every program; no platform of our choosing.
        QProcessEnvironment session = env;
        session.remove(QStringLiteral("QT_QPA_PLATFORM"));
        session.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
        session.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("quellix-test"));
        session.insert(QStringLiteral("DISPLAY"), m_display);
        session.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
        session.insert(QStringLiteral("APP_DATA"), m_data.filePath(QStringLiteral("appdata")));
        m_app.setProcessEnvironment(session);
        m_app.setProcessChannelMode(QProcess::ForwardedChannels);
        m_app.start(QStringLiteral(QUELLIX_BIN_DIR "/quellix"), QStringList());
        QVERIFY(m_app.waitForStarted());
        // The island is an X window, so XWayland's server lists it.
        QTRY_VERIFY_WITH_TIMEOUT(!(m_window = onX(QStringLiteral("xdotool"),
                                                  {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                   QStringLiteral("--name"), QStringLiteral("^Quellix Insel$")})
                                             .section(QLatin1Char('\n'), 0, 0)
                                             .trimmed())
                                      .isEmpty(),
                                 20000);
    }

    void cleanupTestCase()
    {
        for (QProcess* p : {&m_app, &m_weston}) {
            if (p->state() == QProcess::NotRunning)
                continue;
            p->terminate();
            if (!p->waitForFinished(3000)) {
                p->kill();
                p->waitForFinished(3000);
            }
        }
    }

    void islandHangsAtTheTopCentre()
    {
        QTRY_VERIFY_WITH_TIMEOUT(field(info(), "Absolute upper-left Y") == 0, 5000);
        const QString text = info();
        QVERIFY2(text.contains(QStringLiteral("IsViewable")), qPrintable(text));
        QCOMPARE(field(text, "Width"), 744);
        QCOMPARE(field(text, "Absolute upper-left X"), screenWidth / 2 - 372);
    }

    void clickOnThePillOpensIt()
    {
        const QString closed = shape();
        QVERIFY(!closed.isEmpty());
        onX(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(screenWidth / 2), QStringLiteral("8"),
                                        QStringLiteral("click"), QStringLiteral("1")});
        QTRY_VERIFY_WITH_TIMEOUT(shape() != closed, 5000);
    }
};

QTEST_GUILESS_MAIN(TstWaylandSession)
#include "tst_wayland_session.moc"
