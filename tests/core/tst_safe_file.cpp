#include "core/defaults.h"
#include "core/json_file.h"
#include "core/safe_file.h"
#include "core/zip_archive.h"
#include "full_disk.h"
#include "unprivileged.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

int modeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// Takes every aside name the next seconds could produce with a folder, so
// that moving the damaged file aside must fail.
void blockAsideNames(const QString& path)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int s = -1; s <= 5; ++s)
        QVERIFY(QDir().mkpath(SafeFile::asideName(path, now.addSecs(s))));
}

struct Record {
    QString text;
    QJsonValue toJson() const { return QJsonObject{{QStringLiteral("text"), text}}; }
    static std::optional<Record> fromJson(const QJsonValue& json)
    {
        if (!json.isObject() || !json.toObject().value(QStringLiteral("text")).isString())
            return std::nullopt;
        return Record{json.toObject().value(QStringLiteral("text")).toString()};
    }
};

} // namespace

class TestSafeFile final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void setAsideMovesOnce();
    void takenAsideNameNeverOverwrites_data();
    void takenAsideNameNeverOverwrites();
    void writeKeepsModeAndLinks();
    void aLinkAnotherUserPlacedIsNeverWrittenThrough_data();
    void aLinkAnotherUserPlacedIsNeverWrittenThrough();
    void renameNeverReplaces();
    void fullDiskKeepsTheOldFile_data();
    void fullDiskKeepsTheOldFile();
    void copyNewLeavesNothingCut();
    void anUnsyncedFolderFailsTheSave_data();
    void anUnsyncedFolderFailsTheSave();
};

