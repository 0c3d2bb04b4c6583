// The real program on its own X server with a terminal active behind it: the
// island opened by each road a user has (the welcome window's "Quellix
// starten", a click on the pill, the tray icon, hovering, a file dragged to
// it), a click into a field of it (the Heute page's task line and note, the
// files page's clipboard search) and keys typed. The keys reach the field,
// the terminal receives none of them, and once the island closes the
// keyboard is the terminal's again.

#include "features/island/island_on_screen.h"
#include "features/today/today_store.h"
#include "features/today/views/note_card.h"
#include "features/today/views/tasks_card.h"
#include "tray_session.h"

#include <QDrag>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

using namespace IslandOnScreen;

namespace {

enum class Road { welcome, click, tray, hover, drag };
/// Fields of the island: on the Heute page the tasks card's line and the
/// note card's text area, on the files page the clipboard's search.
enum class Field { task, note, search };

/// The field's page among the island's tabs (home, Heute, files), the
/// number of cards on it and the field's card among them, left to right.
struct Place {
    int tab;
    int cards;
    int card;
};
Place placeOf(Field field)
{
    switch (field) {
    case Field::task: return {1, 4, 0};
    case Field::note: return {1, 4, 2};
    case Field::search: break;
    }
    return {2, 2, 1};
}

/// The clipboard card's search line in a picture: the first band of rows
/// below the card's header that is darker than the card, across its middle.
QRect searchLine(const QImage& image, const QRect& card)
{
    const int x = card.center().x();
    const int grey = QColor(image.pixel(x, card.bottom() - 4)).lightness();
    int top = card.top() + 20;
    while (top < card.bottom() && QColor(image.pixel(x, top)).lightness() >= grey - 4)
        ++top;
    int bottom = top;
    while (bottom < card.bottom() && QColor(image.pixel(x, bottom + 1)).lightness() < grey - 4)
        ++bottom;
    return QRect(QPoint(card.left() + 12, top), QPoint(card.right() - 12, bottom));
}

/// Where the field lies in its card, from the card's own layout.
QPoint fieldInCard(Field field)
{
    QTemporaryDir dir;
    auto store = TodayStore::makeForTesting(dir.filePath(QStringLiteral("today.json")));
    std::unique_ptr<TodayCard> card;
    QWidget* input = nullptr;
    if (field == Field::task) {
        auto* tasks = new TasksCard(*store);
        input = tasks->field();
        card.reset(tasks);
    } else {
        auto* note = new NoteCard(*store);
        input = note->editor();
        card.reset(note);
    }
    card->setAttribute(Qt::WA_DontShowOnScreen);
    card->show();
    QCoreApplication::processEvents();
    return input->mapTo(card.get(), input->rect().center());
}

/// Whether the island has grown open in a picture of its area: the desktop's
/// orange is covered far beyond the closed pill, whatever the open island
/// shows (its cards, or the drop zones during a drag).
bool grown(const QImage& image)
{
    int covered = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            covered += QColor(image.pixel(x, y)).rgb() != QColor(0xFF, 0x80, 0x00).rgb();
    return covered * 4 > 40'000;
}

} // namespace

Q_DECLARE_METATYPE(Road)
Q_DECLARE_METATYPE(Field)

class TstIslandFieldsX11 final : public QObject {
    Q_OBJECT
    QTemporaryDir m_data;
    TraySession m_session;
    QProcess m_terminal;
    QString m_terminalId;
    QString m_typed;
    TilePages m_pages;

    QString appData(const QString& name) const { return m_data.filePath(QStringLiteral("appdata/") + name); }
    /// What the terminal was given: its shell copies every key, as it comes,
    /// into this file.
    qint64 terminalGot() const { return QFileInfo(m_typed).size(); }
    bool todayHolds(const QString& text) const
    {
        QFile f(appData(QStringLiteral("today.json")));
        return f.open(QIODevice::ReadOnly) && f.readAll().contains(text.toUtf8());
    }
    bool terminalActive() const { return X11Tools::activeWindow() == m_terminalId; }
    bool activateTerminal() { return X11Tools::activate(m_terminalId); }
    bool shownOpen(bool open) const
    {
        return waitFor([&] { return m_pages.openShown() == open; });
    }

