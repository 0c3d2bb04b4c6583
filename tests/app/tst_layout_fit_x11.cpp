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
#include "support/island_menu.h"

#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>

#include <algorithm>

using namespace IslandOnScreen;
using X11Tools::bare;
using X11Tools::keepShot;
using X11Tools::readScreen;
using X11Tools::screenRect;
using X11Tools::windowNamed;

namespace {

const QString program = QStringLiteral("Quellix");
const QString longTitle = QStringLiteral("Quartalsplanung mit dem Team Nord und Gästen aus Bern");

/// Whether what OCR read holds the text. Small digits are now and then
/// taken one for another (a 1 for a 7): a text of six or more letters may
/// differ in one of them, at the same length. A text cut off loses letters
/// instead, and is not taken.
bool readsAs(const QString& read, const QString& want)
{
    if (read.contains(want))
        return true;
    if (want.size() < 6)
        return false;
    for (qsizetype at = 0; at + want.size() <= read.size(); ++at) {
        int differ = 0;
        for (qsizetype i = 0; i < want.size() && differ <= 1; ++i)
            differ += read.at(at + i) != want.at(i) ? 1 : 0;
        if (differ <= 1)
            return true;
    }
    return false;
}

/// Whether what OCR read of a clock ("21:52:23") shows its time. With only
/// digits and colons allowed, a colon still reads now and then as a 1 or
/// not at all: the digits between the colons are what must be there.
bool readsAsClock(const QString& read, const QString& want)
{
    static const QRegularExpression clock(QStringLiteral("(\\d\\d)[:1]?(\\d\\d)[:1]?(\\d\\d)"));
    const QString digits = bare(want);
    const QString seen = QString(read).remove(QRegularExpression(QStringLiteral("\\s")));
    for (qsizetype from = 0; from < seen.size(); ++from) {
        const QRegularExpressionMatch m = clock.match(seen, from, QRegularExpression::NormalMatch,
                                                      QRegularExpression::AnchorAtOffsetMatchOption);
        if (m.hasMatch() && readsAs(m.captured(1) + m.captured(2) + m.captured(3), digits))
            return true;
    }
    return false;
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

/// Edits that turn one text into the other (letters alone).
qsizetype distance(const QString& a, const QString& b)
{
    QList<qsizetype> row(b.size() + 1);
    for (qsizetype j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (qsizetype i = 1; i <= a.size(); ++i) {
        qsizetype diagonal = row[0];
        row[0] = i;
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const qsizetype above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a.at(i - 1) == b.at(j - 1) ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

/// The long words of `text` that OCR does not read whole (a letter it
/// misreads is forgiven): a word broken across two lines reads as two.
QStringList wordsNotWhole(const QString& text, const QString& read)
{
    QStringList seen;
    for (const QString& word : read.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        seen << bare(word);
    QStringList out;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString wanted = bare(word);
        if (wanted.size() < 6)
            continue;
        if (std::none_of(seen.cbegin(), seen.cend(), [&](const QString& s) { return distance(s, wanted) <= 1; }))
            out << word;
    }
    return out;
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
        // The page at rest: the cards have slid in.
        settledIsland();
        return true;
    }
    /// The island's area once it has come to rest.
    QImage settledIsland() const
    {
        return X11Tools::settled([this] { return X11Tools::grabScreen(QRect(m_screen.center().x() - 372, 0, 744, 260)); });
    }
    static bool islandClosed() { return IslandMenu::islandClosed(); }
    static QList<QPair<QString, QRect>> linesOnScreen(const QRect& area) { return IslandMenu::linesOnScreen(area); }
    static QRect lineOnScreen(const QRect& area, const QString& start, QStringList* read = nullptr)
    {
        return IslandMenu::lineOnScreen(area, start, read);
    }
    QRect openMenu() { return IslandMenu::openMenu(m_screen); }
    bool openFromMenu(const QString& entry) { return IslandMenu::openFromMenu(m_screen, entry); }

    /// The text OCR reads where the object is, letters and digits alone.
    static QString drawn(const AtSpi::Node& n, bool oneLine, const QString& only = {})
    {
        return bare(readScreen(n.extents.adjusted(-2, -2, 2, 2), oneLine, only));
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
                             QStringLiteral("downloads"), QStringLiteral("scratchpad"), QStringLiteral("quickTools"),
                             QStringLiteral("devBar"), QStringLiteral("appUpdates")};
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
        QVERIFY2(waitFor(islandClosed), "the island stayed open over the window clicked into");
        // Read once the window has come to rest under the closed island.
        X11Tools::settled([&] { return X11Tools::grabScreen(screenRect(window)); });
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
            // A clock's labels are read as digits and colons.
            if (time.match(n.name).hasMatch()) {
                const QString read = readScreen(n.extents.adjusted(-2, -2, 2, 2), true, QStringLiteral("0123456789:"));
                if (!readsAsClock(read, n.name))
                    faults << QStringLiteral("%1 reads «%2»").arg(describe(n), read.trimmed());
                continue;
            }
            const QString read = drawn(n, !n.name.contains(QLatin1Char('\n')));
            if (bare(n.name).size() >= 3 && !readsAs(read, bare(n.name.section(QLatin1Char('\n'), -1))))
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
        // Typed keys lose some umlauts on this X server: these come through
        // the program's own intent, as a desktop shortcut sends them.
        for (const char* title : {"Steuererklärung 2026", "Rechnung an Müller schicken"})
            QVERIFY2(quellix({QStringLiteral("--intent"), QStringLiteral("task"), QString::fromUtf8(title)}), title);
        QList<AtSpi::Node> all;
        QVERIFY(waitFor([&] {
            all = objectsOf(island, "today_page");
            return named(all, QStringLiteral("Rechnung an Müller schicken"));
        }));
        // The newest tasks come last: the list is scrolled to its end, as
        // the user scrolls it.
        if (const AtSpi::Node* newest = named(all, QStringLiteral("Rechnung an Müller schicken"));
            newest && newest->extents.bottom() > field.extents.top()) {
            pointTo(QPoint(field.extents.center().x(), field.extents.top() - 30));
            for (int i = 0; i < 10; ++i)
                xdotool({QStringLiteral("click"), QStringLiteral("5")});
            QVERIFY(waitFor([&] {
                all = objectsOf(island, "today_page");
                const AtSpi::Node* n = named(all, QStringLiteral("Rechnung an Müller schicken"));
                return n && n->extents.bottom() <= field.extents.top();
            }));
        }
        settledIsland();
        keepShot(QRect(m_screen.center().x() - 372, 0, 744, 260), "today_page.png");
        // The field's hint and the titles are on the screen whole, each word
        // on one line (the list scrolls to the newest).
        QStringList faults;
        for (const QString& text : {QStringLiteral("Aufgabe hinzufügen"), QStringLiteral("Rechnung an Müller schicken"),
                                    QStringLiteral("Steuererklärung 2026")}) {
            const AtSpi::Node* n = named(all, text);
            const QString read = n ? readScreen(n->extents.adjusted(-2, -2, 2, 2), n->role == u"text") : QString();
            if (!readsAs(bare(read), bare(text)))
                faults << QStringLiteral("%1 reads «%2»").arg(n ? describe(*n) : text, read);
            if (const QStringList broken = wordsNotWhole(text, read); !broken.isEmpty())
                faults << QStringLiteral("%1: «%2» is not whole on a line (read «%3»)")
                              .arg(n ? describe(*n) : text, broken.join(QStringLiteral("», «")), read.simplified());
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
        const QRect at = screenRect(tip);
        X11Tools::settled([&] { return X11Tools::grabScreen(at); });
        keepShot(at.adjusted(-40, -40, 40, 40), "today_appointment_tooltip.png");
        const QString read = bare(readScreen(at));
        QVERIFY2(readsAs(read, bare(longTitle)), qPrintable(read));
        pointTo(m_screen.center().x(), 18);
    }

    void noticeBreaksBetweenWords()
    {
        // Asked for while the window tools are off, the switcher says where
        // it is switched on, in the closed island's wings: its lines break
        // between words.
        const QString text = QStringLiteral("Den App- und Fensterwechsler zuerst unter Einstellungen › Fenster und Leiste einschalten.");
        xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        QVERIFY(quellix({QStringLiteral("--action"), QStringLiteral("windowSwitcher")}));
        AtSpi::Node toast;
        QVERIFY(waitFor([&] { return !(toast = AtSpi::findIn(program, QStringLiteral("Quellix Insel"), text)).extents.isEmpty(); }));
        X11Tools::settled([&] { return X11Tools::grabScreen(toast.extents.adjusted(-40, -8, 40, 8)); });
        keepShot(toast.extents.adjusted(-40, -8, 40, 8), "notice_closed.png");
        const QString read = readScreen(toast.extents.adjusted(-2, -2, 2, 2));
        const QStringList broken = wordsNotWhole(text, read);
        QVERIFY2(broken.isEmpty(), qPrintable(QStringLiteral("«%1» not whole in «%2»").arg(broken.join(QStringLiteral("», «")), read.simplified())));
    }

    void emptyWindowsSayWhy_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("why");
        QTest::newRow("camera") << QStringLiteral("Kamera-Spiegel…") << QStringLiteral("Kamera-Spiegel") << QStringLiteral("Kein Kamerabild");
        QTest::newRow("notepad") << QStringLiteral("Notizblock…") << QStringLiteral("Notizblock")
                                 << QStringLiteral("Lege deine erste Notiz an.");
    }
    void emptyWindowsSayWhy()
    {
        // Opened from the island's menu (there is no tray here), the window
        // with nothing to show says why, whole, and draws it.
        QFETCH(QString, entry);
        QFETCH(QString, window);
        QFETCH(QString, why);
        QVERIFY(openFromMenu(entry));
        QString id;
        QVERIFY(waitFor([&] { return !(id = windowNamed(window)).isEmpty(); }));
        AtSpi::Node said;
        QVERIFY2(waitFor([&] { return !(said = AtSpi::findIn(program, window, why)).extents.isEmpty(); }),
                 qPrintable(AtSpi::names(program).join(QStringLiteral(" | "))));
        const QRect frame = screenRect(id);
        X11Tools::settled([&] { return X11Tools::grabScreen(frame); });
        keepShot(frame, qPrintable(QStringLiteral("empty_%1.png").arg(QString::fromLatin1(QTest::currentDataTag()))));
        objectsOf(window, qPrintable(QStringLiteral("empty_") + QString::fromLatin1(QTest::currentDataTag())));
        const QString read = readScreen(said.extents.adjusted(-2, -2, 2, 2));
        QVERIFY2(readsAs(bare(read), bare(why)), qPrintable(QStringLiteral("%1 reads «%2»").arg(describe(said), read)));
        if (window == QLatin1String("Kamera-Spiegel")) {
            // The reason below the title, and the way to look again.
            const QList<AtSpi::Node> all = AtSpi::showingIn(program, window);
            QVERIFY(named(all, QStringLiteral("Erneut versuchen")));
            int lines = 0;
            for (const AtSpi::Node& n : all)
                if (n.role == u"label" && n.extents.top() > said.extents.bottom() && !n.name.startsWith(QStringLiteral("Die Kamera läuft nur")))
                    ++lines;
            QVERIFY2(lines >= 1, "the window gives no reason");
        }
        xdotool({QStringLiteral("windowclose"), id});
        QVERIFY(waitFor([&] { return windowNamed(window).isEmpty(); }));
    }

    void trayServersNamedWhole()
    {
        // A server whose program name is longer than the kernel keeps: the
        // menu's server list names it whole, as the processes pane does.
        // The interpreter itself: a version manager's shim would take the
        // link's name for a program of its own.
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
        if (python.isEmpty())
            QSKIP("needs python3");
        const QString name = QStringLiteral("sehr-langer-programmname");
        const QString link = m_program.data.filePath(name);
        QVERIFY(QFile::link(python, link));
        QProcess server;
        server.start(link, {QStringLiteral("-c"), QStringLiteral("import socket,time\ns=socket.socket()\ns.bind(('127.0.0.1',0))\n"
                                                                   "s.listen()\nprint(s.getsockname()[1],flush=True)\ntime.sleep(600)")});
        QVERIFY(server.waitForStarted());
        const auto end = qScopeGuard([&] {
            server.kill();
            server.waitForFinished();
        });
        QVERIFY(server.waitForReadyRead(10'000));
        const QString port = QString::fromLatin1(server.readLine().trimmed());
        const QString item = QStringLiteral("localhost:%1 %2").arg(port, name);
        // The list is read every few seconds: the menu shows it once read.
        QRect entry;
        QRect menu;
        QStringList menuRead, submenuRead;
        QVERIFY2(waitFor([&] {
            menu = openMenu();
            const QRect servers = menu.isEmpty() ? QRect() : lineOnScreen(menu, QStringLiteral("Server ("), &menuRead);
            if (!servers.isEmpty()) {
                pointTo(servers.center());
                // The submenu opens beside the entry under the pointer.
                const QRect right(servers.right() + 20, servers.top() - 40, 520, 160);
                waitFor([&] { return !(entry = lineOnScreen(right, QStringLiteral("localhost:") + port, &submenuRead)).isEmpty(); }, 10'000);
                keepShot(menu.united(right), "tray_servers.png");
            }
            // Closed again; the next opening waits until the island is closed.
            if (entry.isEmpty()) {
                xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
                xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
            }
            return !entry.isEmpty();
        }, 3 * patience),
                 qPrintable(QStringLiteral("the menu lists no server of port %1; last read in the menu: «%2», beside «Server»: «%3»")
                                .arg(port, menuRead.join(QStringLiteral(" | ")), submenuRead.join(QStringLiteral(" | ")))));
        const QString read = readScreen(entry.adjusted(-4, -4, 200, 4), true);
        xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        QVERIFY2(readsAs(bare(read), bare(item)), qPrintable(read));
    }

    void commandBarSaysWhatItCannot()
    {
        // A calculation with a function: the bar says that functions are not
        // part of its calculator.
        QVERIFY(quellix({QStringLiteral("--action"), QStringLiteral("commandBar")}));
        QString bar;
        QVERIFY(waitFor([&] { return !(bar = windowNamed(QStringLiteral("Befehlsleiste"))).isEmpty(); }));
        // The keys go out once the bar has the keyboard.
        QVERIFY2(waitFor([&] { return X11Tools::focusWindow() == bar; }),
                 qPrintable(QStringLiteral("the keyboard is with window %1").arg(X11Tools::focusWindow())));
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("2^10+sqrt(16)")});
        const QString why = QStringLiteral("Der Rechner kennt keine Funktionen wie «sqrt»: nur Zahlen, + − × ÷ %, ^ und Klammern.");
        AtSpi::Node said;
        QVERIFY(waitFor([&] { return !(said = AtSpi::findIn(program, QStringLiteral("Befehlsleiste"), why)).extents.isEmpty(); }));
        X11Tools::settled([&] { return X11Tools::grabScreen(screenRect(bar)); });
        keepShot(screenRect(bar), "command_bar_function.png");
        const QString read = readScreen(said.extents.adjusted(-2, -2, 2, 2));
        // Two queries: a note of the file search (there is no file list
        // here) stands once, below the list. The field takes each key before
        // the bus can read it, and a query clears the last one's answer: once
        // the field reads the query and no search runs, what stands is its answer.
        const auto field = [&] {
            for (const AtSpi::Node& n : AtSpi::showingIn(program, QStringLiteral("Befehlsleiste")))
                if (n.role == u"text" || n.role == u"entry")
                    return n;
            return AtSpi::Node();
        };
        const QString busy = QStringLiteral("Sucht Dateien…");
        const QString note = QStringLiteral("Die lokale Dateisuche ist nicht bereit");
        int notes = 0;
        for (const char* query : {"bericht", "ferien"}) {
            xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")});
            xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QString::fromLatin1(query)});
            QString seen;
            QVERIFY2(waitFor([&] {
                         seen = AtSpi::text(field());
                         if (seen != QLatin1String(query))
                             return false;
                         notes = 0;
                         for (const AtSpi::Node& n : objectsOf(QStringLiteral("Befehlsleiste"), "command_bar")) {
                             if (n.name == busy)
                                 return false;
                             notes += n.name.contains(note) ? 1 : 0;
                         }
                         return notes > 0;
                     }),
                     qPrintable(QStringLiteral("awaited the file search's note for «%1»; the field reads «%2», notes %3")
                                    .arg(QLatin1String(query), seen)
                                    .arg(notes)));
        }
        keepShot(screenRect(bar), "command_bar_files.png");
        xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        QVERIFY2(readsAs(bare(read), bare(QStringLiteral("Der Rechner kennt keine Funktionen"))), qPrintable(read));
        QVERIFY2(notes == 1, qPrintable(QStringLiteral("the note stands %1 times").arg(notes)));
    }

    void settingsPanesReadAsButtonsAndSayWhy()
    {
        // The settings from the island's menu: a flat button shows a face
        // under the pointer, and the App-Updates page says what it cannot
        // offer on this computer.
        const QStringList before = X11Tools::programWindows();
        QVERIFY(openFromMenu(QStringLiteral("Einstellungen…")));
        const QString window = X11Tools::newProgramWindow(before);
        QVERIFY(!window.isEmpty());
        // The window is named after its page, then whose settings they are.
        const auto title = [&] { return X11Tools::xdotool({QStringLiteral("getwindowname"), window}).trimmed(); };
        AtSpi::Node page;
        QVERIFY(waitFor([&] { return !(page = AtSpi::findIn(program, title(), QStringLiteral("Funktionen"))).extents.isEmpty(); }));
        clickAt(page.extents.center());
        QVERIFY(waitFor([&] { return title() == X11Tools::settingsTitle(QStringLiteral("Funktionen")); }));
        AtSpi::Node configure;
        QVERIFY(waitFor([&] {
            for (const AtSpi::Node& n : AtSpi::showingIn(program, X11Tools::settingsTitle(QStringLiteral("Funktionen"))))
                if (n.role == u"push button" && n.name.endsWith(QStringLiteral(" konfigurieren…")))
                    return !(configure = n).extents.isEmpty();
            return false;
        }));
        pointTo(configure.extents.center() + QPoint(0, 200));
        const QImage away = X11Tools::settled([&] { return X11Tools::grabScreen(configure.extents); });
        pointTo(configure.extents.center());
        const bool face = waitFor([&] { return X11Tools::grabScreen(configure.extents) != away; });
        keepShot(configure.extents.adjusted(-20, -20, 20, 20), "flat_button_hover.png");
        QVERIFY2(face, qPrintable(describe(configure) + QStringLiteral(" looks the same under the pointer")));

        // The sidebar's entry (the page also has the module's switch of
        // that name).
        const QRect frame = screenRect(window);
        const auto sidebarEntry = [&] {
            for (const AtSpi::Node& n : objectsOf(X11Tools::settingsTitle(QStringLiteral("Funktionen")), "settings_features"))
                if (n.name == QLatin1String("App-Updates") && n.role != u"check box" && n.extents.left() < frame.left() + 260)
                    return n;
            return AtSpi::Node();
        };
        AtSpi::Node updates;
        QVERIFY(waitFor([&] { return !(updates = sidebarEntry()).extents.isEmpty(); }));
        // The sidebar scrolls to the entry where it lies below its end.
        for (int i = 0; i < 20 && updates.extents.bottom() > frame.bottom() - 8; ++i) {
            pointTo(QPoint(updates.extents.center().x(), frame.bottom() - 60));
            const QRect was = updates.extents;
            xdotool({QStringLiteral("click"), QStringLiteral("5")});
            waitFor([&] { return (updates = sidebarEntry()).extents != was; }, 5000);
        }
        clickAt(updates.extents.center());
        const bool opened = waitFor([&] { return title() == X11Tools::settingsTitle(QStringLiteral("App-Updates")); });
        keepShot(frame, "settings_after_click.png");
        QVERIFY2(opened, qPrintable(describe(updates) + QStringLiteral(" in a window at %1,%2 %3×%4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())));
        X11Tools::settled([&] { return X11Tools::grabScreen(screenRect(window)); });
        keepShot(screenRect(window), "app_updates.png");
        const QList<AtSpi::Node> all = objectsOf(X11Tools::settingsTitle(QStringLiteral("App-Updates")), "app_updates");
        const bool says = std::any_of(all.cbegin(), all.cend(), [](const AtSpi::Node& n) {
            return n.name.contains(QStringLiteral("Softwareverwaltung")) || n.name.contains(QStringLiteral("Homebrew ist nicht installiert"));
        });
        xdotool({QStringLiteral("windowclose"), window});
        QVERIFY(says);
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
        settledIsland();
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
            if (!readsAs(read, bare(n.name)))
                faults << QStringLiteral("%1 reads «%2»").arg(describe(n), read);
        }
        QVERIFY2(chips >= 3, qPrintable(QString::number(chips)));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n  "))));
    }
};

QTEST_MAIN(TstLayoutFitX11)
#include "tst_layout_fit_x11.moc"
