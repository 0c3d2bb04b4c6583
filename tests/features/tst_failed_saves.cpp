// Every store whose entries the user adds, edits or removes in a view, on a
// disk that fills up: what a view shows after a save that failed is what a
// restart finds, and the view hears of it.

#include "full_disk.h"

#include "core/defaults.h"
#include "core/prefs.h"
#include "core/save_report.h"
#include "core/toasts.h"
#include "features/clipboard/clipboard_history.h"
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
#include <QSignalSpy>
#include <QTest>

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
    /// Counts the store's change signal, the one its views repaint on.
    virtual std::unique_ptr<QSignalSpy> watch() = 0;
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
    std::unique_ptr<QSignalSpy> watch() override
    {
        return std::make_unique<QSignalSpy>(m_service.get(), &SnippetService::snippetsChanged);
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
    std::unique_ptr<QSignalSpy> watch() override { return std::make_unique<QSignalSpy>(m_store.get(), &TodayStore::dataChanged); }

private:
    std::unique_ptr<TodayStore> m_store;
};

class Notes final : public StoreCase {
public:
    void open(const QString& folder) override
    {
        m_pad = std::make_unique<Scratchpad>(Scratchpad::Parts{
            QDir(folder).filePath(QStringLiteral("scratchpad.json")), folder, [] { return QDateTime::currentDateTimeUtc(); },
            [](const QString&, const QString&, const QString&) { return true; }, [] { return std::optional<QString>(); },
            [](const QString&) { return true; }});
    }
    void add(const QString& name) override
    {
        m_pad->add();
        m_pad->update(name, std::nullopt);
        (void)m_pad->save();
    }
    void changeLast() override
    {
        m_pad->setSelected(m_pad->notes().constLast().id);
        m_pad->update(QStringLiteral("umbenannt"), QStringLiteral("neuer Text"));
        (void)m_pad->save();
    }
    QStringList shown() const override
    {
        QStringList out = namesOf(m_pad->notes(), [](const ScratchNote& n) -> QString { return n.title + QLatin1Char('/') + n.text; });
        // The note in the editor is one that is there.
        if (m_pad->current() == nullptr && !m_pad->notes().isEmpty())
            out << QStringLiteral("(nichts gewählt)");
        return out;
    }
    std::unique_ptr<QSignalSpy> watch() override { return std::make_unique<QSignalSpy>(m_pad.get(), &Scratchpad::notesChanged); }

private:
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
    std::unique_ptr<QSignalSpy> watch() override
    {
        return std::make_unique<QSignalSpy>(m_history.get(), &ClipboardHistory::listChanged);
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
    std::unique_ptr<QSignalSpy> watch() override
    {
        return std::make_unique<QSignalSpy>(m_store.get(), &QuickToolsStore::favoritesChanged);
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
    std::unique_ptr<QSignalSpy> watch() override
    {
        return std::make_unique<QSignalSpy>(m_wm.get(), &WindowManager::layoutsChanged);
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

} // namespace

class TstFailedSaves final : public QObject {
    Q_OBJECT

    QList<Toast> m_toasts;

private Q_SLOTS:
    void init()
    {
        m_toasts.clear();
        SaveReport::resetForTesting();
        Toasts::setPresenter([this](const Toast& t, double) { m_toasts << t; });
    }
    void cleanup() { Toasts::setPresenter({}); }

    void aFailedSaveShowsWhatIsOnDisk_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("adding");
        QTest::addColumn<QString>("label");
        // The sentence agrees with its name: "Textbausteine konnten …".
        const struct {
            const char* kind;
            const char* label;
        } stores[] = {{"snippets", "Textbausteine konnten"},      {"tasks", "Heute konnte"},
                      {"notes", "Notizblock konnte"},            {"pinned clips", "Angeheftete Texte konnten"},
                      {"quick tools", "Werkzeugfavoriten konnten"}, {"layouts", "Fensteranordnungen konnten"}};
        for (const auto& store : stores) {
            QTest::addRow("%s add", store.kind) << QString::fromLatin1(store.kind) << true << QString::fromUtf8(store.label);
            QTest::addRow("%s change", store.kind) << QString::fromLatin1(store.kind) << false << QString::fromUtf8(store.label);
        }
    }
    void aFailedSaveShowsWhatIsOnDisk()
    {
        QUELLIX_RUN_ON_FULL_DISK(256);
        QFETCH(QString, kind);
        QFETCH(bool, adding);
        QFETCH(QString, label);
        const QString folder = FullDisk::folder();
        std::unique_ptr<StoreCase> store = storeCase(kind);
        store->open(folder);
        store->add(QStringLiteral("eins"));
        store->add(QStringLiteral("zwei"));
        const QStringList onDisk = store->shown();
        QCOMPARE(onDisk.size(), 2);
        QVERIFY(m_toasts.isEmpty());

        QVERIFY(FullDisk::fill(folder));
        const std::unique_ptr<QSignalSpy> repaint = store->watch();
        if (adding)
            store->add(QStringLiteral("drei"));
        else
            store->changeLast();
        // The user reads that it was not saved, and every view shows again
        // what is on the disk.
        QCOMPARE(m_toasts.size(), 1);
        QCOMPARE(m_toasts.constLast().text, label + QStringLiteral(" nicht gespeichert werden: kein Platz auf dem Datenträger"));
        QCOMPARE(store->shown(), onDisk);
        QVERIFY(!repaint->isEmpty());
        if (auto* snippets = dynamic_cast<Snippets*>(store.get()); snippets && adding)
            QCOMPARE(snippets->m_refused, QStringLiteral("Der Textbaustein wurde nicht gespeichert."));
        if (auto* layouts = dynamic_cast<Layouts*>(store.get()); layouts && adding)
            QCOMPARE(layouts->message(), QStringLiteral("«drei» wurde nicht gesichert"));

        QVERIFY(QFile::remove(QDir(folder).filePath(QStringLiteral("fill"))));
        store->open(folder);
        QCOMPARE(store->shown(), onDisk);
    }
};

QTEST_MAIN(TstFailedSaves)
#include "tst_failed_saves.moc"
