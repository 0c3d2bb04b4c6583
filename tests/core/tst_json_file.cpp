#include "core/json_file.h"

#include "core/notices.h"
#include "core/regular_file.h"
#include "unprivileged.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <climits>

namespace {

struct Note {
    QString text;
    QDateTime when;
    qint64 count = 0;

    QJsonValue toJson() const
    {
        return QJsonObject{{QStringLiteral("text"), text},
                           {QStringLiteral("when"), JsonDate::encode(when)},
                           {QStringLiteral("count"), count}};
    }
    static std::optional<Note> fromJson(const QJsonValue& json)
    {
        if (!json.isObject())
            return std::nullopt;
        const QJsonObject o = json.toObject();
        auto text = JsonField::required<QString>(o, QStringLiteral("text"));
        auto when = JsonField::required<QDateTime>(o, QStringLiteral("when"));
        auto count = JsonField::optional<qint64>(o, QStringLiteral("count"), 0);
        if (!text || !when || !count)
            return std::nullopt;
        return Note{*text, *when, *count};
    }
};

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class TestJsonFile final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundTripAndFormat();
    void undecodableFiles_data();
    void undecodableFiles();
    void saveIntoMissingFolder();
    void saveOverFolderFails();
    void listOfRecords();
    void unreadableFileIsNeverEmpty_data();
    void unreadableFileIsNeverEmpty();
    void oversizedFileIsNotRead();
    void leftoversOfAnUnfinishedWrite();
    void whatStandsAtThePath_data();
    void whatStandsAtThePath();
};

void TestJsonFile::roundTripAndFormat()
{
    QTemporaryDir tmp;
    JSONFile<Note> file(tmp.filePath(QStringLiteral("note.json")));
    const Note note{QStringLiteral("a/b"), QDateTime(QDate(2026, 12, 15), QTime(8, 30, 5, 750), Qt::UTC), 3};
    QVERIFY(file.save(note));
    const QByteArray first = readAll(file.url());
    QVERIFY(first.contains("\"text\": \"a\\/b\""));
    QVERIFY(first.contains("\"2026-12-15T08:30:05Z\""));
    // Keys sorted, several lines.
    QVERIFY(first.indexOf("\"count\"") < first.indexOf("\"text\"")
            && first.indexOf("\"text\"") < first.indexOf("\"when\""));
    QVERIFY(first.count('\n') >= 4);

    auto loaded = file.load();
    QVERIFY(loaded);
    QCOMPARE(loaded->text, QStringLiteral("a/b"));
    QCOMPARE(loaded->when, QDateTime(QDate(2026, 12, 15), QTime(8, 30, 5), Qt::UTC));

    QVERIFY(file.save(note));
    QCOMPARE(readAll(file.url()), first);
}

void TestJsonFile::undecodableFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("setAside");
    QTest::newRow("empty file") << QByteArray() << false;
    QTest::newRow("invalid json") << QByteArray("{\"text\": ") << true;
    QTest::newRow("array for a record") << QByteArray("[]") << true;
    QTest::newRow("missing key") << QByteArray("{\"text\":\"x\"}") << true;
    QTest::newRow("date not ISO") << QByteArray("{\"text\":\"x\",\"when\":\"gestern\"}") << true;
}

void TestJsonFile::undecodableFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, setAside);
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("note.json"));
    writeAll(path, content);
    JSONFile<Note> file(path);
    QVERIFY(!file.load());
    const QStringList aside = QDir(tmp.path()).entryList({QStringLiteral("note.json.unreadable-*")});
    QCOMPARE(aside.size(), setAside ? 1 : 0);
    if (setAside) {
        // The user's bytes are kept, and a later save cannot overwrite them.
        QCOMPARE(readAll(tmp.filePath(aside.first())), content);
        QVERIFY(file.save(Note{QStringLiteral("neu"), QDateTime::currentDateTimeUtc(), 0}));
        QCOMPARE(readAll(tmp.filePath(aside.first())), content);
    }
}

void TestJsonFile::saveIntoMissingFolder()
{
    QTemporaryDir tmp;
    JSONFile<Note> file(tmp.filePath(QStringLiteral("a/b/note.json")));
    QVERIFY(!file.load());
    QVERIFY(file.save(Note{QStringLiteral("x"), QDateTime::currentDateTimeUtc(), 1}));
    QVERIFY(file.load());
}

