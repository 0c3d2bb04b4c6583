#include "core/hot_keys.h"
#include "core/notices.h"
#include "features/snippets/snippet_service.h"
#include "platform/fake/key_watch_fake.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Typed {
    QString text;
    int backspaces;
    friend bool operator==(const Typed&, const Typed&) = default;
};

constexpr quint32 kReturn = 36, kTab = 48, kEscape = 53, kLeft = 123, kBackspace = 51, kV = 9, kA = 0;

} // namespace

class TstSnippetService final : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_file;
    FakeKeyWatch* m_keys = nullptr;
    QList<Typed> m_typed;
    QDateTime m_now;
    std::unique_ptr<SnippetService> m_service;

    void make()
    {
        auto keys = std::make_unique<FakeKeyWatch>();
        m_keys = keys.get();
        m_service = std::make_unique<SnippetService>(SnippetService::Parts{
            std::move(keys),
            [this](const QString& text, int backspaces) {
                m_typed.append({text, backspaces});
                return true;
            },
            [this] { return m_now; }, m_file});
    }

    void writeFile(const QByteArray& bytes)
    {
        QFile f(m_file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QByteArray fileBytes() const
    {
        QFile f(m_file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    /// Each character as one key with shift where a keyboard needs it.
    void type(const QString& keys, quint32 modifiers = 0)
    {
        for (const QChar c : keys) {
            m_keys->press(kA, modifiers | (c.isUpper() ? Shortcut::shift : 0), QString(c));
            m_now = m_now.addMSecs(30);
        }
    }

    void startWithAdr()
    {
        make();
        m_service->start();
        QCOMPARE(m_service->add(QStringLiteral(";adr"), QStringLiteral("Gasse 1, 8000 Zürich")), std::nullopt);
    }

private Q_SLOTS:
    void init()
    {
        m_file = m_dir.filePath(QStringLiteral("snippets.json"));
        QFile::remove(m_file);
        for (const QString& name : QDir(m_dir.path()).entryList(QDir::Files))
            QFile::remove(m_dir.filePath(name));
        m_typed.clear();
        m_now = QDateTime(QDate(2026, 3, 5), QTime(9, 15));
        Notices::resetForTesting();
    }

    void addChecksInOrder()
    {
        make();
        m_service->start();
        QCOMPARE(m_service->add(QStringLiteral(" ;Adr\t"), QStringLiteral("Gasse 1")), std::nullopt);
        QCOMPARE(m_service->snippets().constFirst().trigger, QStringLiteral(";adr"));
        QCOMPARE(m_service->add(QStringLiteral(";a"), QStringLiteral("x")),
                 QStringLiteral("Kollidiert mit «;adr»: ein Kürzel darf nicht der Anfang eines anderen sein."));
        // The collision comes before the empty text.
        QCOMPARE(m_service->add(QStringLiteral(";adresse"), QString()),
                 QStringLiteral("Kollidiert mit «;adr»: ein Kürzel darf nicht der Anfang eines anderen sein."));
        QCOMPARE(m_service->add(QStringLiteral("adr"), QStringLiteral("x")),
                 QStringLiteral("Das Kürzel beginnt mit «;» und hat mindestens einen Buchstaben, ohne Leerzeichen."));
        QCOMPARE(m_service->add(QStringLiteral(";neu"), QString()), QStringLiteral("Der Text ist leer."));
        QCOMPARE(m_service->add(QStringLiteral(";leer"), QStringLiteral("  ")), std::nullopt);
        QCOMPARE(m_service->snippets().size(), 2);
        const QJsonArray saved = QJsonDocument::fromJson(fileBytes()).array();
        QCOMPARE(saved.size(), 2);
        QCOMPARE(saved.at(1).toObject().value("text").toString(), QStringLiteral("  "));

        m_service->remove(m_service->snippets().constFirst().id);
        QVERIFY(!fileBytes().contains(";adr"));
        type(QStringLiteral(";adr"));
        QVERIFY(m_typed.isEmpty());
    }

    void triggerExpandsInPlace()
    {
        make();
        m_service->start();
        QCOMPARE(m_service->add(QStringLiteral(";heute"), QStringLiteral("{wochentag}, {datum} {zeit}")), std::nullopt);
        type(QStringLiteral("Gruss ;heute"));
        QCOMPARE(m_typed, (QList<Typed>{{QStringLiteral("Donnerstag, 05.03.2026 09:15"), 6}}));
    }

    void keysBetweenBreakTheTrigger_data()
    {
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<quint32>("modifiers");
        QTest::addColumn<QString>("characters");
        QTest::addColumn<bool>("expands");
        QTest::newRow("arrow") << int(kLeft) << 0u << QString() << false;
        QTest::newRow("return") << int(kReturn) << 0u << QStringLiteral("\r") << false;
        QTest::newRow("tab") << int(kTab) << 0u << QStringLiteral("\t") << false;
        QTest::newRow("escape") << int(kEscape) << 0u << QStringLiteral("\x1b") << false;
        QTest::newRow("ctrl+v") << int(kV) << Shortcut::control << QStringLiteral("v") << false;
        QTest::newRow("super key") << int(kV) << Shortcut::command << QStringLiteral("v") << false;
        QTest::newRow("modifier alone") << -1 << Shortcut::shift << QString() << true;
    }

    void keysBetweenBreakTheTrigger()
    {
        QFETCH(int, keyCode);
        QFETCH(quint32, modifiers);
        QFETCH(QString, characters);
        QFETCH(bool, expands);
        startWithAdr();
        type(QStringLiteral(";ad"));
        m_keys->press(quint32(keyCode), modifiers, characters);
        type(QStringLiteral("r"));
        QCOMPARE(m_typed.size(), expands ? 1 : 0);
    }

    void clicksWindowChangesAndBackspace()
    {
        startWithAdr();
        type(QStringLiteral(";ad"));
        m_keys->click();
        type(QStringLiteral("r"));
        type(QStringLiteral(";ad"));
        m_service->windowChanged();
        type(QStringLiteral("r"));
        QVERIFY(m_typed.isEmpty());
        type(QStringLiteral(";adx"));
        m_keys->press(kBackspace, 0, QStringLiteral("\b"));
        type(QStringLiteral("r"));
        QCOMPARE(m_typed.size(), 1);
        QCOMPARE(m_typed.constFirst().backspaces, 4);
    }

    void shiftedTriggerExpands()
    {
        make();
        m_service->start();
        QCOMPARE(m_service->add(QStringLiteral(";mfg"), QStringLiteral("Freundliche Grüsse")), std::nullopt);
        // ";" is Shift+, on a German keyboard.
        m_keys->press(43, Shortcut::shift, QStringLiteral(";"));
        type(QStringLiteral("mfg"));
        QCOMPARE(m_typed.size(), 1);
    }

    void keysRightAfterAnExpansionAreIgnored()
    {
        startWithAdr();
        type(QStringLiteral(";adr"));
        // The service's own keys and the user's own within the busy time neither match nor reset.
        type(QStringLiteral(";adr"));
        QCOMPARE(m_typed.size(), 1);
        m_now = m_now.addMSecs(SnippetService::busyMs);
        type(QStringLiteral(";adr"));
        QCOMPARE(m_typed.size(), 2);
    }

    void restartKeepsTheListInMemory()
    {
        startWithAdr();
        m_service->stop();
        QVERIFY(!m_service->isWatching());
        writeFile("[]");
        m_service->start();
        QVERIFY(m_service->isWatching());
        QCOMPARE(m_service->snippets().size(), 1);
        type(QStringLiteral(";adr"));
        QCOMPARE(m_typed.size(), 1);
    }

    void damagedFileIsSetAsideBeforeTheNextSave_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("not json") << QByteArray("[{\"id\": ");
        QTest::newRow("missing text") << QByteArray(R"([{"id":"5E0A34A3-0B39-4C84-9F2C-2D7B0B6F1C11","trigger":";adr"}])");
    }

    void damagedFileIsSetAsideBeforeTheNextSave()
    {
        QFETCH(QByteArray, bytes);
        writeFile(bytes);
        make();
        m_service->start();
        QVERIFY(m_service->snippets().isEmpty());
        QCOMPARE(m_service->add(QStringLiteral(";neu"), QStringLiteral("x")), std::nullopt);
        const QStringList aside = QDir(m_dir.path()).entryList({QStringLiteral("snippets.json.unreadable-*")});
        QCOMPARE(aside.size(), 1);
        QFile kept(m_dir.filePath(aside.constFirst()));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), bytes);
    }

    void storedBadTriggersAreDropped()
    {
        writeFile(R"([{"id":"5E0A34A3-0B39-4C84-9F2C-2D7B0B6F1C11","trigger":"","text":"bei jeder Taste"},
                      {"id":"5E0A34A3-0B39-4C84-9F2C-2D7B0B6F1C12","trigger":";adr","text":"Gasse 1"},
                      {"id":"5E0A34A3-0B39-4C84-9F2C-2D7B0B6F1C13","trigger":";a","text":"kollidiert"}])");
        make();
        m_service->start();
        QCOMPARE(m_service->snippets().size(), 1);
        QCOMPARE(Notices::posted().size(), 1);
        QVERIFY(Notices::posted().constFirst().startsWith(QStringLiteral("2 Textbausteine")));
        // Nothing is lost: the stored list lies beside the file that is used.
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("snippets.json.unreadable-*")}).size(), 1);
        QCOMPARE(QJsonDocument::fromJson(fileBytes()).array().size(), 1);
        type(QStringLiteral("x"));
        QVERIFY(m_typed.isEmpty());
        type(QStringLiteral(";adr"));
        QCOMPARE(m_typed.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TstSnippetService)
#include "tst_snippet_service.moc"
