// Every store whose entries the user adds, edits or removes in a view, on a
// disk that fills up and on one that is read-only: an entry added or removed
// by a save that failed is taken back (what a view reads when it hears of the
// change is what a restart finds), each failure of the user's action is said,
// and text being written stays in its editor or field, marked unsaved, until
// a save succeeds.

#include "full_disk.h"

#include "core/defaults.h"
#include "core/prefs.h"
#include "core/save_report.h"
#include "core/toasts.h"
#include "features/clipboard/clipboard_history.h"
#include "features/snippets/snippet_settings.h"
#include "features/today/views/note_card.h"
#include "features/today/views/quick_note_tile.h"
#include "features/today/views/tasks_card.h"
#include "features/today/views/todo_tile.h"
#include "features/utilities/scratchpad_view.h"
#include "features/linara/window_manager.h"
#include "features/snippets/snippet_service.h"
#include "features/systemtools/quick_tools_store.h"
#include "features/today/today_store.h"
#include "features/utilities/scratchpad.h"
#include "platform/fake/clipboard_watch_fake.h"
#include "platform/fake/desktop_entries_fake.h"
#include "platform/fake/key_watch_fake.h"
#include "platform/fake/sleep_watch_fake.h"
#include "platform/fake/window_system_fake.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

#include <memory>

namespace {

/// One name per entry, in list order.
template <class List, class Name>
QStringList namesOf(const List& list, Name name)
{
    QStringList out;
    for (const auto& entry : list)
        out << name(entry);
    return out;
}

/// Settings of a test's own, empty at the start.
struct OwnPrefs {
    explicit OwnPrefs(const QString& name) : defaults(std::make_unique<Defaults>(name))
    {
        defaults->removeAll();
        prefs = Prefs::makeForTesting(*defaults);
    }
    std::unique_ptr<Defaults> defaults;
    std::unique_ptr<Prefs> prefs;
};

/// One store through its own interface: opened on a file in `folder` (again:
/// a restart), one entry added, the last one edited or removed, and what its
/// views list.
class StoreCase {
public:
    virtual ~StoreCase() = default;
    virtual void open(const QString& folder) = 0;
    virtual void add(const QString& name) = 0;
    /// Changes the last entry: removes it, or renames it where a view edits.
    virtual void changeLast() = 0;
    virtual QStringList shown() const = 0;
    /// Calls `repaint` on the store's change signal, the one its views
    /// listen to (a view reads the store only then).
    virtual void listen(QObject* view, const std::function<void()>& repaint) = 0;
};

class Snippets final : public StoreCase {
public:
    void open(const QString& folder) override
    {
        m_service = std::make_unique<SnippetService>(
            SnippetService::Parts{std::make_unique<FakeKeyWatch>(), [](const QString&, int) { return true; },
                                  [] { return QDateTime::currentDateTime(); }, QDir(folder).filePath(QStringLiteral("snippets.json"))});
        m_service->start();
    }
    void add(const QString& name) override
    {
        // The form keeps what was typed when it was not saved.
        const std::optional<QString> refused = m_service->add(QLatin1Char(';') + name, QStringLiteral("Text"));
        m_refused = refused.value_or(QString());
    }
    void changeLast() override { m_service->remove(m_service->snippets().constLast().id); }
    QStringList shown() const override
    {
        return namesOf(m_service->snippets(), [](const Snippet& s) { return s.trigger.mid(1); });
    }
    void listen(QObject* view, const std::function<void()>& repaint) override
    {
        QObject::connect(m_service.get(), &SnippetService::snippetsChanged, view, repaint);
    }
    QString m_refused;

private:
    std::unique_ptr<SnippetService> m_service;
};

class Tasks final : public StoreCase {
public:
    void open(const QString& folder) override
    {
        m_store = TodayStore::makeForTesting(QDir(folder).filePath(QStringLiteral("today.json")));
    }
    void add(const QString& name) override
    {
        (void)m_store->addTask(name);
        (void)m_store->saveNow();
    }
    void changeLast() override
    {
        m_store->remove(m_store->data().tasks.constLast());
        (void)m_store->saveNow();
    }
    QStringList shown() const override
    {
        return namesOf(m_store->data().tasks, [](const TaskItem& t) { return t.title; });
    }
    void listen(QObject* view, const std::function<void()>& repaint) override
    {
        QObject::connect(m_store.get(), &TodayStore::dataChanged, view, repaint);
    }

private:
    std::unique_ptr<TodayStore> m_store;
};

class Notes final : public StoreCase {
public:
    void open(const QString& folder) override
    {
        m_pad = std::make_unique<Scratchpad>(Scratchpad::Parts{
            // The copy for the Trash goes elsewhere: what fails here is the list's save.
            QDir(folder).filePath(QStringLiteral("scratchpad.json")), m_trash.path(), [] { return QDateTime::currentDateTimeUtc(); },
            [](const QString&, const QString&, const QString&) { return true; }, [] { return std::optional<QString>(); },
            [](const QString&) { return true; }});
    }
    void add(const QString& name) override
    {
        m_pad->add();
        // Named once it is there: a note whose save failed went again.
        if (const ScratchNote* note = m_pad->current(); note && note->title == QStringLiteral("Notiz")) {
            m_pad->update(name, std::nullopt);
            (void)m_pad->save();
        }
    }
    void changeLast() override
    {
        m_pad->setSelected(m_pad->notes().constLast().id);
        m_pad->removeCurrent();
    }
    QStringList shown() const override
    {
        QStringList out = namesOf(m_pad->notes(), [](const ScratchNote& n) -> QString { return n.title + QLatin1Char('/') + n.text; });
        // The note in the editor is one that is there.
        if (m_pad->current() == nullptr && !m_pad->notes().isEmpty())
            out << QStringLiteral("(nichts gewählt)");
        return out;
    }
    void listen(QObject* view, const std::function<void()>& repaint) override
    {
        QObject::connect(m_pad.get(), &Scratchpad::notesChanged, view, repaint);
    }