void TestSafeFile::setAsideMovesOnce()
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("a.json"));
    QVERIFY(writeAll(path, "kaputt"));
    const QDateTime when(QDate(2026, 12, 15), QTime(7, 30, 5), Qt::UTC);
    const auto aside = SafeFile::setAside(path, when);
    QVERIFY(aside);
    QCOMPARE(*aside, path + QStringLiteral(".unreadable-20261215T073005Z"));
    QCOMPARE(readAll(*aside), QByteArray("kaputt"));
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(!SafeFile::isProtected(path));
    // A second damaged file in the same second finds the name taken and stays.
    QVERIFY(writeAll(path, "wieder kaputt"));
    QVERIFY(!SafeFile::setAside(path, when));
    QCOMPARE(readAll(*aside), QByteArray("kaputt"));
    QCOMPARE(readAll(path), QByteArray("wieder kaputt"));
    QVERIFY(SafeFile::isProtected(path));
    QString error;
    QVERIFY(!SafeFile::write(path, "neu", &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(readAll(path), QByteArray("wieder kaputt"));
}

void TestSafeFile::takenAsideNameNeverOverwrites_data()
{
    QTest::addColumn<bool>("settingsSuite");
    QTest::newRow("data file") << false;
    QTest::newRow("settings suite") << true;
}

void TestSafeFile::takenAsideNameNeverOverwrites()
{
    QFETCH(bool, settingsSuite);
    const QByteArray damaged("{ \"text\": ");
    if (settingsSuite) {
        const QString suite = QStringLiteral("blocked");
        const QString path = Defaults::directory() + QStringLiteral("/blocked.json");
        QVERIFY(QDir().mkpath(Defaults::directory()));
        QVERIFY(writeAll(path, damaged));
        blockAsideNames(path);
        {
            Defaults d(suite);
            d.set(QStringLiteral("k"), 1);
            QCOMPARE(d.integer(QStringLiteral("k")), 1); // works on in memory
            d.sync();
        }
        QCOMPARE(readAll(path), damaged);
    } else {
        QTemporaryDir tmp;
        const QString path = tmp.filePath(QStringLiteral("note.json"));
        QVERIFY(writeAll(path, damaged));
        blockAsideNames(path);
        JSONFile<Record> file(path);
        QVERIFY(!file.load());
        QString error;
        QVERIFY(!file.save(Record{QStringLiteral("neu")}, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(readAll(path), damaged);
    }
}

void TestSafeFile::writeKeepsModeAndLinks()
{
    QTemporaryDir tmp;
    const QString fresh = tmp.filePath(QStringLiteral("sub/fresh.json"));
    QVERIFY(SafeFile::write(fresh, "1"));
    QCOMPARE(modeOf(fresh), 0600);

    const QString shared = tmp.filePath(QStringLiteral("shared.json"));
    QVERIFY(writeAll(shared, "old"));
    QVERIFY(::chmod(QFile::encodeName(shared).constData(), 0640) == 0);
    QVERIFY(SafeFile::write(shared, "new"));
    QCOMPARE(modeOf(shared), 0640);
    QCOMPARE(readAll(shared), QByteArray("new"));

    const QString link = tmp.filePath(QStringLiteral("link.json"));
    QVERIFY(QFile::link(shared, link));
    QVERIFY(SafeFile::write(link, "through the link"));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(readAll(shared), QByteArray("through the link"));

    // Asked to, the link itself gives way and its target stays as it was.
    QVERIFY(SafeFile::write(link, "in place of the link", nullptr, SafeFile::Links::replaceLink));
    QVERIFY(!QFileInfo(link).isSymLink());
    QCOMPARE(readAll(link), QByteArray("in place of the link"));
    QCOMPARE(modeOf(link), 0600);
    QCOMPARE(readAll(shared), QByteArray("through the link"));
    QCOMPARE(QDir(tmp.path()).entryList(QDir::Files).size(), 2); // no temporary left behind
}

void TestSafeFile::aLinkAnotherUserPlacedIsNeverWrittenThrough_data()
{
    QTest::addColumn<QString>("how");
    // Every export and save to a place the user picks goes one of these ways.
    QTest::newRow("a document (Notizblock, «PNG sichern»)") << "document";
    QTest::newRow("a backup archive") << "archive";
    QTest::newRow("a save that checks the file first") << "writeIf";
}

void TestSafeFile::aLinkAnotherUserPlacedIsNeverWrittenThrough()
{
    // In a shared folder another user put a link where the user exports,
    // pointing at a file of the user's: that file stays as it is; the link
    // itself is replaced (or, where the folder does not allow it, the save
    // fails and says why), as the kernel's own rule for links in shared
    // folders would have it.
    QFETCH(QString, how);
    // Root makes the shared folder, a file of the user "nobody" and its own
    // link to it; "nobody" exports to the link's place (a case of its own,
    // run once that is ready). Without root there is no second user.
    const QByteArray prepared = qgetenv("QUELLIX_SHARED_CASE");
    if (::geteuid() != 0 && prepared.isEmpty())
        QSKIP("a link of another user can only be made by root; CI runs as one user");
    std::optional<QTemporaryDir> tmp;
    QString folder = QFile::decodeName(prepared);
    if (::geteuid() == 0) {
        tmp.emplace(QStringLiteral("/tmp/quellix-shared-XXXXXX"));
        folder = tmp->path();
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
    }
    const QString shared = folder + QStringLiteral("/geteilt");
    const QString home = folder + QStringLiteral("/daheim");
    const QString mine = home + QStringLiteral("/meine-arbeit.txt");
    const QString at = shared + QStringLiteral("/export");
    if (::geteuid() == 0) {
        QVERIFY(QDir().mkpath(shared));
        QVERIFY(::chmod(QFile::encodeName(shared).constData(), 01777) == 0);
        QVERIFY(QDir().mkpath(home));
        QVERIFY(::chown(QFile::encodeName(home).constData(), Unprivileged::user, Unprivileged::user) == 0);
        QVERIFY(::chmod(QFile::encodeName(home).constData(), 0700) == 0);
        QVERIFY(writeAll(mine, "meins"));
        QVERIFY(::chown(QFile::encodeName(mine).constData(), Unprivileged::user, Unprivileged::user) == 0);
        QVERIFY(QFile::link(mine, at));
        qputenv("QUELLIX_SHARED_CASE", QFile::encodeName(folder));
        const Unprivileged::Outcome outcome = Unprivileged::rerun();
        qunsetenv("QUELLIX_SHARED_CASE");
        QVERIFY2(outcome.handled && outcome.passed, outcome.output.constData());
        QCOMPARE(readAll(mine), QByteArray("meins"));
        QVERIFY(QFileInfo(at).isSymLink());
        // The same with root as the user and "nobody" as the one who put
        // the link there: root may replace it, and does.
        QVERIFY(::chown(QFile::encodeName(mine).constData(), 0, 0) == 0);
        QVERIFY(::lchown(QFile::encodeName(at).constData(), Unprivileged::user, Unprivileged::user) == 0);
    }

    QString error;
    bool written = false;
    if (how == QLatin1String("document"))
        written = SafeFile::write(at, "neu", &error, SafeFile::Links::followTarget, SafeFile::NewFile::document);
    else if (how == QLatin1String("archive"))
        written = ZipArchive::write(at, {{QStringLiteral("a.txt"), QByteArray("neu")}}, QDateTime::currentDateTimeUtc(), &error);
    else
        written = SafeFile::writeIf(at, "neu", [] { return true; }, &error) == SafeFile::Replaced::written;
    QCOMPARE(readAll(mine), QByteArray("meins"));
    if (::geteuid() != 0) {
        // The folder lets only the link's owner replace it: refused, in words.
        QVERIFY(!written);
        QVERIFY2(error.endsWith(QStringLiteral("an ihrer Stelle liegt ein Verweis eines anderen Benutzers, den nur dieser "
                                               "ersetzen darf")),
                 qPrintable(error));
        QVERIFY(QFileInfo(at).isSymLink());
        QCOMPARE(QDir(shared).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("export")});
        return;
    }
    QVERIFY2(written, qPrintable(error));
    QVERIFY(!QFileInfo(at).isSymLink());
    QVERIFY(!readAll(at).isEmpty());
    // The user's own link is the user's choice: followed as before.
    const QString own = folder + QStringLiteral("/eigener-verweis");
    QVERIFY(QFile::link(mine, own));
    QVERIFY(SafeFile::write(own, "durch den eigenen Verweis"));
    QCOMPARE(readAll(mine), QByteArray("durch den eigenen Verweis"));
}

void TestSafeFile::renameNeverReplaces()
{
    QTemporaryDir tmp;
    const QString a = tmp.filePath(QStringLiteral("a"));
    const QString b = tmp.filePath(QStringLiteral("b"));
    QVERIFY(writeAll(a, "a"));
    QVERIFY(writeAll(b, "b"));
    QVERIFY(!SafeFile::renameNoReplace(a, b));
    QCOMPARE(readAll(b), QByteArray("b"));
    QVERIFY(QFile::remove(b));
    QVERIFY(SafeFile::renameNoReplace(a, b));
    QCOMPARE(readAll(b), QByteArray("a"));
    QVERIFY(!QFileInfo::exists(a));
}

void TestSafeFile::fullDiskKeepsTheOldFile_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("throughLink");
    // Below and above the 16 KiB a buffered writer holds back until the end.
    QTest::newRow("small") << 300 << false;
    QTest::newRow("large") << 64 * 1024 << false;
    QTest::newRow("through a link") << 300 << true;
}

void TestSafeFile::fullDiskKeepsTheOldFile()
{
    QUELLIX_RUN_ON_FULL_DISK(256);
    QFETCH(int, size);
    QFETCH(bool, throughLink);
    const QString folder = FullDisk::folder();
    const QString file = folder + QStringLiteral("/today.json");
    const QString path = throughLink ? folder + QStringLiteral("/link.json") : file;
    const QByteArray old = R"({"tasks":["eins","zwei"]})";
    QVERIFY(SafeFile::write(file, old));
    if (throughLink)
        QVERIFY(QFile::link(file, path));
    QVERIFY(FullDisk::fill(folder));

    QString error;
    QVERIFY(!SafeFile::write(path, QByteArray(size, 'x'), &error));
    QCOMPARE(readAll(file), old);
    QCOMPARE(error, QStringLiteral("«") + path + QStringLiteral("» lässt sich nicht schreiben: kein Platz auf dem Datenträger"));
    QCOMPARE(SafeFile::reasonIn(error), QStringLiteral("kein Platz auf dem Datenträger"));
    // Nothing of the attempt is left to take the place the user needs.
    QStringList expected{QStringLiteral("fill"), QStringLiteral("today.json")};
    if (throughLink)
        expected.insert(1, QStringLiteral("link.json"));
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name), expected);

    // With room again, the save goes through.
    QVERIFY(QFile::remove(folder + QStringLiteral("/fill")));
    QVERIFY2(SafeFile::write(path, QByteArray(size, 'x'), &error), qPrintable(error));
    QCOMPARE(readAll(file), QByteArray(size, 'x'));
}

