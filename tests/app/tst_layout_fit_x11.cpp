// The real program on its own X server, its views read as a user reads them:
// the agent window made wide shows every value beside its label and the
// terminal's lines inside its list, the Today window and the island's Today
// page show the task field's hint and the tasks' titles whole, and the
// download page shows every chip whole with each format chosen. Places and
// names come from the accessibility bus, as a screen reader has them; what
// is drawn there is read off the screen (OCR). A picture of each view is kept.

#include "features/island/island_on_screen.h"
#include "support/accessibility_bus.h"
#include "support/atspi_tree.h"
#include "support/eds_session.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>

using namespace IslandOnScreen;
using X11Tools::keepShot;
using X11Tools::readScreen;
using X11Tools::screenRect;
using X11Tools::windowNamed;

namespace {

const QString program = QStringLiteral("Quellix");
const QString longTitle = QStringLiteral("Quartalsplanung mit dem Team Nord und Gästen aus Bern");

/// Letters and digits alone, lower case: what OCR reads the same of a text
/// however it spaces and breaks it.
QString bare(const QString& text)
{
    QString out;
    for (const QChar c : text)
        if (c.isLetterOrNumber())
            out += c.toLower();
    return out;
}

QString describe(const AtSpi::Node& n)
{
    return QStringLiteral("«%1» (%2) at %3,%4 %5×%6")
        .arg(n.name, n.role)
        .arg(n.extents.x())
        .arg(n.extents.y())
        .arg(n.extents.width())
        .arg(n.extents.height());
}

/// The showing objects of a window, written to the pictures' folder too.
QList<AtSpi::Node> objectsOf(const QString& window, const char* name)
{
    const QList<AtSpi::Node> all = AtSpi::showingIn(program, window);
    const QString folder = qEnvironmentVariable("QUELLIX_SCREENSHOTS");
    if (!folder.isEmpty()) {
        QFile f(QDir(folder).filePath(QLatin1String(name) + QStringLiteral(".txt")));
        if (f.open(QIODevice::WriteOnly)) {
            for (const AtSpi::Node& n : all)
                f.write(describe(n).toUtf8() + '\n');
        }
    }
    return all;
}

const AtSpi::Node* named(const QList<AtSpi::Node>& all, const QString& name)
{
    for (const AtSpi::Node& n : all)
        if (n.name == name)
            return &n;
    return nullptr;
}

} // namespace

class TstLayoutFitX11 final : public QObject {
    Q_OBJECT

    Program m_program;
    QRect m_screen;
    /// Why the day's calendar is missing, or empty.
    QString m_noCalendar;