    Scratchpad& pad() { return *m_pad; }

private:
    QTemporaryDir m_trash;
    std::unique_ptr<Scratchpad> m_pad;
};

class PinnedClips final : public StoreCase {
public:
    void open(const QString& folder) override
    {
        m_history.reset();
        auto watch = std::make_unique<FakeClipboardWatch>();
        m_watch = watch.get();
        m_history = std::make_unique<ClipboardHistory>(*m_prefs.prefs, std::move(watch), std::make_unique<FakeSleepWatch>(),
                                                       QDir(folder).filePath(QStringLiteral("pinned-clips.json")),
                                                       [this] { return m_now = m_now.addSecs(1); });
        m_history->start();
    }
    void add(const QString& name) override
    {
        ClipboardOffer offer;
        offer.kind = ClipboardOffer::Kind::text;
        offer.formats = {QStringLiteral("UTF8_STRING")};
        offer.text = name;
        m_watch->offer(offer);
        m_history->togglePin(m_history->list().items.constFirst());
    }
    void changeLast() override { m_history->togglePin(m_history->list().pinned().constFirst()); }
    QStringList shown() const override
    {
        return namesOf(m_history->list().pinned(), [](const ClipItem& item) { return item.text; });
    }
    void listen(QObject* view, const std::function<void()>& repaint) override
    {
        QObject::connect(m_history.get(), &ClipboardHistory::listChanged, view, repaint);
    }

private:
    OwnPrefs m_prefs{QStringLiteral("failed-saves-clipboard")};
    FakeClipboardWatch* m_watch = nullptr;
    QDateTime m_now = QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
    std::unique_ptr<ClipboardHistory> m_history;
};

class QuickTools final : public StoreCase, public QuickToolsStore::Surroundings {
public:
    void open(const QString& folder) override
    {
        m_store = std::make_unique<QuickToolsStore>(QDir(folder).filePath(QStringLiteral("quick-tools.json")), *this);
    }
    void add(const QString& name) override { m_store->addShortcut(name); }
    void changeLast() override { m_store->remove(m_store->favorites().constLast()); }
    QStringList shown() const override
    {
        return namesOf(m_store->favorites(), [](const FavoriteToolAction& f) { return f.title; });
    }
    void listen(QObject* view, const std::function<void()>& repaint) override
    {
        QObject::connect(m_store.get(), &QuickToolsStore::favoritesChanged, view, repaint);
    }

private:
    std::optional<QString> choose(FavoriteToolAction::Kind) override { return std::nullopt; }
    void closePanel() override {}
    void runShortcut(const ShortcutButton&) override {}