    /// A file dragged from a window of the test to the notch, let go once
    /// the island has opened under it.
    bool dragOpen()
    {
        Backdrop source;
        source.setGeometry(m_pages.screen.right() - 420, m_pages.screen.y() + 300, 400, 240);
        source.show();
        if (!QTest::qWaitForWindowExposed(&source, patience))
            return false;
        QTemporaryDir files;
        const QString path = files.filePath(QStringLiteral("bericht.txt"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write("x") != 1)
            return false;
        f.close();
        const QPoint from = source.geometry().center();
        pointTo(from);
        // The drag starts where the X server has the pointer.
        if (!X11Tools::waitFor([&] { return X11Tools::pointerPosition() == from; }))
            return false;
        const QString letGo = files.filePath(QStringLiteral("let-go"));
        const int dx = m_pages.screen.center().x() - from.x(), dy = 10 - from.y();
        QString script = QStringLiteral("sleep 0.4; ");
        for (int i = 0; i < 20; ++i)
            script += QStringLiteral("xdotool mousemove_relative -- %1 %2; sleep 0.03; ").arg(dx / 20).arg(dy / 20);
        script += QStringLiteral("sleep 0.6; xdotool mousemove_relative -- 2 0; sleep 0.3; xdotool mousemove_relative -- -2 0; ")
                  + hoverUntilFile(letGo) + QStringLiteral("xdotool mouseup 1");
        bool opened = false, finished = false;
        QTimer probe;
        connect(&probe, &QTimer::timeout, this, [&] {
            if (!opened && grown(m_pages.grab())) {
                opened = true;
                X11Tools::keepShot(m_pages.islandArea(), "fields_drag_open.png");
                QFile(letGo).open(QIODevice::WriteOnly);
            }
        });
        QTimer::singleShot(100, this, [&] {
            QProcess::startDetached(QStringLiteral("sh"), {QStringLiteral("-c"), script});
            auto* drag = new QDrag(&source);
            auto* data = new QMimeData;
            data->setUrls({QUrl::fromLocalFile(path)});
            drag->setMimeData(data);
            probe.start(100);
            drag->exec(Qt::CopyAction);
            probe.stop();
            finished = true;
        });
        xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
        return QTest::qWaitFor([&] { return finished; }, patience) && opened;
    }

    bool open(Road road)
    {
        const QRect& screen = m_pages.screen;
        switch (road) {
        case Road::welcome: {
            // The last step's "Quellix starten", the window's bottom right button.
            const QString welcome = X11Tools::windowNamed(QStringLiteral("Willkommen bei Quellix"));
            if (welcome.isEmpty())
                return false;
            const QRect at = X11Tools::screenRect(welcome);
            X11Tools::keepShot(at, "welcome.png");
            X11Tools::clickAt(at.bottomRight() - QPoint(20 + 30, 20 + 12));
            // Closed, it hands the keyboard back to the terminal.
            if (!waitFor([&] { return X11Tools::windowNamed(QStringLiteral("Willkommen bei Quellix")).isEmpty(); }))
                return false;
            break;
        }
        case Road::click:
            // Below the hover band: the pill grows under the pointer, a click opens it.
            pointTo(screen.center().x(), 15);
            xdotool({QStringLiteral("click"), QStringLiteral("1")});
            break;
        case Road::tray:
            return m_session.clickIcon([this] { return m_pages.openShown(); });
        case Road::hover:
            pointTo(screen.center().x(), 0);
            break;
        case Road::drag:
            return dragOpen() && shownOpen(true);
        }
        return shownOpen(true);
    }

private Q_SLOTS:
    void initTestCase()
    {
        X11_TOOLS_REQUIRE("xdotool", "xwininfo", "xsetroot", "xterm", "trayer");
        m_pages.screen = QGuiApplication::primaryScreen()->geometry();
        // An orange desktop, where the open island shows as black.
        run(QStringLiteral("xsetroot"), {QStringLiteral("-solid"), QStringLiteral("#FF8000")});
        {
            // A new user at the welcome window's last step, who chose the
            // island and Heute, with the task tile on.
            Defaults suite(programSuite());
            suite.set(QStringLiteral("onboarded"), false);
            suite.set(QStringLiteral("setup.step"), 3);
            suite.set(QStringLiteral("setup.selection"), QStringList{QStringLiteral("island"), QStringLiteral("today")});
            for (const char* flag : {"modules.assistantMigrated", "modules.screenshotsMigrated", "modules.downloadsMigrated"})
                suite.set(QString::fromLatin1(flag), true);
            suite.set(QStringLiteral("island.mascot"), false);
            onlyTiles(suite, {QStringLiteral("todo")});
            suite.sync();
        }
        // The terminal below the island, its shell taking every key at once.
        m_typed = m_data.filePath(QStringLiteral("terminal.txt"));
        m_terminal.start(QStringLiteral("xterm"),
                         {QStringLiteral("-T"), QStringLiteral("Terminal"), QStringLiteral("-geometry"),
                          QStringLiteral("70x16+20+640"), QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"),
                          QStringLiteral("stty raw -echo; exec cat > '%1'").arg(m_typed)});
        QVERIFY(waitFor([this] {
            m_terminalId = X11Tools::windowNamed(QStringLiteral("Terminal"));
            return !m_terminalId.isEmpty() && QFile::exists(m_typed);
        }));
        QVERIFY(m_session.startTray(3));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("APP_DATA"), m_data.filePath(QStringLiteral("appdata")));
        QVERIFY(m_session.startProgram(env));
    }

