// The Today feature in the real program on its own X server, driven from
// outside as a user would: the island's context menu opens "Heute…", a task
// typed with the keyboard reaches today.json, a reminder preset and the
// focus button work, quitting right after typing keeps the note, and a
// reminder that passed while the program was off brings up the island.

#include "app/set_up_user.h"
#include "core/defaults.h"
#include "program_log.h"
#include "x11_tools.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPalette>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <QWidget>

namespace {

using X11Tools::clickAt;
using X11Tools::pointTo;
using X11Tools::run;
using X11Tools::xdotool;

/// The keys in one go, as a quick typist presses them.
void keys(const QStringList& names)
{
    xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40")} + names);
}

/// A light window under the island, so that the open island shows as dark.
class Backdrop final : public QWidget {
public:
    Backdrop() : QWidget(nullptr, Qt::FramelessWindowHint)
    {
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor(250, 250, 250));
        setPalette(p);
    }
};

} // namespace

class TstTodayX11 final : public QObject {
    Q_OBJECT

    QProcess m_app;
    QTemporaryDir m_data;
    QRect m_screen;
    ProgramLog m_log;

    QStringList logged(const QString& text, qsizetype mark) const { return m_log.lines(text, mark); }

    QString todayPath() const { return m_data.filePath(QStringLiteral("appdata/today.json")); }
    QJsonObject today() const
    {
        QFile f(todayPath());
        return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
    }
    QJsonArray tasks() const { return today().value(QStringLiteral("tasks")).toArray(); }

    bool start()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("APP_DATA"), m_data.filePath(QStringLiteral("appdata")));
        // The island tells what it does when the pointer leaves it.
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("ch.tarnwick.quellix.island.debug=true"));
        m_app.setProcessEnvironment(env);
        m_app.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        m_app.start(QStringLiteral(QUELLIX_BIN_DIR "/quellix"), QStringList());
        if (!m_app.waitForStarted())
            return false;
        return X11Tools::waitFor([] { return !window(QStringLiteral("^Quellix Insel$")).isEmpty(); });
    }
    void stop()
    {
        if (m_app.state() == QProcess::NotRunning)
            return;
        m_app.terminate();
        if (!m_app.waitForFinished(3000)) {
            m_app.kill();
            m_app.waitForFinished(3000);
        }
    }
    static QString window(const QString& name)
    {
        return run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), name})
            .trimmed()
            .section(QLatin1Char('\n'), 0, 0);
    }
    /// The upper-left corner of a window's content on the screen.
    static QPoint origin(const QString& id)
    {
        const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
        const auto field = [&info](const char* name) {
            return QRegularExpression(QLatin1String(name) + QStringLiteral(":\\s+(-?\\d+)")).match(info).captured(1).toInt();
        };
        return {field("Absolute upper-left X"), field("Absolute upper-left Y")};
    }
    /// Opens the island's context menu on the closed island and picks an
    /// item with the keyboard.
    void menu(const QStringList& path)
    {
        const QPoint at(m_screen.center().x(), m_screen.top() + 6);
        clickAt(at, 3);
        // The menu opens at the pointer: light where the island is black (its
        // left margin, where no text is).
        const QRect probe(at + QPoint(2, 20), QSize(8, 8));
        QTRY_VERIFY_WITH_TIMEOUT(QColor(grab(probe).pixel(4, 4)).lightness() > 200, patience);
        // It hears the keys once it holds the keyboard, a moment after it shows.
        QVERIFY(X11Tools::keyboardTaken());
        keys(path);
    }
    /// Waits until the window has the keyboard and its picture is at rest:
    /// clicks and keys then reach the controls where its layout puts them.
    static bool ready(const QString& id)
    {
        if (!X11Tools::waitFor([&id] { return X11Tools::activeWindow() == id; }) || !X11Tools::keyboardWith(id))
            return false;
        const QRect frame = X11Tools::screenRect(id);
        X11Tools::settled([&frame] { return X11Tools::grabScreen(frame); });
        return true;
    }
    QImage grab(const QRect& r) const
    {
        return X11Tools::grabScreen(r);
    }
    void keep(const QImage& image, const char* name) const
    {
        // Pictures for people, written only when asked for.
        const QString dir = qEnvironmentVariable("QUELLIX_ISLAND_SHOTS");
        if (!dir.isEmpty())
            image.save(QDir(dir).filePath(QLatin1String(name)));
    }