void TestJsonFile::saveOverFolderFails()
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("folder"));
    QDir().mkpath(path + QStringLiteral("/inner"));
    JSONFile<Note> file(path);
    QString error;
    QVERIFY(!file.save(Note{QStringLiteral("x"), QDateTime::currentDateTimeUtc(), 1}, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(QFileInfo(path + QStringLiteral("/inner")).isDir());
}

void TestJsonFile::listOfRecords()
{
    QTemporaryDir tmp;
    JSONFile<QList<Note>> file(tmp.filePath(QStringLiteral("notes.json")));
    const QDateTime t(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
    QVERIFY(file.save({Note{QStringLiteral("a"), t, 1}, Note{QStringLiteral("b"), t, 2}}));
    auto loaded = file.load();
    QVERIFY(loaded);
    QCOMPARE(loaded->size(), 2);
    QCOMPARE(loaded->at(1).text, QStringLiteral("b"));
}

void TestJsonFile::unreadableFileIsNeverEmpty_data()
{
    QTest::addColumn<bool>("folderWritable");
    QTest::newRow("set aside") << true;
    QTest::newRow("folder read-only: refused") << false;
}

void TestJsonFile::unreadableFileIsNeverEmpty()
{
    QUELLIX_RUN_UNPRIVILEGED();
    QFETCH(bool, folderWritable);
    Notices::resetForTesting();
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("today.json"));
    const QByteArray mine(R"({"count":3,"text":"meins","when":"2026-12-15T08:30:00Z"})");
    writeAll(path, mine);
    QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner)); // mode 0200
    if (!folderWritable)
        QVERIFY(QFile::setPermissions(tmp.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    JSONFile<Note> file(path);
    QVERIFY(!file.load());
    QString error;
    const bool saved = file.save(Note{QStringLiteral("leer"), QDateTime::currentDateTimeUtc(), 0}, &error);
    QVERIFY(QFile::setPermissions(tmp.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QCOMPARE(Notices::posted().size(), 1);
    QString kept = path;
    if (folderWritable) {
        // The unreadable file now lies beside, untouched; the save starts a new one.
        const QStringList aside = QDir(tmp.path()).entryList({QStringLiteral("today.json.unreadable-*")});
        QCOMPARE(aside.size(), 1);
        kept = tmp.filePath(aside.first());
        QVERIFY(saved);
        QVERIFY(Notices::posted().constFirst().contains(kept));
    } else {
        QVERIFY(!saved);
        QVERIFY(!error.isEmpty());
        QVERIFY(Notices::posted().constFirst().contains(path));
    }
    QVERIFY(QFile::setPermissions(kept, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QCOMPARE(readAll(kept), mine);
}


void TestJsonFile::oversizedFileIsNotRead()
{
    // A list far past the limit, of records that would each decode: it is
    // set aside unread, the user told, and the owner starts empty.
    Notices::resetForTesting();
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("notes.json"));
    const QByteArray record(R"({"count":1,"text":"Einkaufsliste für den Samstag","when":"2026-12-15T08:30:00Z"},)");
    QByteArray content = "[";
    while (content.size() <= JsonFileIO::defaultMaxBytes)
        content += record;
    content.chop(1);
    content += "]";
    writeAll(path, content);
    JSONFile<QList<Note>> file(path);
    QVERIFY(!file.load());
    const QStringList aside = QDir(tmp.path()).entryList({QStringLiteral("notes.json.unreadable-*")});
    QCOMPARE(aside.size(), 1);
    QCOMPARE(QFileInfo(tmp.filePath(aside.first())).size(), content.size());
    QCOMPARE(Notices::posted().size(), 1);
    QVERIFY2(Notices::posted().constFirst().contains(QStringLiteral("MB zu gross zum Lesen")), qPrintable(Notices::posted().constFirst()));
    // Its own limit lets an owner read more, and so does none at all.
    QVERIFY(JSONFile<QList<Note>>(tmp.filePath(aside.first()), 2 * JsonFileIO::defaultMaxBytes).load());
    const RegularFile::Contents whole = RegularFile::read(tmp.filePath(aside.first()), LLONG_MAX);
    QCOMPARE(int(whole.status), int(RegularFile::Status::file));
    QCOMPARE(whole.bytes, content);
}

void TestJsonFile::leftoversOfAnUnfinishedWrite()
{
    // What a write killed midway leaves beside the file goes once nothing
    // has touched it for a while; a write under way and the user's own
    // copies stay, a copy named with six letters as well.
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("notes.json"));
    writeAll(path, "[]");
    const QStringList left{QStringLiteral("notes.json.quellix-aBcDeF"), QStringLiteral("notes.json.quellix-new-Xy12Zq"),
                           QStringLiteral("notes.json.new-Xy12Zq")};
    const QStringList kept{QStringLiteral("notes.json.quellix-QwErTy"), QStringLiteral("notes.json.backup.1"),
                           QStringLiteral("notes.json.backup"), QStringLiteral("notes.json.aBcDeF"),
                           QStringLiteral("notes.json.quellix-aBcDe"), QStringLiteral("notes.json.quellix-aB-DeF"),
                           QStringLiteral("notes.json.quellix-äBcDeF"),
                           QStringLiteral("notes.json.unreadable-20260101T000000Z"), QStringLiteral("other.json.quellix-aBcDeF")};
    const QDateTime old = QDateTime::currentDateTimeUtc().addSecs(-3600);
    for (const QString& name : left + kept) {
        writeAll(tmp.filePath(name), "[{\"text\":");
        if (name != QStringLiteral("notes.json.quellix-QwErTy")) { // that one is being written now
            QFile f(tmp.filePath(name));
            QVERIFY(f.open(QIODevice::ReadWrite) && f.setFileTime(old, QFileDevice::FileModificationTime));
        }
    }
    QVERIFY(JSONFile<QList<Note>>(path).load());
    for (const QString& name : left)
        QVERIFY2(!QFile::exists(tmp.filePath(name)), qPrintable(name));
    for (const QString& name : kept)
        QVERIFY2(QFile::exists(tmp.filePath(name)), qPrintable(name));
}

void TestJsonFile::whatStandsAtThePath_data()
{
    // What a reader finds at a data file's name, and what it makes of it
    // without ever waiting: a FIFO with no writer would hold up a blocking
    // open (and every store behind it) for good.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("refuseLinks");
    QTest::addColumn<int>("status");
    const int file = int(RegularFile::Status::file);
    const int missing = int(RegularFile::Status::missing);
    const int other = int(RegularFile::Status::notRegular);
    QTest::newRow("file") << "file" << false << file;
    QTest::newRow("link to a file") << "link" << false << file;
    QTest::newRow("link to a file, links refused") << "link" << true << other;
    QTest::newRow("nothing") << "none" << false << missing;
    QTest::newRow("link to nothing") << "dangling" << false << missing;
    QTest::newRow("folder") << "folder" << false << other;
    QTest::newRow("fifo") << "fifo" << false << other;
    QTest::newRow("link to a fifo") << "fifolink" << false << other;
    QTest::newRow("larger than the limit") << "large" << false << int(RegularFile::Status::tooLarge);
}

void TestJsonFile::whatStandsAtThePath()
{
    QFETCH(QString, kind);
    QFETCH(bool, refuseLinks);
    QFETCH(int, status);
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("notes.json"));
    const QString real = tmp.filePath(QStringLiteral("real.json"));
    const QString fifo = tmp.filePath(QStringLiteral("fifo"));
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    writeAll(real, "[]");
    if (kind == QLatin1String("file"))
        writeAll(path, "[]");
    else if (kind == QLatin1String("link"))
        QVERIFY(QFile::link(real, path));
    else if (kind == QLatin1String("dangling"))
        QVERIFY(QFile::link(tmp.filePath(QStringLiteral("gone.json")), path));
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(path));
    else if (kind == QLatin1String("fifo"))
        QVERIFY(QFile::rename(fifo, path));
    else if (kind == QLatin1String("fifolink"))
        QVERIFY(QFile::link(fifo, path));
    else if (kind == QLatin1String("large"))
        writeAll(path, QByteArray(65, '['));
    const RegularFile::Contents read = RegularFile::read(path, 64, refuseLinks ? RegularFile::Links::refuse : RegularFile::Links::follow);
    QCOMPARE(int(read.status), status);
    QCOMPARE(read.bytes, read.ok() ? QByteArray("[]") : QByteArray());
    // The stores' own reader takes the same road (a user's link followed).
    QCOMPARE(JsonFileIO::read(path, 64).has_value(), read.ok() || refuseLinks);
}

QTEST_GUILESS_MAIN(TestJsonFile)
#include "tst_json_file.moc"
