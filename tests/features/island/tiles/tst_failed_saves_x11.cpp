// The real program on its own X server, its data folder on a small disk that
// fills up or turns read-only while it runs: a line typed into the island's
// quick note («Zur Notiz», «Als Aufgabe»), into the to-do tile, into the
// Heute window's task field and note, or into the Notizblock stays where it
// was typed, the view says that it is not saved
// and why, and nothing says it was; once the disk takes it again, the same
// action saves it, once.

#include "../island_on_screen.h"
#include "core/json_file.h"
#include "features/utilities/rules/scratch_note.h"
#include "full_disk.h"
#include "kit/tile_kind.h"
#include "support/island_menu.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

using namespace IslandOnScreen;
using X11Tools::readScreen;

namespace {

const QString typed = QStringLiteral("Milch kaufen");

/// How the disk refuses, and words of the reason the tile gives for it (its
/// first line: OCR reads the warm caption less surely than white text).
struct Disk {
    bool readOnly = false;
    QString why() const { return readOnly ? QStringLiteral("Datenträger ist") : QStringLiteral("kein Platz"); }
    bool spoil() const
    {
        return readOnly ? FullDisk::setReadOnly(FullDisk::folder(), true) : FullDisk::fill(FullDisk::folder());
    }
    bool mend() const
    {
        return readOnly ? FullDisk::setReadOnly(FullDisk::folder(), false)
                        : QFile::remove(QDir(FullDisk::folder()).filePath(QStringLiteral("fill")));
    }
};

/// The end of «Nicht gespeichert» as OCR surely reads it in the warm caption.
const QString notSaved = QStringLiteral("eichert");

/// OCR's text with its line breaks as blanks.
QString flat(const QString& text) { return text.simplified(); }

} // namespace

class TstFailedSavesX11 final : public QObject, private TilePages {
    Q_OBJECT
    std::unique_ptr<Program> program;
    /// The to-do tile's page, then the quick note's.
    static constexpr int startPage = 1;
    static constexpr int toolsPage = 2;

    QString dataFile(const QString& name = QStringLiteral("today.json")) const
    {
        return FullDisk::folder() + QStringLiteral("/appdata/") + name;
    }

    /// What today.json holds: the note and the task titles.
    std::pair<QString, QStringList> onDisk() const
    {
        QFile f(dataFile());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QJsonObject today = QJsonDocument::fromJson(f.readAll()).object();
        QStringList titles;
        for (const QJsonValue& t : today.value(QStringLiteral("tasks")).toArray())
            titles << t[QStringLiteral("title")].toString();
        return {today.value(QStringLiteral("note")).toString(), titles};
    }

    /// The program with Today, its data folder on the small disk, showing the
    /// to-do tile and the quick note.
    bool start(const QString& module = QStringLiteral("today"))
    {
        program = std::make_unique<Program>();
        program->modules = {QStringLiteral("island"), module};
        program->env.insert(QStringLiteral("APP_DATA"), FullDisk::folder() + QStringLiteral("/appdata"));
        // The settings outlive a case: no line left over from the one before.
        return startWithTiles(*program, Tiles::rawValues(TileSet{TileKind::quickNote, TileKind::todo}),
                              {{QStringLiteral("island.noteDraft"), QString()}});
    }

    /// Waits until OCR reads all of `parts` in the tile; what it read last.
    QString waitToRead(const QRect& tile, const QStringList& parts) const
    {
        QString read;
        (void)waitFor(
            [&] {
                read = flat(readScreen(QRect(onScreen(tile.topLeft()), tile.size())));
                return std::all_of(parts.cbegin(), parts.cend(), [&](const QString& p) { return read.contains(p); });
            },
            patience);
        return read;
    }