private Q_SLOTS:
    void initTestCase()
    {
        X11_TOOLS_REQUIRE("xdotool", "xwininfo");
        m_screen = QGuiApplication::primaryScreen()->geometry();
        m_log.follow(m_app);
        Defaults suite(programSuite());
        setUpUser(suite, QStringList{QStringLiteral("island"), QStringLiteral("today")});
        suite.sync();
        QVERIFY(start());
    }

    void cleanupTestCase() { stop(); }

    void dayFromTheWindow()
    {
        // "Heute…" is the second item of the menu ("Insel öffnen" is first).
        menu({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});
        QString id;
        QTRY_VERIFY_WITH_TIMEOUT(!(id = window(QStringLiteral("^Heute$"))).isEmpty(), patience);
        QVERIFY2(ready(id), "the Today window never took the keyboard");
        const QPoint o = origin(id);

        // The add field of the tasks card; the keys follow the click in the
        // program's queue.
        clickAt(o + QPoint(95, 143));
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("Zahnarzt   anrufen")});
        keys({QStringLiteral("Return")});
        QTRY_COMPARE_WITH_TIMEOUT(tasks().size(), 1, patience);
        const QJsonObject task = tasks().at(0).toObject();
        QCOMPARE(task.value(QStringLiteral("title")).toString(), QStringLiteral("Zahnarzt anrufen"));
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F-]{36}$")).match(task.value(QStringLiteral("id")).toString()).hasMatch());

        // The bell's first preset: the bell below the done button. Its menu
        // hears the keys once it has shown and come to rest.
        const QStringList before = X11Tools::programWindows();
        clickAt(o + QPoint(41, 75));
        const QString presets = X11Tools::newProgramWindow(before);
        QVERIFY2(!presets.isEmpty(), "the bell opened no menu");
        const QRect presetsArea = X11Tools::screenRect(presets);
        X11Tools::settled([&presetsArea] { return X11Tools::grabScreen(presetsArea); });
        keys({QStringLiteral("Down"), QStringLiteral("Return")});
        QTRY_VERIFY_WITH_TIMEOUT(tasks().at(0).toObject().contains(QStringLiteral("remindAt")), patience);
        const QDateTime remindAt = QDateTime::fromString(tasks().at(0).toObject().value(QStringLiteral("remindAt")).toString(), Qt::ISODate);
        const qint64 ahead = QDateTime::currentDateTimeUtc().secsTo(remindAt);
        QVERIFY2(ahead > 880 && ahead <= 900, qPrintable(QString::number(ahead)));

        // Play: the countdown moves.
        const QRect countdown(o + QPoint(192, 46), QSize(128, 26));
        const QImage idle = grab(countdown);
        clickAt(o + QPoint(234, 140));
        QTRY_VERIFY_WITH_TIMEOUT(grab(countdown) != idle, patience);
        keep(grab(QRect(o, QSize(672, 208))), "today_window.png");

        // A note typed and the program quit at once: the note is in the file.
        clickAt(o + QPoint(415, 101));
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"), QStringLiteral("Notiz bleibt")});
        menu({QStringLiteral("Up"), QStringLiteral("Return")});
        // It may have ended while the keys were being sent.
        QVERIFY(m_app.state() == QProcess::NotRunning || m_app.waitForFinished(patience));
        QCOMPARE(today().value(QStringLiteral("note")).toString(), QStringLiteral("Notiz bleibt"));
        QCOMPARE(tasks().size(), 1);
    }

    void passedReminderShowsTheCard()
    {
        QVERIFY(m_app.state() == QProcess::NotRunning);
        // The reminder passed while the program was not running.
        QJsonObject document = today();
        QJsonArray list = tasks();
        QJsonObject task = list.at(0).toObject();
        task.insert(QStringLiteral("remindAt"), QDateTime::currentDateTimeUtc().addSecs(-120).toString(Qt::ISODate));
        list[0] = task;
        document.insert(QStringLiteral("tasks"), list);
        QFile f(todayPath());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QJsonDocument(document).toJson());
        f.close();

        Backdrop backdrop;
        backdrop.setGeometry(m_screen.x(), m_screen.y(), m_screen.width(), 300);
        backdrop.show();
        QVERIFY(QTest::qWaitForWindowExposed(&backdrop, patience));
        pointTo(QPoint(m_screen.center().x(), 800));
        QVERIFY(start());
        // Nobody points at it: the island opens by itself, dark over the backdrop.
        const QRect middle(m_screen.center().x() - 372, 0, 744, 260);
        QTRY_VERIFY_WITH_TIMEOUT(X11Tools::panelCovers(grab(middle), QPoint(372, 80)), patience);
        keep(X11Tools::settled([&] { return grab(middle); }), "island_reminder.png");
        // It stays: sticky while the reminder is due. The pointer passes over
        // it and leaves, which starts the close grace of an island that is
        // not sticky; the island tells what it made of the pointer's move
        // outside it.
        const qsizetype mark = m_log.mark();
        pointTo(QPoint(m_screen.center().x(), 80));
        pointTo(QPoint(m_screen.center().x(), 800));
        const auto outside = [&] { return logged(QStringLiteral("pointer outside; "), mark); };
        QVERIFY2(X11Tools::waitFor([&] { return !outside().isEmpty(); }, patience),
                 "the island did not tell what it made of the pointer leaving it");
        QVERIFY2(outside().filter(QStringLiteral("close grace started")).isEmpty(),
                 qPrintable(QStringLiteral("the island would close although a reminder was due: ") + outside().join(QLatin1String(" | "))));
        QVERIFY2(X11Tools::panelCovers(grab(middle), QPoint(372, 80)), "the island closed although a reminder was due");
    }

    void endingRightAfterTypingKeepsTheNote()
    {
        // Ended well inside the 0.4 s the store waits before it writes.
        QVERIFY(m_app.state() == QProcess::Running);
        menu({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});
        QString id;
        QTRY_VERIFY_WITH_TIMEOUT(!(id = window(QStringLiteral("^Heute$"))).isEmpty(), patience);
        QVERIFY2(ready(id), "the Today window never took the keyboard");
        clickAt(origin(id) + QPoint(415, 101));
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+End")});
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("10"), QStringLiteral(" und mehr")});
        m_app.terminate();
        QVERIFY(m_app.waitForFinished(patience));
        QCOMPARE(today().value(QStringLiteral("note")).toString(), QStringLiteral("Notiz bleibt und mehr"));
    }
};

QTEST_MAIN(TstTodayX11)
#include "tst_today_x11.moc"