    std::unique_ptr<QuickToolsStore> m_store;
};

class Layouts final : public StoreCase {
public:
    Layouts()
    {
        m_ws.screenList = {{QStringLiteral("a"), QRect(0, 0, 1440, 900), QRect(0, 0, 1440, 900), true}};
        m_entries.add(QStringLiteral("Editor"), QStringLiteral("Editor"));
        m_ws.add(QStringLiteral("Editor"), QStringLiteral("a"), QRect(0, 0, 100, 100));
    }
    void open(const QString& folder) override
    {
        m_wm.reset();
        m_wm = std::make_unique<WindowManager>(m_ws, m_entries, *m_prefs.prefs, QDir(folder).filePath(QStringLiteral("layouts.json")));
    }
    void add(const QString& name) override { m_wm->saveLayout(name); }
    void changeLast() override { m_wm->deleteLayout(m_wm->layouts().constLast()); }
    QStringList shown() const override
    {
        return namesOf(m_wm->layouts(), [](const WindowLayout& l) { return l.name; });
    }
    void listen(QObject* view, const std::function<void()>& repaint) override
    {
        QObject::connect(m_wm.get(), &WindowManager::layoutsChanged, view, repaint);
    }
    QString message() const { return m_wm->lastMessageText(); }

private:
    OwnPrefs m_prefs{QStringLiteral("failed-saves-layouts")};
    FakeWindowSystem m_ws{true};
    FakeDesktopEntries m_entries;
    std::unique_ptr<WindowManager> m_wm;
};

std::unique_ptr<StoreCase> storeCase(const QString& kind)
{
    if (kind == QLatin1String("snippets"))
        return std::make_unique<Snippets>();
    if (kind == QLatin1String("tasks"))
        return std::make_unique<Tasks>();
    if (kind == QLatin1String("notes"))
        return std::make_unique<Notes>();
    if (kind == QLatin1String("pinned clips"))
        return std::make_unique<PinnedClips>();
    if (kind == QLatin1String("quick tools"))
        return std::make_unique<QuickTools>();
    return std::make_unique<Layouts>();
}

/// How the disk refuses: full, or read-only; and the reason the user reads.
struct Disk {
    bool readOnly = false;
    QString reason() const
    {
        return readOnly ? QStringLiteral("der Datenträger ist nur lesbar") : QStringLiteral("kein Platz auf dem Datenträger");
    }
    bool spoil(const QString& folder) const { return readOnly ? FullDisk::setReadOnly(folder, true) : FullDisk::fill(folder); }
    bool mend(const QString& folder) const
    {
        return readOnly ? FullDisk::setReadOnly(folder, false) : QFile::remove(QDir(folder).filePath(QStringLiteral("fill")));
    }
};

void addDisks()
{
    QTest::addColumn<bool>("readOnly");
}

} // namespace

class TstFailedSaves final : public QObject {
    Q_OBJECT

    QList<Toast> m_toasts;

    /// A line of a view that says what is not saved: shown, with the reason.
    static bool says(const QLabel* line, const QString& text)
    {
        if (!line || line->isHidden() || line->text() != text)
            qWarning() << "the line reads" << (line ? line->text() : QString()) << (line && line->isHidden() ? "(hidden)" : "")
                       << "instead of" << text;
        return line && !line->isHidden() && line->text() == text;
    }

private Q_SLOTS:
    void init()
    {
        m_toasts.clear();
        SaveReport::resetForTesting();
        Toasts::setPresenter([this](const Toast& t, double) { m_toasts << t; });
    }
    void cleanup() { Toasts::setPresenter({}); }