    static void addDisks()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("full") << false;
        QTest::newRow("read-only") << true;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (const QString why = tileTestsMissing(); !why.isEmpty())
            QSKIP(qPrintable(why));
        if (QStandardPaths::findExecutable(QStringLiteral("tesseract")).isEmpty())
            QSKIP("needs tesseract to read the tiles (scripts/install-deps.sh)");
        screen = QGuiApplication::primaryScreen()->geometry();
    }
    void cleanup() { program.reset(); }

    void quickNoteKeepsTheLine_data()
    {
        QTest::addColumn<bool>("asTask");
        QTest::addColumn<bool>("readOnly");
        for (const bool asTask : {false, true})
            for (const bool readOnly : {false, true})
                QTest::addRow("%s, %s", asTask ? "Als Aufgabe" : "Zur Notiz", readOnly ? "read-only" : "full")
                    << asTask << readOnly;
    }
    void quickNoteKeepsTheLine()
    {
        QUELLIX_RUN_ON_FULL_DISK(1024);
        QFETCH(bool, asTask);
        QFETCH(bool, readOnly);
        const Disk disk{readOnly};
        QVERIFY(start());
        const QList<QRect> shown = openPage(toolsPage);
        QVERIFY2(shown.size() == 1, qPrintable(describe(shown)));
        const QRect note = shown.at(0);
        QVERIFY(disk.spoil());
        // The field under the header, then the button at the card's foot.
        clickAt(onScreen(QPoint(note.left() + 60, note.top() + 38)));
        QVERIFY2(waitFor(X11Tools::programHasKeyboard), "the island did not take the keyboard");
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), typed});
        const QPoint button = onScreen(QPoint(note.left() + (asTask ? 130 : 45), note.bottom() - 22));
        clickAt(button);
        const QString read = waitToRead(note, {notSaved, disk.why(), typed});
        QVERIFY2(read.contains(notSaved) && read.contains(disk.why()) && read.contains(typed), qPrintable(read));
        // Not «In der Notiz: …» or «Aufgabe: …»: nothing reached the disk.
        QVERIFY2(!read.contains(QStringLiteral("In der Notiz")) && !read.contains(QStringLiteral("Aufgabe:")), qPrintable(read));
        QVERIFY(!onDisk().first.contains(typed) && !onDisk().second.contains(typed));

        QVERIFY(disk.mend());
        clickAt(button);
        QVERIFY2(waitFor([&] { return asTask ? onDisk().second.contains(typed) : onDisk().first.contains(typed); }, patience),
                 qPrintable(QStringLiteral("not saved once the disk took it again: ")
                            + flat(readScreen(QRect(onScreen(note.topLeft()), note.size())))));
        const QString confirmed = waitToRead(note, {asTask ? QStringLiteral("Aufgabe:") : QStringLiteral("In der Notiz")});
        QVERIFY2(!confirmed.contains(notSaved), qPrintable(confirmed));
        // Once: the line did not stay in the note as well.
        if (asTask)
            QCOMPARE(onDisk().second, QStringList{typed});
        else
            QCOMPARE(onDisk().first, typed);
    }

    void toDoTileKeepsTheTitle_data() { addDisks(); }
    void toDoTileKeepsTheTitle()
    {
        QUELLIX_RUN_ON_FULL_DISK(1024);
        QFETCH(bool, readOnly);
        const Disk disk{readOnly};
        QVERIFY(start());
        const QList<QRect> shown = openPage(startPage);
        QVERIFY2(shown.size() == 1, qPrintable(describe(shown)));
        const QRect todo = shown.at(0);
        QVERIFY(disk.spoil());
        // «Neue Aufgabe» at the tile's foot.
        clickAt(onScreen(QPoint(todo.left() + 60, todo.bottom() - 16)));
        QVERIFY2(waitFor(X11Tools::programHasKeyboard), "the island did not take the keyboard");
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), typed});
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        const QString read = waitToRead(todo, {notSaved, disk.why(), typed});
        QVERIFY2(read.contains(notSaved) && read.contains(disk.why()) && read.contains(typed), qPrintable(read));
        QVERIFY(!onDisk().second.contains(typed));

        QVERIFY(disk.mend());
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        QVERIFY2(waitFor([&] { return onDisk().second.contains(typed); }, patience), "not saved once the disk took it again");
        QCOMPARE(onDisk().second, QStringList{typed});
        // The task on the list, the field empty, no note left.
        QString after;
        (void)waitFor(
            [&] {
                after = flat(readScreen(QRect(onScreen(todo.topLeft()), todo.size())));
                return !after.contains(notSaved);
            },
            patience);
        QVERIFY2(after.contains(typed) && !after.contains(notSaved), qPrintable(after));
    }

    void notepadKeepsTheText_data() { addDisks(); }
    void notepadKeepsTheText()
    {
        QUELLIX_RUN_ON_FULL_DISK(1024);
        QFETCH(bool, readOnly);
        const Disk disk{readOnly};
        // One note, empty, from an earlier day: the editor shows it.
        const JSONFile<QList<ScratchNote>> notes(dataFile(QStringLiteral("scratchpad.json")));
        const ScratchNote note{QUuid::createUuid(), QStringLiteral("Einkauf"), QString(), QDateTime::currentDateTimeUtc()};
        QVERIFY(notes.save({note}));
        QVERIFY(start(QStringLiteral("scratchpad")));
        QVERIFY(IslandMenu::openFromMenu(screen, QStringLiteral("Notizblock…")));
        QString id;
        QVERIFY(waitFor([&] { return !(id = X11Tools::windowNamed(QStringLiteral("Notizblock"))).isEmpty(); }));
        const QRect window = X11Tools::screenRect(id);
        const auto read = [&] { return flat(readScreen(window)); };
        QVERIFY(disk.spoil());
        // In the editor, under the title.
        clickAt(window.topLeft() + QPoint(200, 200));
        QVERIFY2(X11Tools::keyboardWith(id), "the Notizblock did not take the keyboard");
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), typed});
        // The save after the pause fails: the words stay, a line says why.
        QString shown;
        (void)waitFor([&] { return (shown = read()).contains(QStringLiteral("Nicht gespeichert")) && shown.contains(disk.why()); },
                      patience);
        QVERIFY2(shown.contains(QStringLiteral("Nicht gespeichert")) && shown.contains(disk.why()) && shown.contains(typed),
                 qPrintable(shown));
        const auto before = notes.load();
        QVERIFY(before && before->size() == 1 && before->constFirst().id == note.id && before->constFirst().text.isEmpty());

        QVERIFY(disk.mend());
        xdotool({QStringLiteral("type"), QStringLiteral(" jetzt")});
        QVERIFY2(waitFor([&] {
                     const auto onDisk = notes.load();
                     return onDisk && onDisk->size() == 1 && onDisk->constFirst().text == typed + QStringLiteral(" jetzt");
                 }, patience),
                 qPrintable(read()));
        (void)waitFor([&] { return !(shown = read()).contains(QStringLiteral("gespeichert")); }, patience);
        QVERIFY2(!shown.contains(QStringLiteral("gespeichert")) && shown.contains(typed), qPrintable(shown));
    }

    void todayWindowKeepsTaskAndNote_data()
    {
        QTest::addColumn<bool>("note");
        QTest::addColumn<bool>("readOnly");
        for (const bool note : {false, true})
            for (const bool readOnly : {false, true})
                QTest::addRow("%s, %s", note ? "note" : "task field", readOnly ? "read-only" : "full") << note << readOnly;
    }
    void todayWindowKeepsTaskAndNote()
    {
        QUELLIX_RUN_ON_FULL_DISK(1024);
        QFETCH(bool, note);
        QFETCH(bool, readOnly);
        const Disk disk{readOnly};
        QVERIFY(start());
        QVERIFY(IslandMenu::openFromMenu(screen, QStringLiteral("Heute…")));
        QString id;
        QVERIFY(waitFor([&] { return !(id = X11Tools::windowNamed(QStringLiteral("Heute"))).isEmpty(); }));
        const QRect window = X11Tools::screenRect(id);
        X11Tools::settled([&] { return X11Tools::grabScreen(window); });
        const auto read = [&] { return flat(readScreen(window)); };
        // The task field by its placeholder; the note's editor under the
        // card's title.
        QStringList lines;
        const QRect place = IslandMenu::lineOnScreen(window, note ? QStringLiteral("Notiz") : QStringLiteral("Aufgabe hinzufügen"), &lines);
        QVERIFY2(!place.isEmpty(), qPrintable(lines.join(QStringLiteral(" | "))));
        QVERIFY(disk.spoil());
        clickAt(note ? QPoint(place.left() + 20, place.bottom() + 30) : place.center());
        QVERIFY2(X11Tools::keyboardWith(id), "the Heute window did not take the keyboard");
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), typed});
        if (!note)
            xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        QString shown;
        (void)waitFor([&] { return (shown = read()).contains(notSaved) && shown.contains(disk.why()); }, patience);
        QVERIFY2(shown.contains(notSaved) && shown.contains(disk.why()) && shown.contains(typed), qPrintable(shown));
        QVERIFY(!onDisk().first.contains(typed) && !onDisk().second.contains(typed));
        if (note) {
            // The editor gives up the keyboard: it shows the store's note
            // then, which must still be what was typed.
            xdotool({QStringLiteral("key"), QStringLiteral("Tab")});
            QVERIFY(waitFor([&] { return X11Tools::focusWindow() == id; }));
            X11Tools::settled([&] { return X11Tools::grabScreen(window); });
            shown = read();
            QVERIFY2(shown.contains(typed) && shown.contains(notSaved), qPrintable(shown));
            clickAt(QPoint(place.left() + 20, place.bottom() + 30));
            xdotool({QStringLiteral("key"), QStringLiteral("ctrl+End")});
        }

        QVERIFY(disk.mend());
        if (note)
            xdotool({QStringLiteral("type"), QStringLiteral(" jetzt")});
        else
            xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        QVERIFY2(waitFor([&] { return note ? onDisk().first == typed + QStringLiteral(" jetzt") : onDisk().second == QStringList{typed}; },
                         patience),
                 qPrintable(read()));
        (void)waitFor([&] { return !(shown = read()).contains(notSaved); }, patience);
        QVERIFY2(!shown.contains(notSaved) && shown.contains(typed), qPrintable(shown));
    }
};

QTEST_MAIN(TstFailedSavesX11)
#include "tst_failed_saves_x11.moc"