void TestSafeFile::copyNewLeavesNothingCut()
{
    QUELLIX_RUN_ON_FULL_DISK(256);
    QTemporaryDir elsewhere;
    const QString app = elsewhere.filePath(QStringLiteral("Tool.AppImage"));
    QVERIFY(writeAll(app, QByteArray(96 * 1024, 'a')));
    const QString folder = FullDisk::folder();
    const QString taken = folder + QStringLiteral("/taken");
    QVERIFY(writeAll(taken, "mine"));
    QString error;
    QVERIFY(!SafeFile::copyNew(app, taken, 0700, &error));
    QCOMPARE(SafeFile::reasonIn(error), QStringLiteral("dort liegt schon eine Datei"));
    QCOMPARE(readAll(taken), QByteArray("mine"));
    // Larger than the room left: nothing of it stays.
    QVERIFY(writeAll(folder + QStringLiteral("/fill"), QByteArray(200 * 1024, 'f')));
    const QString copy = folder + QStringLiteral("/copy");
    QVERIFY(!SafeFile::copyNew(app, copy, 0700, &error));
    QCOMPARE(SafeFile::reasonIn(error), QStringLiteral("kein Platz auf dem Datenträger"));
    QVERIFY(!QFileInfo::exists(copy));
    QVERIFY(QFile::remove(folder + QStringLiteral("/fill")));
    QVERIFY2(SafeFile::copyNew(app, copy, 0700, &error), qPrintable(error));
    QCOMPARE(readAll(copy), QByteArray(96 * 1024, 'a'));
    QCOMPARE(modeOf(copy), 0700);
}