    void aFailedSaveTakesBackTheEntry_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("adding");
        QTest::addColumn<QString>("label");
        addDisks();
        // The sentence agrees with its name: "Textbausteine konnten …".
        const struct {
            const char* kind;
            const char* label;
        } stores[] = {{"snippets", "Textbausteine konnten"},      {"tasks", "Heute konnte"},
                      {"notes", "Notizblock konnte"},            {"pinned clips", "Angeheftete Texte konnten"},
                      {"quick tools", "Werkzeugfavoriten konnten"}, {"layouts", "Fensteranordnungen konnten"}};
        for (const auto& store : stores) {
            for (const bool readOnly : {false, true}) {
                const char* disk = readOnly ? "read-only" : "full";
                QTest::addRow("%s add, %s", store.kind, disk)
                    << QString::fromLatin1(store.kind) << true << QString::fromUtf8(store.label) << readOnly;
                QTest::addRow("%s remove, %s", store.kind, disk)
                    << QString::fromLatin1(store.kind) << false << QString::fromUtf8(store.label) << readOnly;
            }
        }
    }
    void aFailedSaveTakesBackTheEntry()
    {
        QUELLIX_RUN_ON_FULL_DISK(256);
        QFETCH(QString, kind);
        QFETCH(bool, adding);
        QFETCH(QString, label);
        QFETCH(bool, readOnly);
        const Disk disk{readOnly};
        const QString folder = FullDisk::folder();
        std::unique_ptr<StoreCase> store = storeCase(kind);
        store->open(folder);
        store->add(QStringLiteral("eins"));
        store->add(QStringLiteral("zwei"));
        const QStringList onDisk = store->shown();
        QCOMPARE(onDisk.size(), 2);
        QVERIFY(m_toasts.isEmpty());

        QVERIFY(disk.spoil(folder));
        // What a view reads each time it hears of a change: the last reading
        // is what it shows.
        QObject view;
        std::optional<QStringList> seen;
        store->listen(&view, [&] { seen = store->shown(); });
        // Twice: each failure of the user's action is said, the second as
        // the first.
        for (int attempt = 1; attempt <= 2; ++attempt) {
            seen.reset();
            if (adding)
                store->add(QStringLiteral("drei"));
            else
                store->changeLast();
            QCOMPARE(m_toasts.size(), attempt);
            QCOMPARE(m_toasts.constLast().text, label + QStringLiteral(" nicht gespeichert werden: ") + disk.reason());
            // The view heard of it after the entry was taken back.
            QVERIFY2(seen.has_value(), "no view heard of the change");
            QCOMPARE(*seen, onDisk);
            QCOMPARE(store->shown(), onDisk);
        }
        if (auto* snippets = dynamic_cast<Snippets*>(store.get()); snippets && adding)
            QCOMPARE(snippets->m_refused, QStringLiteral("Der Textbaustein wurde nicht gespeichert: ") + disk.reason() + QLatin1Char('.'));
        if (auto* layouts = dynamic_cast<Layouts*>(store.get()); layouts && adding)
            QCOMPARE(layouts->message(), QStringLiteral("«drei» wurde nicht gesichert"));

        QVERIFY(disk.mend(folder));
        store->open(folder);
        QCOMPARE(store->shown(), onDisk);
    }

    void textBeingWrittenStays_data()
    {
        QTest::addColumn<QString>("road");
        addDisks();
        for (const char* road : {"notepad", "today note", "quick note to note", "quick note as task", "todo tile",
                                 "tasks card", "snippet form"}) {
            QTest::addRow("%s, full", road) << QString::fromLatin1(road) << false;
            QTest::addRow("%s, read-only", road) << QString::fromLatin1(road) << true;
        }
    }
    void textBeingWrittenStays()
    {
        // Typed into the view the user writes in, on a disk that takes
        // nothing: the text stays where it was typed, a line there says that
        // it is not saved and why, nothing says it was; once the disk takes
        // it again, the next save keeps it.
        QUELLIX_RUN_ON_FULL_DISK(256);
        QFETCH(QString, road);
        QFETCH(bool, readOnly);
        const Disk disk{readOnly};
        const QString folder = FullDisk::folder();
        const QString typed = QStringLiteral("Offerte an Frau Keller");
        const QString notSaved = QStringLiteral("Nicht gespeichert: ") + disk.reason();
        const QString todayFile = QDir(folder).filePath(QStringLiteral("today.json"));

        if (road == QLatin1String("notepad")) {
            Notes notes;
            notes.open(folder);
            notes.add(QStringLiteral("Einkauf"));
            Scratchpad& pad = notes.pad();
            ScratchpadView view(pad);
            QVERIFY(view.unsavedLine()->isHidden());
            QVERIFY(disk.spoil(folder));
            QSignalSpy marked(&pad, &Scratchpad::unsavedChanged);
            QTest::keyClicks(view.editor(), typed);
            QVERIFY(marked.wait());
            QCOMPARE(view.editor()->toPlainText(), typed);
            // Still the editor's own text: Ctrl+Z takes back what was typed.
            QVERIFY(view.editor()->document()->isUndoAvailable());
            QVERIFY(says(view.unsavedLine(), notSaved));
            QCOMPARE(m_toasts.size(), 1);
            QVERIFY(disk.mend(folder));
            QVERIFY(pad.save().done());
            QVERIFY(view.unsavedLine()->isHidden());
            notes.open(folder);
            QCOMPARE(notes.shown(), QStringList{QStringLiteral("Einkauf/") + typed});
            return;
        }
        if (road == QLatin1String("snippet form")) {
            SnippetService service(SnippetService::Parts{std::make_unique<FakeKeyWatch>(), [](const QString&, int) { return true; },
                                                         [] { return QDateTime::currentDateTime(); },
                                                         QDir(folder).filePath(QStringLiteral("snippets.json"))});
            service.start();
            SnippetSettings form(service);
            QVERIFY(disk.spoil(folder));
            QTest::keyClicks(form.triggerField(), QStringLiteral(";ok"));
            QTest::keyClicks(form.textField(), typed);
            QTest::mouseClick(form.addButton(), Qt::LeftButton);
            QCOMPARE(form.triggerField()->text(), QStringLiteral(";ok"));
            QCOMPARE(form.textField()->toPlainText(), typed);
            QVERIFY(says(form.errorLabel(), QStringLiteral("Der Textbaustein wurde nicht gespeichert: ") + disk.reason()
                                                + QLatin1Char('.')));
            QVERIFY(service.snippets().isEmpty());
            QVERIFY(disk.mend(folder));
            QTest::mouseClick(form.addButton(), Qt::LeftButton);
            QVERIFY(form.textField()->toPlainText().isEmpty());
            QCOMPARE(service.snippets().size(), 1);
            return;
        }

        std::unique_ptr<TodayStore> today = TodayStore::makeForTesting(todayFile);
        QVERIFY(today->saveNow());
        OwnPrefs prefs(QStringLiteral("failed-saves-quick-note"));
        QSignalSpy added(today.get(), &TodayStore::taskAdded);
        const auto reopened = [&] { return TodayStore::makeForTesting(todayFile); };
        QVERIFY(disk.spoil(folder));

        if (road == QLatin1String("today note")) {
            NoteCard card(*today);
            QSignalSpy marked(today.get(), &TodayStore::unsavedChanged);
            QTest::keyClicks(card.editor(), typed);
            QVERIFY(marked.wait());
            QCOMPARE(card.editor()->toPlainText(), typed);
            QCOMPARE(today->data().note, typed);
            QVERIFY(says(card.unsavedLine(), notSaved));
            QVERIFY(reopened()->data().note.isEmpty());
            QVERIFY(disk.mend(folder));
            QVERIFY(today->saveNow());
            QVERIFY(card.unsavedLine()->isHidden());
            QCOMPARE(reopened()->data().note, typed);
            return;
        }
        if (road.startsWith(QLatin1String("quick note"))) {
            const bool asTask = road.endsWith(QLatin1String("task"));
            QuickNoteTile tile(*today, *prefs.prefs);
            auto* field = tile.findChild<QLineEdit*>(QStringLiteral("noteInput"));
            auto* line = tile.findChild<QLabel*>(QStringLiteral("noteLine"));
            auto* button = tile.findChild<QWidget*>(asTask ? QStringLiteral("asTask") : QStringLiteral("toNote"));
            QVERIFY(field && line && button);
            QTest::keyClicks(field, typed);
            QTest::mouseClick(button, Qt::LeftButton);
            // Not «In der Notiz: …» / «Aufgabe: …»: nothing reached the disk.
            QVERIFY(says(line, notSaved));
            QCOMPARE(field->text(), typed);
            QCOMPARE(prefs.prefs->noteDraft(), typed);
            QVERIFY(today->data().note.isEmpty());
            QVERIFY(today->data().tasks.isEmpty());
            QVERIFY(added.isEmpty());
            QCOMPARE(m_toasts.size(), 1);
            QVERIFY(disk.mend(folder));
            QTest::mouseClick(button, Qt::LeftButton);
            QCOMPARE(line->text(), (asTask ? QStringLiteral("Aufgabe: ") : QStringLiteral("In der Notiz: ")) + typed);
            QVERIFY(field->text().isEmpty());
            // Once, not twice.
            if (asTask)
                QCOMPARE(reopened()->data().tasks.size(), 1);
            else
                QCOMPARE(reopened()->data().note, typed);
            return;
        }
        // The island's to-do tile and the Heute window's task field.
        std::unique_ptr<QWidget> view;
        QLineEdit* field = nullptr;
        QLabel* line = nullptr;
        if (road == QLatin1String("todo tile")) {
            view = std::make_unique<TodoTile>(*today);
            field = view->findChild<QLineEdit*>(QStringLiteral("newTask"));
            line = view->findChild<QLabel*>(QStringLiteral("notSaved"));
        } else {
            auto card = std::make_unique<TasksCard>(*today);
            field = card->field();
            line = card->notSavedLine();
            view = std::move(card);
        }
        QVERIFY(field && line);
        QTest::keyClicks(field, typed);
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(field->text(), typed);
        QVERIFY(says(line, notSaved));
        QVERIFY(today->data().tasks.isEmpty());
        QVERIFY(added.isEmpty());
        // Return again: said again.
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(m_toasts.size(), 2);
        QVERIFY(disk.mend(folder));
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(field->text().isEmpty());
        QVERIFY(line->isHidden());
        QCOMPARE(added.size(), 1);
        QCOMPARE(reopened()->data().tasks.size(), 1);
    }
};

QTEST_MAIN(TstFailedSaves)
#include "tst_failed_saves.moc"