    bool quellix(const QStringList& args, const QByteArray& input = {})
    {
        QProcess p;
        p.setProcessEnvironment(m_program.env);
        p.start(QStringLiteral(QUELLIX_BIN_DIR "/quellix"), args);
        if (!p.waitForStarted())
            return false;
        p.write(input);
        p.closeWriteChannel();
        return p.waitForFinished(10'000) && p.exitCode() == 0;
    }

    /// Opens the island (its shortcut's command) and its page of the tab
    /// named `tab` with a click on the tab.
    bool islandPage(const QString& tab)
    {
        const QString island = QStringLiteral("Quellix Insel");
        AtSpi::Node found;
        if (AtSpi::findIn(program, island, tab).extents.isEmpty() && !quellix({QStringLiteral("--action"), QStringLiteral("island")}))
            return false;
        if (!waitFor([&] { return !(found = AtSpi::findIn(program, island, tab)).extents.isEmpty(); }))
            return false;
        clickAt(found.extents.center());
        QTest::qWait(600);
        return true;
    }

    /// The text OCR reads where the object is, letters and digits alone.
    static QString drawn(const AtSpi::Node& n, bool oneLine)
    {
        return bare(readScreen(n.extents.adjusted(-2, -2, 2, 2), oneLine));
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (const QString missing = tileTestsMissing(); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        X11_TOOLS_REQUIRE("xdotool", "xwininfo", "tesseract");
        if (!QFile::exists(QStringLiteral("/usr/libexec/at-spi-bus-launcher")) || !AccessibilityBus::switchOn())
            QSKIP("needs at-spi2-core (scripts/install-deps.sh)");
        m_screen = QGuiApplication::primaryScreen()->geometry();
        m_program.modules = {QStringLiteral("island"), QStringLiteral("agent"), QStringLiteral("today"),
                             QStringLiteral("downloads")};
        m_program.env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        m_program.env.insert(QStringLiteral("LANG"), QStringLiteral("de_CH.UTF-8"));
        // A meeting under way, in the desktop's calendar.
        m_noCalendar = EdsSession::missing();
        if (m_noCalendar.isEmpty()) {
            const auto stamp = [](const QDateTime& t) { return t.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1(); };
            const QDateTime now = QDateTime::currentDateTimeUtc();
            QVERIFY(EdsSession::addSource(QStringLiteral("quellix-layout"), QStringLiteral("Arbeit"), QStringLiteral("#3465a4"), false,
                                          "BEGIN:VEVENT\nUID:planung\nSUMMARY:" + longTitle.toUtf8() + "\nDTSTART:"
                                              + stamp(now.addSecs(-1800)) + "\nDTEND:" + stamp(now.addSecs(1800))
                                              + "\nEND:VEVENT\n"));
        }
        QVERIFY(m_program.start());
    }

    void cleanupTestCase() { m_program.stop(); }

    void agentWindowShowsItsValues()
    {
        // A session as the coding agent reports it, through real hook
        // commands; its transcript gives the tokens used.
        const QString transcript = m_program.data.filePath(QStringLiteral("transcript.jsonl"));
        QVERIFY(QFile::copy(QStringLiteral(QUELLIX_TEST_DATA "/agent/transcript.jsonl"), transcript));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_program.appData(QStringLiteral("agent.sock"))), patience);
        for (const char* event : {"session_start", "user_prompt_submit", "post_edit", "post_bash", "stop"}) {
            QFile f(QStringLiteral(QUELLIX_TEST_DATA "/agent/events/") + QLatin1String(event) + QStringLiteral(".json"));
            QVERIFY(f.open(QIODevice::ReadOnly));
            QString json = QString::fromUtf8(f.readAll());
            json.replace(QRegularExpression(QStringLiteral("\"transcript_path\":\"[^\"]*\"")),
                         QStringLiteral("\"transcript_path\":\"%1\"").arg(QFileInfo(transcript).absoluteFilePath()));
            QVERIFY2(quellix({QStringLiteral("--hook")}, json.toUtf8()), event);
        }

        // The agent's page, once connected, links to its window.
        QVERIFY(islandPage(QStringLiteral("Claude")));
        const AtSpi::Node connect = AtSpi::findIn(program, QStringLiteral("Quellix Insel"), QStringLiteral("Verbinden"));
        if (!connect.extents.isEmpty())
            clickAt(connect.extents.center());
        AtSpi::Node link;
        const bool linked = waitFor([&] { return !(link = AtSpi::findIn(program, QStringLiteral("Quellix Insel"), QStringLiteral("Panel"))).extents.isEmpty(); });
        keepShot(QRect(m_screen.center().x() - 372, 0, 744, 260), "claude_page.png");
        objectsOf(QStringLiteral("Quellix Insel"), "claude_page");
        QVERIFY(linked);
        clickAt(link.extents.center());
        QString window;
        QVERIFY(waitFor([&] { return !(window = windowNamed(QStringLiteral("Claude Code"))).isEmpty(); }));
        // Made wide, as someone who reads diffs makes it.
        xdotool({QStringLiteral("windowmove"), window, QStringLiteral("60"), QStringLiteral("120")});
        xdotool({QStringLiteral("windowsize"), window, QStringLiteral("1700"), QStringLiteral("900")});
        QVERIFY(waitFor([&] { return screenRect(window).width() == 1700; }));
        // A click into the window closes the island above it.
        clickAt(screenRect(window).bottomLeft() + QPoint(600, -60));
        QTest::qWait(800);
        QList<AtSpi::Node> all;
        QVERIFY(waitFor([&] {
            all = objectsOf(QStringLiteral("Claude Code"), "agent_window");
            return named(all, QStringLiteral("Verbrauch"));
        }));
        const QRect frame = screenRect(window);
        keepShot(frame, "agent_window.png");

        // The session's list between the sessions and the diff: the two
        // splitters' grips, left to right.
        QList<QRect> grips;
        for (const AtSpi::Node& n : all)
            if (n.role == u"grip")
                grips << n.extents;
        std::sort(grips.begin(), grips.end(), [](const QRect& a, const QRect& b) { return a.x() < b.x(); });
        QCOMPARE(grips.size(), 2);
        const int left = grips.first().right();
        const int right = grips.last().left();
        QVERIFY2(right - left >= frame.width() / 3,
                 qPrintable(QStringLiteral("the list keeps %1 px of a window %2 px wide").arg(right - left).arg(frame.width())));
        // Every label's value beside it, the step times, the edit counts and
        // the terminal's lines lie inside the list, and are drawn there.
        QList<AtSpi::Node> shown;
        for (const char* label : {"Antworten", "Letzte Antwort dauerte", "Verbrauch", "davon neu geschrieben"}) {
            const AtSpi::Node* name = named(all, QString::fromUtf8(label));
            QVERIFY2(name, label);
            const AtSpi::Node* value = nullptr;
            for (const AtSpi::Node& n : all)
                if (n.role == u"label" && n.extents.left() > name->extents.right()
                    && std::abs(n.extents.center().y() - name->extents.center().y()) <= 2)
                    value = &n;
            QVERIFY2(value, qPrintable(QStringLiteral("«%1» has no value beside it").arg(QString::fromUtf8(label))));
            shown << *value;
        }
        const QRegularExpression time(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"));
        const QRegularExpression count(QStringLiteral("^\\d+×$"));
        qsizetype times = 0, counts = 0, terminal = 0;
        for (const AtSpi::Node& n : all) {
            if (n.role != u"label")
                continue;
            if (time.match(n.name).hasMatch())
                ++times;
            else if (count.match(n.name).hasMatch())
                ++counts;
            else if (n.name.startsWith(QStringLiteral("$ ")))
                ++terminal;
            else
                continue;
            shown << n;
        }
        QVERIFY(times >= 3 && counts >= 1 && terminal >= 1);
        QStringList faults;
        for (const AtSpi::Node& n : shown) {
            if (n.extents.left() < left || n.extents.right() > right || !frame.contains(n.extents))
                faults << QStringLiteral("%1 lies outside the list (%2 to %3)").arg(describe(n)).arg(left).arg(right);
            // Short ones ("1", "1×") are too little for OCR to read surely.
            const QString read = drawn(n, !n.name.contains(QLatin1Char('\n')));
            if (bare(n.name).size() >= 3 && !read.contains(bare(n.name.section(QLatin1Char('\n'), -1))))
                faults << QStringLiteral("%1 reads «%2»").arg(describe(n), read);
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n  "))));
        xdotool({QStringLiteral("windowminimize"), window});
    }

    void todayShowsHintAndTitles()
    {
        QVERIFY(islandPage(QStringLiteral("Heute")));
        const QString island = QStringLiteral("Quellix Insel");
        AtSpi::Node field;
        QVERIFY(waitFor([&] { return !(field = AtSpi::findIn(program, island, QStringLiteral("Aufgabe hinzufügen"))).extents.isEmpty(); }));
        clickAt(field.extents.center());
        for (const char* title : {"Rechnung an Keller schicken", "Zahnarzt anrufen"}) {
            xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QString::fromUtf8(title)});
            xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        }
        QList<AtSpi::Node> all;
        QVERIFY(waitFor([&] {
            all = objectsOf(island, "today_page");
            return named(all, QStringLiteral("Zahnarzt anrufen"));
        }));
        keepShot(QRect(m_screen.center().x() - 372, 0, 744, 260), "today_page.png");
        // The field's hint and both titles are on the screen whole.
        QStringList faults;
        for (const QString& text : {QStringLiteral("Aufgabe hinzufügen"), QStringLiteral("Rechnung an Keller schicken"),
                                    QStringLiteral("Zahnarzt anrufen")}) {
            const AtSpi::Node* n = named(all, text);
            const QString read = n ? drawn(*n, n->role == u"text") : QString();
            if (!read.contains(bare(text)))
                faults << QStringLiteral("%1 reads «%2»").arg(n ? describe(*n) : text, read);
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n  "))));
    }

    void longAppointmentReadInItsTooltip()
    {
        // The Today card keeps an appointment to one line: a long title is
        // read whole in the help text over it.
        if (!m_noCalendar.isEmpty())
            QSKIP(qPrintable(m_noCalendar));
        QVERIFY(islandPage(QStringLiteral("Heute")));
        const QString island = QStringLiteral("Quellix Insel");
        const QString start = longTitle.section(QLatin1Char(' '), 0, 0);
        AtSpi::Node title;
        QVERIFY(waitFor([&] {
            for (const AtSpi::Node& n : AtSpi::showingIn(program, island))
                if (n.role == u"label" && n.name.startsWith(start))
                    title = n;
            return !title.extents.isEmpty();
        }));
        keepShot(QRect(m_screen.center().x() - 372, 0, 744, 260), "today_appointment.png");
        QVERIFY2(title.extents.right() <= m_screen.center().x() + 372, qPrintable(describe(title)));
        if (title.name == longTitle)
            return; // whole on the card
        const auto windows = [] {
            return X11Tools::xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--class"),
                                      QStringLiteral("quellix")})
                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        };
        const QStringList before = windows();
        pointTo(title.extents.center());
        QString tip;
        QVERIFY2(waitFor([&] {
            for (const QString& id : windows())
                if (!before.contains(id))
                    tip = id;
            return !tip.isEmpty();
        }, 10'000), "no help text over the appointment");
        QTest::qWait(300);
        const QRect at = screenRect(tip);
        keepShot(at.adjusted(-40, -40, 40, 40), "today_appointment_tooltip.png");
        const QString read = bare(readScreen(at));
        QVERIFY2(read.contains(bare(longTitle)), qPrintable(read));
        pointTo(m_screen.center().x(), 18);
    }

    void downloadChipsWhole_data()
    {
        QTest::addColumn<QString>("format");
        for (const char* chip : {"Video", "Audio", "Bild"})
            QTest::newRow(chip) << QString::fromLatin1(chip);
    }
    void downloadChipsWhole()
    {
        // Each format brings its own chips into the row: each is read whole.
        QFETCH(QString, format);
        QVERIFY(islandPage(QStringLiteral("Laden")));
        const QString island = QStringLiteral("Quellix Insel");
        AtSpi::Node chip;
        QVERIFY(waitFor([&] { return !(chip = AtSpi::findIn(program, island, format)).extents.isEmpty(); }));
        clickAt(chip.extents.center());
        QTest::qWait(600);
        const QList<AtSpi::Node> all = objectsOf(island, qPrintable(QStringLiteral("downloads_") + format));
        keepShot(QRect(m_screen.center().x() - 372, 0, 744, 260), qPrintable(QStringLiteral("downloads_%1.png").arg(format)));
        // The chips: the choices below the tabs.
        QStringList faults;
        int chips = 0;
        for (const AtSpi::Node& n : all) {
            if (n.role != u"check box" || n.extents.top() < 40)
                continue;
            ++chips;
            const QString read = drawn(n, true);
            if (!read.contains(bare(n.name)))
                faults << QStringLiteral("%1 reads «%2»").arg(describe(n), read);
        }
        QVERIFY2(chips >= 3, qPrintable(QString::number(chips)));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n  "))));
    }
};

QTEST_MAIN(TstLayoutFitX11)
#include "tst_layout_fit_x11.moc"