void TestSafeFile::anUnsyncedFolderFailsTheSave_data()
{
    // A folder that may be written but not read (mode 0300) takes a new name
    // but cannot be opened to put that name on the disk: no save into it,
    // nor of a folder made in it, is confirmed.
    QTest::addColumn<QString>("how");
    QTest::newRow("save over a file in it") << "write";
    QTest::newRow("save into new folders below it") << "folders";
    QTest::newRow("copy into it") << "copy";
}

void TestSafeFile::anUnsyncedFolderFailsTheSave()
{
    QUELLIX_RUN_UNPRIVILEGED();
    QFETCH(QString, how);
    QTemporaryDir tmp;
    const QString folder = tmp.filePath(QStringLiteral("locked"));
    const QString file = folder + QStringLiteral("/today.json");
    const QByteArray old = R"({"tasks":["eins"]})";
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeAll(file, old));
    QVERIFY(writeAll(tmp.filePath(QStringLiteral("source")), "neu"));
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0300) == 0);

    QString error;
    bool saved = false;
    QString target = file;
    if (how == QLatin1String("write")) {
        saved = SafeFile::write(file, "neu", &error);
    } else if (how == QLatin1String("folders")) {
        target = folder + QStringLiteral("/neu/tief/today.json");
        saved = SafeFile::write(target, "neu", &error);
    } else {
        target = folder + QStringLiteral("/copy");
        saved = SafeFile::copyNew(tmp.filePath(QStringLiteral("source")), target, 0600, &error);
    }
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0700) == 0);
    QVERIFY(!saved);
    QVERIFY2(error.startsWith(QStringLiteral("«") + target + QStringLiteral("» lässt sich nicht schreiben: ")), qPrintable(error));
    QVERIFY2(error.endsWith(QStringLiteral("keine Berechtigung")), qPrintable(error));
    // The old file is as it was, and no copy stands there to be taken for a
    // finished one.
    QCOMPARE(readAll(file), old);
    if (how == QLatin1String("copy"))
        QVERIFY(!QFileInfo::exists(target));
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("today.json")});
}

QTEST_GUILESS_MAIN(TestSafeFile)
#include "tst_safe_file.moc"