    void cleanupTestCase()
    {
        m_session.end();
        X11Tools::endAll({&m_terminal});
    }

    // The welcome window comes first: the rest is the island it starts.
    void fieldTakesTheKeysWhicheverRoadOpened_data()
    {
        QTest::addColumn<Road>("road");
        QTest::addColumn<Field>("field");
        QTest::newRow("welcome") << Road::welcome << Field::task;
        QTest::newRow("click") << Road::click << Field::note;
        QTest::newRow("tray") << Road::tray << Field::search;
        QTest::newRow("hover") << Road::hover << Field::note;
        QTest::newRow("drag") << Road::drag << Field::task;
    }
    void fieldTakesTheKeysWhicheverRoadOpened()
    {
        QFETCH(Road, road);
        QFETCH(Field, field);
        const QString name = QString::fromLatin1(QTest::currentDataTag());
        // Each road starts from the closed island, also after a road before failed.
        pointTo(m_pages.screen.center().x(), 900);
        QVERIFY(shownOpen(false));
        QVERIFY(activateTerminal());
        const qint64 before = terminalGot();
        QVERIFY2(open(road), "the island did not open");
        // The field's page; the island keeps it from one opening to the next.
        const Place place = placeOf(field);
        pointTo(m_pages.screen.center().x(), 18);
        QImage page = settled([this] { return m_pages.grab(); });
        const QList<int> tabs = TilePages::tabCentres(page);
        QVERIFY2(tabs.size() == 3, qPrintable(QString::number(tabs.size())));
        if (TilePages::selectedTab(page) != place.tab) {
            X11Tools::clickAt(m_pages.onScreen(QPoint(tabs.at(place.tab), 16)));
            pointTo(m_pages.screen.center().x(), 18);
            QVERIFY(waitFor([&] { return TilePages::selectedTab(m_pages.grab()) == place.tab; }));
            page = settled([this] { return m_pages.grab(); });
        }
        const QList<QRect> cards = TilePages::cards(page);
        QVERIFY2(cards.size() == place.cards, qPrintable(TilePages::describe(cards)));
        const QRect card = cards.at(place.card);
        const QRect search = searchLine(page, card).translated(m_pages.islandArea().topLeft());
        const QPoint at = field == Field::search ? search.center() : m_pages.onScreen(card.topLeft() + fieldInCard(field));
        X11Tools::clickAt(at);
        // The keys go out once the island holds the keyboard (a key before
        // it would be the terminal's).
        QVERIFY2(waitFor(X11Tools::programHasKeyboard),
                 qPrintable(QStringLiteral("the keyboard stayed with window %1").arg(X11Tools::focusWindow())));
        const QString text = field == Field::search ? QStringLiteral("Suchwort")
                             : field == Field::task ? QStringLiteral("Aufgabe %1").arg(name)
                                                    : QStringLiteral("Notiz %1").arg(name);
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
        if (field == Field::task)
            xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        // What was typed is the island's: the task or the note lands in the
        // day, the search shows in its line.
        const auto arrived = [&] {
            return field == Field::search ? X11Tools::readScreen(search, true).contains(text) : todayHolds(text);
        };
        QVERIFY2(waitFor(arrived), "the field never got the keys");
        X11Tools::keepShot(m_pages.islandArea(), qPrintable(QStringLiteral("fields_%1.png").arg(name)));
        QCOMPARE(terminalGot(), before);
        // Escape, heard by the island, closes it; the keys are the terminal's again.
        xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        QVERIFY(shownOpen(false));
        QVERIFY2(waitFor([this] { return terminalActive(); }), "the terminal did not get the keyboard back");
        xdotool({QStringLiteral("type"), QStringLiteral("z")});
        QVERIFY2(waitFor([&] { return terminalGot() == before + 1; }), "the terminal hears no keys after the island closed");
        pointTo(m_pages.screen.center().x(), 900);
    }
};

QTEST_MAIN(TstIslandFieldsX11)
#include "tst_island_fields_x11.moc"
