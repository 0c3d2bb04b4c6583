#include "features/systemtools/quick_tools_store.h"

#include "kit/json_codec.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Kind = FavoriteToolAction::Kind;

QByteArray fileWith(int count)
{
    QList<FavoriteToolAction> list;
    for (int i = 0; i < count; ++i)
        list << FavoriteToolAction{QUuid::createUuid(), QStringLiteral("Datei %1").arg(i), Kind::file, QStringLiteral("/tmp/%1").arg(i)};
    return jsonFileBytes(JsonCodec<QList<FavoriteToolAction>>::encode(list));
}

} // namespace

class TstQuickToolsStore final : public QObject, public QuickToolsStore::Surroundings {
    Q_OBJECT
    QTemporaryDir dir;
    int asked = 0;
    int closed = 0;
    std::optional<QString> answer;
    QStringList ran;

    std::optional<QString> choose(Kind) override
    {
        ++asked;
        return answer;
    }
    void closePanel() override { ++closed; }
    void runShortcut(const ShortcutButton& button) override { ran << button.name; }

    QString file() const { return dir.filePath(QStringLiteral("quick-tools.json")); }
    std::unique_ptr<QuickToolsStore> store() { return std::make_unique<QuickToolsStore>(file(), *this); }
    void writeFile(const QByteArray& bytes)
    {
        QFile f(file());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

private Q_SLOTS:
    void init()
    {
        for (const QString& name : QDir(dir.path()).entryList(QDir::Files))
            QFile::remove(dir.filePath(name));
        asked = closed = 0;
        answer.reset();
        ran.clear();
    }

    void addAndReadBack()
    {
        answer = dir.path();
        auto s = store();
        s->add(Kind::file);
        s->add(Kind::file);
        s->addShortcut(QStringLiteral("  \n Sichern \t"));
        s->addShortcut(QStringLiteral(" \n "));
        QCOMPARE(asked, 2);
        QCOMPARE(s->favorites().size(), 3);
        // The same item twice: two favourites of their own.
        QVERIFY(s->favorites().at(0).id != s->favorites().at(1).id);
        QCOMPARE(s->favorites().at(0).target, dir.path());
        QCOMPARE(s->favorites().at(0).title, QFileInfo(dir.path()).fileName());
        QCOMPARE(s->favorites().at(2).title, QStringLiteral("Sichern"));
        QCOMPARE(s->favorites().at(2).target, QStringLiteral("Sichern"));
        QCOMPARE(store()->favorites(), s->favorites());
        // A cancelled dialog changes nothing.
        answer.reset();
        s->add(Kind::application);
        QCOMPARE(s->favorites().size(), 3);
    }

    void limitOfSixteen()
    {
        // A longer list on disk loads whole; adding waits until fewer than 16 remain.
        writeFile(fileWith(20));
        auto s = store();
        QCOMPARE(s->favorites().size(), 20);
        answer = dir.path();
        s->add(Kind::file);
        QCOMPARE(asked, 0);
        QCOMPARE(s->message(), QStringLiteral("Bis zu 16 Favoriten sind möglich."));
        s->addShortcut(QStringLiteral("Noch einer"));
        QCOMPARE(s->favorites().size(), 20);
        while (s->favorites().size() > 15)
            s->remove(s->favorites().constLast());
        s->add(Kind::file);
        QCOMPARE(s->favorites().size(), 16);
    }

    void whatIsWritten()
    {
        writeFile(fileWith(3));
        auto s = store();
        QFile::remove(file());
        // A move off the end writes nothing; removing what is not there still writes.
        s->move(s->favorites().constFirst(), -1);
        QVERIFY(!QFile::exists(file()));
        QSignalSpy changed(s.get(), &QuickToolsStore::favoritesChanged);
        const FavoriteToolAction gone{QUuid::createUuid(), QStringLiteral("x"), Kind::file, QStringLiteral("/x")};
        s->remove(gone);
        QVERIFY(QFile::exists(file()));
        QCOMPARE(changed.count(), 0);
        s->move(s->favorites().constFirst(), 1);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(store()->favorites().constFirst().title, QStringLiteral("Datei 1"));
    }

    void unreadableFileIsSetAside()
    {
        QByteArray bytes = fileWith(2);
        bytes.replace("\"file\"", "\"script\"");
        writeFile(bytes);
        auto s = store();
        QVERIFY(s->favorites().isEmpty());
        const QStringList aside = QDir(dir.path()).entryList({QStringLiteral("quick-tools.json.unreadable-*")});
        QCOMPARE(aside.size(), 1);
        s->addShortcut(QStringLiteral("Neu"));
        // What the user had is still there, untouched, beside the new file.
        QFile kept(dir.filePath(aside.constFirst()));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), bytes);
        QCOMPARE(store()->favorites().size(), 1);
    }

    void performWhatIsGone_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("message");
        QTest::newRow("app") << int(Kind::application) << QStringLiteral("/nonexistent/app.desktop") << QStringLiteral("Die App ist nicht mehr vorhanden.");
        QTest::newRow("folder as app") << int(Kind::application) << QDir::tempPath() << QStringLiteral("Die App ist nicht mehr vorhanden.");
        QTest::newRow("file") << int(Kind::file) << QStringLiteral("/nonexistent/brief.txt") << QStringLiteral("Die Datei ist nicht mehr vorhanden.");
    }
    void performWhatIsGone()
    {
        QFETCH(int, kind);
        QFETCH(QString, target);
        QFETCH(QString, message);
        auto s = store();
        s->addChosen(Kind(kind), target);
        s->perform(s->favorites().constFirst());
        QCOMPARE(closed, 1);
        QCOMPARE(s->message(), message);
        QCOMPARE(s->favorites().size(), 1);
    }

    void performRunsAShortcutByItsTarget()
    {
        auto s = store();
        s->addShortcut(QStringLiteral(" Sichern "));
        FavoriteToolAction renamed = s->favorites().constFirst();
        renamed.title = QStringLiteral("Anders benannt");
        s->perform(renamed);
        QCOMPARE(closed, 1);
        QCOMPARE(ran, QStringList{"Sichern"});
        QVERIFY(s->message().isEmpty());
    }
};

QTEST_MAIN(TstQuickToolsStore)
#include "tst_quick_tools_store.moc"
