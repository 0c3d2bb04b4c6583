#include "core/defaults.h"

#include "core/notices.h"
#include "core/save_report.h"
#include "core/toasts.h"
#include "full_disk.h"
#include "unprivileged.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

mode_t modeOf(const QString& path)
{
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool noticeMentions(const QString& text)
{
    for (const QString& notice : Notices::posted()) {
        if (notice.contains(text))
            return true;
    }
    return false;
}

/// Runs helperLeavesStoreOpen in a process of its own, which also sets
/// `key` to `value` in `suite`; true once it ended well.
bool helperRan(const QString& suite = QStringLiteral("shared.suite"), const QString& key = QStringLiteral("theirs"),
               const QString& value = QStringLiteral("geschrieben"))
{
    QProcess helper;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUELLIX_HELPER"), QStringLiteral("1"));
    env.insert(QStringLiteral("QUELLIX_HELPER_SUITE"), suite);
    env.insert(QStringLiteral("QUELLIX_HELPER_KEY"), key);
    env.insert(QStringLiteral("QUELLIX_HELPER_VALUE"), value);
    helper.setProcessEnvironment(env);
    helper.start(QCoreApplication::applicationFilePath(), {QStringLiteral("helperLeavesStoreOpen")});
    return helper.waitForFinished(30'000) && helper.exitStatus() == QProcess::NormalExit && helper.exitCode() == 0;
}

} // namespace

class TestDefaults final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A failed save's toast is held back for a minute per label; each case
    // starts without one shown.
    void init()
    {
        Notices::resetForTesting();
        SaveReport::resetForTesting();
    }
    void typedReads_data();
    void typedReads();
    void typesSurviveAReload();
    void invalidValueRemovesKey();
    void unchangedValueWritesNothing();
    void aSettingsFileOfAnotherUserIsNotRead_data();
    void aSettingsFileOfAnotherUserIsNotRead();
    void aValueOfAnotherTypeIsWritten_data();
    void aValueOfAnotherTypeIsWritten();
    void suitesAreSeparate();
    void persistentDomain();
    void unreadableFileMovedAside();
    void damagedValueIsKeptAndTold();
    void oversizedFileIsNotRead();
    void leftoversOfAKilledWriteGo();
    void unreadableFileIsLeftAlone_data();
    void unreadableFileIsLeftAlone();
    void writeFailureIsReportedAndRetried();
    void staleLockIsTakenOver_data();
    void staleLockIsTakenOver();
    void filesArePrivate();
    void changesMadeWithoutEventLoopReachTheFile();
    void aFifoSwappedInBlocksNothing();
    void aFullDiskKeepsTheSettings();
    void anotherWritersChangesAreKept();
    void aValueSetBackAfterAnotherWriterIsKept();
    void settingWhatTheFileHoldsNeedsNoWritableFolder();
    void helperLeavesStoreOpen();
};

void TestDefaults::typedReads_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("asBool");
    QTest::addColumn<qint64>("asInt");
    QTest::addColumn<double>("asDouble");
    QTest::addColumn<bool>("hasString");

    QTest::newRow("absent") << QVariant() << false << qint64(0) << 0.0 << false;
    QTest::newRow("true") << QVariant(true) << true << qint64(0) << 0.0 << false;
    QTest::newRow("int") << QVariant(qint64(42)) << false << qint64(42) << 42.0 << false;
    QTest::newRow("double") << QVariant(2.5) << false << qint64(2) << 2.5 << false;
    QTest::newRow("numeric string") << QVariant(QStringLiteral("1")) << false << qint64(0) << 0.0 << true;
    QTest::newRow("string YES") << QVariant(QStringLiteral("YES")) << false << qint64(0) << 0.0 << true;
}

void TestDefaults::typedReads()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, asBool);
    QFETCH(qint64, asInt);
    QFETCH(double, asDouble);
    QFETCH(bool, hasString);
    Defaults d(QStringLiteral("typed"));
    d.set(QStringLiteral("k"), stored);
    QCOMPARE(d.boolValue(QStringLiteral("k")), asBool);
    QCOMPARE(d.integer(QStringLiteral("k")), asInt);
    QCOMPARE(d.doubleValue(QStringLiteral("k")), asDouble);
    QCOMPARE(d.string(QStringLiteral("k")).has_value(), hasString);
    QVERIFY(d.stringList(QStringLiteral("k")).isEmpty());
}

void TestDefaults::typesSurviveAReload()
{
    const QVariantMap values{
        {QStringLiteral("flag"), true},
        {QStringLiteral("big"), qint64(9007199254740993LL)},
        {QStringLiteral("whole double"), 2.0},
        {QStringLiteral("text"), QStringLiteral("Zürich / «x»")},
        {QStringLiteral("list"), QStringList{QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("data"), QByteArray("\x00\xff\x10", 3)},
        {QStringLiteral("nested"), QVariantMap{{QStringLiteral("x"), QVariantList{qint64(1), QStringLiteral("y")}}}},
    };
    {
        Defaults d(QStringLiteral("reload"));
        d.replaceAll(values);
    }
    Defaults again(QStringLiteral("reload"));
    const QVariantMap read = again.allValues();
    QCOMPARE(read.keys(), values.keys());
    for (auto it = values.begin(); it != values.end(); ++it) {
        QCOMPARE(read.value(it.key()).metaType(), it.value().metaType());
        QCOMPARE(read.value(it.key()), it.value());
    }
    QCOMPARE(again.doubleValue(QStringLiteral("whole double")), 2.0);
    QCOMPARE(again.integer(QStringLiteral("big")), qint64(9007199254740993LL));
}

void TestDefaults::invalidValueRemovesKey()
{
    Defaults d(QStringLiteral("remove"));
    d.set(QStringLiteral("k"), 1);
    QVERIFY(d.contains(QStringLiteral("k")));
    d.set(QStringLiteral("k"), QVariant());
    QVERIFY(!d.contains(QStringLiteral("k")));
}

void TestDefaults::suitesAreSeparate()
{
    Defaults a(QStringLiteral("suite.a"));
    Defaults b(QStringLiteral("suite.b"));
    a.set(QStringLiteral("k"), true);
    QVERIFY(!b.contains(QStringLiteral("k")));
    Defaults a2(QStringLiteral("suite.a"));
    QVERIFY(a2.boolValue(QStringLiteral("k")));
    QVERIFY(a.filePath().endsWith(QStringLiteral("/quellix/suite.a.json")));
}

void TestDefaults::persistentDomain()
{
    Defaults d(QStringLiteral("domain"));
    d.set(QStringLiteral("old"), 1);
    d.replaceAll({{QStringLiteral("new"), 2}});
    QCOMPARE(d.allValues().keys(), QStringList{QStringLiteral("new")});
    d.removeAll();
    QVERIFY(d.allValues().isEmpty());
    QVERIFY(!QFile::exists(d.filePath()));
}

void TestDefaults::unreadableFileMovedAside()
{
    const QString path = Defaults::directory() + QStringLiteral("/broken.json");
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("{ not json");
    }
    Defaults d(QStringLiteral("broken"));
    d.set(QStringLiteral("k"), 1);
    d.sync();
    const QStringList aside = QDir(Defaults::directory()).entryList({QStringLiteral("broken.json.unreadable-*")});
    QCOMPARE(aside.size(), 1);
    QFile kept(Defaults::directory() + QLatin1Char('/') + aside.first());
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("{ not json"));
    // The user is told once what happened and where the old file is.
    QVERIFY(noticeMentions(Defaults::directory() + QLatin1Char('/') + aside.first()));
}

void TestDefaults::damagedValueIsKeptAndTold()
{
    // One value that does not decode costs that key only; the next write
    // leaves it out, so the file as it was is kept first and the user told.
    QVERIFY(QDir().mkpath(Defaults::directory()));
    const QString path = Defaults::directory() + QStringLiteral("/damaged.value.json");
    const QByteArray original(R"({"weather.city":{"t":"string","v":"Chur"},"timer.minutes":{"t":"int","v":"zwölf"}})");
    QVERIFY(writeAll(path, original));
    {
        Defaults d(QStringLiteral("damaged.value"));
        QVERIFY(!d.isMemoryOnly());
        QCOMPARE(d.string(QStringLiteral("weather.city")), std::optional<QString>(QStringLiteral("Chur")));
        QVERIFY(!d.contains(QStringLiteral("timer.minutes")));
        d.set(QStringLiteral("weather.city"), QStringLiteral("Thun"));
        QVERIFY(d.sync());
    }
    const QStringList copies = QDir(Defaults::directory()).entryList({QStringLiteral("damaged.value.json.unreadable-*")});
    QCOMPARE(copies.size(), 1);
    const QString copy = Defaults::directory() + QLatin1Char('/') + copies.first();
    QCOMPARE(readAll(copy), original);
    QCOMPARE(modeOf(copy), mode_t(0600));
    QVERIFY(!readAll(path).contains("timer.minutes"));
    QCOMPARE(Notices::posted().size(), 1);
    QVERIFY2(noticeMentions(QStringLiteral("«timer.minutes»")) && noticeMentions(copy), qPrintable(Notices::posted().join(u'\n')));
}

void TestDefaults::oversizedFileIsNotRead()
{
    // Valid settings, but far more than settings take: not read at all.
    QVERIFY(QDir().mkpath(Defaults::directory()));
    const QString path = Defaults::directory() + QStringLiteral("/oversized.json");
    QByteArray content = "{";
    for (int i = 0; content.size() <= Defaults::maxFileBytes; ++i)
        content += "\"window.frame." + QByteArray::number(i) + R"(":{"t":"data","v":"AdnQywADAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA="},)";
    content.chop(1);
    content += "}";
    QVERIFY(writeAll(path, content));
    Defaults d(QStringLiteral("oversized"));
    QVERIFY(!d.isMemoryOnly());
    QVERIFY(d.allValues().isEmpty());
    const QStringList aside = QDir(Defaults::directory()).entryList({QStringLiteral("oversized.json.unreadable-*")});
    QCOMPARE(aside.size(), 1);
    QCOMPARE(QFileInfo(Defaults::directory() + QLatin1Char('/') + aside.first()).size(), content.size());
    QVERIFY(noticeMentions(QStringLiteral("MB zu gross zum Lesen")));
    d.set(QStringLiteral("k"), 1);
    QVERIFY(d.sync());
    QVERIFY(QFileInfo(path).size() < 1024);
}

void TestDefaults::leftoversOfAKilledWriteGo()
{
    // A write killed midway, on a file system without unnamed temporaries,
    // leaves a whole copy of the settings beside the file.
    QVERIFY(QDir().mkpath(Defaults::directory()));
    const QString base = Defaults::directory() + QStringLiteral("/killed.json");
    QVERIFY(writeAll(base, R"({"k":{"t":"int","v":"1"}})"));
    QVERIFY(writeAll(base + QStringLiteral(".lock"), QByteArray()));
    const QString left = base + QStringLiteral(".quellix-kQzRtW"), fresh = base + QStringLiteral(".quellix-PmNbVc");
    QVERIFY(writeAll(left, R"({"k":{"t":"int","v":"1"}})"));
    QVERIFY(writeAll(fresh, R"({"k":)"));
    {
        QFile f(left);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-600), QFileDevice::FileModificationTime));
    }
    Defaults d(QStringLiteral("killed"));
    QCOMPARE(d.integer(QStringLiteral("k")), 1);
    QVERIFY(!QFile::exists(left));
    QVERIFY(!QFile::exists(base + QStringLiteral(".lock")));
    // One changed a moment ago may be a write of another copy under way.
    QVERIFY(QFile::exists(fresh));
}

void TestDefaults::unreadableFileIsLeftAlone_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a folder in its place") << "folder";
    QTest::newRow("mode 0200") << "mode";
    // Opening either for reading would wait for a writer or read for ever.
    QTest::newRow("a FIFO in its place") << "fifo";
    QTest::newRow("a link to /dev/zero") << "zero";
}

void TestDefaults::unreadableFileIsLeftAlone()
{
    QFETCH(QString, kind);
    if (kind == QLatin1String("mode"))
        QUELLIX_RUN_UNPRIVILEGED();
    const QString suite = QStringLiteral("locked-") + kind;
    const QString path = Defaults::directory() + QLatin1Char('/') + suite + QStringLiteral(".json");
    const QByteArray native = QFile::encodeName(path);
    QVERIFY(QDir().mkpath(Defaults::directory()));
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == QLatin1String("fifo")) {
        QVERIFY(::mkfifo(native.constData(), 0600) == 0);
    } else if (kind == QLatin1String("zero")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else {
        QVERIFY(writeAll(path, R"({"onboarded":{"t":"bool","v":true}})"));
        QVERIFY(::chmod(native.constData(), 0200) == 0);
    }
    {
        Defaults d(suite);
        QVERIFY(d.isMemoryOnly());
        d.set(QStringLiteral("k"), 1);
        QCOMPARE(d.integer(QStringLiteral("k")), 1); // works on in memory
        QVERIFY(!d.sync());
    }
    Defaults again(suite); // a second look tells nothing new, and shares the values
    QCOMPARE(again.integer(QStringLiteral("k")), 1);
    again.remove(QStringLiteral("k"));
    QVERIFY(!again.contains(QStringLiteral("k")));
    QCOMPARE(Notices::posted().size(), 1);
    QVERIFY(noticeMentions(path));
    struct stat info {};
    QCOMPARE(::lstat(native.constData(), &info), 0);
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir(path).isEmpty());
    } else if (kind == QLatin1String("fifo")) {
        QVERIFY(S_ISFIFO(info.st_mode));
    } else if (kind == QLatin1String("zero")) {
        QCOMPARE(QFile::symLinkTarget(path), QStringLiteral("/dev/zero"));
    } else {
        QCOMPARE(modeOf(path), mode_t(0200));
        QVERIFY(::chmod(native.constData(), 0600) == 0);
        QCOMPARE(readAll(path), QByteArray(R"({"onboarded":{"t":"bool","v":true}})"));
    }
    // Nothing was written beside it either (no lock, no temporary file).
    QStringList beside = QDir(Defaults::directory()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot).filter(suite);
    QCOMPARE(beside, QStringList{suite + QStringLiteral(".json")});
}

void TestDefaults::writeFailureIsReportedAndRetried()
{
    QUELLIX_RUN_UNPRIVILEGED();
    QStringList toasts;
    Toasts::setPresenter([&](const Toast& toast, double) { toasts << toast.text; });
    Defaults d(QStringLiteral("readonly"));
    d.set(QStringLiteral("a"), 1);
    QVERIFY(d.sync());
    QVERIFY(::chmod(QFile::encodeName(Defaults::directory()).constData(), 0500) == 0);
    d.set(QStringLiteral("b"), 2);
    QVERIFY(!d.sync());
    QCOMPARE(toasts, QStringList{QStringLiteral("Die Einstellungsdatei konnte nicht gespeichert werden: keine Berechtigung")});
    // Once the folder may be written again, the next write goes through and
    // brings the change that failed.
    QVERIFY(::chmod(QFile::encodeName(Defaults::directory()).constData(), 0700) == 0);
    d.set(QStringLiteral("c"), 3);
    QVERIFY(d.sync());
    const QByteArray bytes = readAll(d.filePath());
    QVERIFY(bytes.contains("\"b\"") && bytes.contains("\"c\""));
    Toasts::setPresenter({});
}

void TestDefaults::staleLockIsTakenOver_data()
{
    QTest::addColumn<QByteArray>("lock");
    QTest::newRow("empty, left by a kill during a save") << QByteArray();
    QTest::newRow("of a process that is gone") << QByteArray("2147483646\nquellix\n") + QSysInfo::machineHostName().toUtf8() + "\n";
}

void TestDefaults::staleLockIsTakenOver()
{
    QFETCH(QByteArray, lock);
    Defaults d(QStringLiteral("stale"));
    QVERIFY(writeAll(d.filePath() + QStringLiteral(".lock"), lock));
    // A value of its own in each row: one the suite holds already is no change to write.
    d.set(QStringLiteral("k"), QString::fromLatin1(QTest::currentDataTag()));
    QElapsedTimer clock;
    clock.start();
    QVERIFY(d.sync());
    // A lock file nobody holds does not hold the save up (a wait for it to
    // age would take half a minute).
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(readAll(d.filePath()).contains("\"k\""));
    QVERIFY(!QFile::exists(d.filePath() + QStringLiteral(".lock")));
}

void TestDefaults::filesArePrivate()
{
    QVERIFY(QDir().mkpath(Defaults::directory()));
    QVERIFY(::chmod(QFile::encodeName(Defaults::directory()).constData(), 0755) == 0);
    const QString older = Defaults::directory() + QStringLiteral("/older.json");
    QVERIFY(writeAll(older, "{}"));
    QVERIFY(::chmod(QFile::encodeName(older).constData(), 0644) == 0);
    Defaults existing(QStringLiteral("older"));
    QCOMPARE(modeOf(Defaults::directory()), mode_t(0700));
    QCOMPARE(modeOf(older), mode_t(0600));
    Defaults fresh(QStringLiteral("fresh"));
    fresh.set(QStringLiteral("k"), true);
    QVERIFY(fresh.sync());
    QCOMPARE(modeOf(fresh.filePath()), mode_t(0600));
}

void TestDefaults::unchangedValueWritesNothing()
{
    // What every start sets again (the modules, the migrations' flags) and
    // holds already is not written and synced again; a change is.
    Defaults d(QStringLiteral("unchanged"));
    d.set(QStringLiteral("modules"), QStringList{QStringLiteral("island"), QStringLiteral("agent")});
    d.set(QStringLiteral("flag"), true);
    QVERIFY(d.sync());
    const auto inode = [&d] {
        struct stat st {};
        return ::stat(QFile::encodeName(d.filePath()).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    const ino_t written = inode();
    QVERIFY(written != 0);
    d.set(QStringLiteral("modules"), QStringList{QStringLiteral("island"), QStringLiteral("agent")});
    d.set(QStringLiteral("flag"), true);
    QVERIFY(d.sync());
    QCOMPARE(inode(), written);
    // Nor does another process's start that sets what the file holds.
    d.set(QStringLiteral("city"), QStringLiteral("Bern"));
    QVERIFY(d.sync());
    const ino_t withCity = inode();
    QVERIFY(helperRan(QStringLiteral("unchanged"), QStringLiteral("city"), QStringLiteral("Bern")));
    QCOMPARE(inode(), withCity);
    d.set(QStringLiteral("flag"), false);
    QVERIFY(d.sync());
    QVERIFY(inode() != withCity);
    QCOMPARE(Defaults(QStringLiteral("unchanged")).boolValue(QStringLiteral("flag")), false);
}

void TestDefaults::aSettingsFileOfAnotherUserIsNotRead_data()
{
    QTest::addColumn<bool>("fileIsTheirs");
    QTest::addColumn<bool>("throughALink");
    QTest::addColumn<bool>("linkIsTheirs");
    QTest::newRow("a file of theirs") << true << false << false;
    QTest::newRow("a link of ours to a file of theirs") << true << true << false;
    QTest::newRow("a link of theirs to a file of ours") << false << true << true;
}

void TestDefaults::aSettingsFileOfAnotherUserIsNotRead()
{
    // As ssh reads no configuration another user could have written: the
    // update key and every other setting come from such a file otherwise.
    QFETCH(bool, fileIsTheirs);
    QFETCH(bool, throughALink);
    QFETCH(bool, linkIsTheirs);
    if (::geteuid() != 0)
        QSKIP("a file or link of another user can only be made by root; CI runs as one user");
    const QString suite = QStringLiteral("foreign.") + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
    const QString path = Defaults::directory() + QLatin1Char('/') + suite + QStringLiteral(".json");
    const QString file = throughALink ? Defaults::directory() + QStringLiteral("/elsewhere-") + suite : path;
    const QByteArray planted = R"({"app.updateKey":{"t":"string","v":"RWQtheirs"}})";
    QVERIFY(writeAll(file, planted));
    const auto cleanUp = qScopeGuard([&] { QFile::remove(path); QFile::remove(file); });
    if (fileIsTheirs)
        QVERIFY(::chown(QFile::encodeName(file).constData(), Unprivileged::user, Unprivileged::user) == 0);
    if (throughALink) {
        QVERIFY(QFile::link(file, path));
        if (linkIsTheirs)
            QVERIFY(::lchown(QFile::encodeName(path).constData(), Unprivileged::user, Unprivileged::user) == 0);
    }
    Notices::resetForTesting();
    Defaults d(suite);
    QVERIFY(!d.contains(QStringLiteral("app.updateKey")));
    QVERIFY(d.isMemoryOnly());
    QVERIFY(noticeMentions(QStringLiteral("» gehören einem anderen Benutzer, und Quellix liest sie nicht.")));
    // Nor is it written: it stays as it was, and the link a link.
    d.set(QStringLiteral("app.updateKey"), QStringLiteral("RWQmine"));
    QVERIFY(!d.sync());
    QCOMPARE(readAll(file), planted);
    QCOMPARE(QFileInfo(path).isSymLink(), throughALink);
}

void TestDefaults::aValueOfAnotherTypeIsWritten_data()
{
    QTest::addColumn<QVariant>("held");
    QTest::addColumn<QVariant>("set");
    QTest::newRow("text 1, then the number 1") << QVariant(QStringLiteral("1")) << QVariant(qint64(1));
    QTest::newRow("the number 1, then true") << QVariant(qint64(1)) << QVariant(true);
    QTest::newRow("text true, then true") << QVariant(QStringLiteral("true")) << QVariant(true);
    QTest::newRow("the number 0, then false") << QVariant(qint64(0)) << QVariant(false);
    QTest::newRow("true, then the number 1") << QVariant(true) << QVariant(qint64(1));
    QTest::newRow("the whole number 2, then 2.0") << QVariant(qint64(2)) << QVariant(2.0);
    QTest::newRow("2.0, then the whole number 2") << QVariant(2.0) << QVariant(qint64(2));
    QTest::newRow("text 2.5, then 2.5") << QVariant(QStringLiteral("2.5")) << QVariant(2.5);
    QTest::newRow("a list, then its text") << QVariant(QStringList{QStringLiteral("a")}) << QVariant(QStringLiteral("a"));
    QTest::newRow("data, then its text") << QVariant(QByteArray("x")) << QVariant(QStringLiteral("x"));
}

void TestDefaults::aValueOfAnotherTypeIsWritten()
{
    // Qt takes these pairs for equal; the file does not, and the next start
    // reads what the file holds.
    QFETCH(QVariant, held);
    QFETCH(QVariant, set);
    const QString key = QStringLiteral("k");
    {
        Defaults d(QStringLiteral("retyped"));
        d.removeAll();
        d.set(key, held);
        QVERIFY(d.sync());
        d.set(key, set);
        QVERIFY(d.sync());
    }
    const QVariantMap onDisk = TypedJson::decodeMap(readAll(Defaults(QStringLiteral("retyped")).filePath())).value_or(QVariantMap());
    QVERIFY(TypedJson::sameValue(onDisk.value(key), set));
    QVERIFY(!TypedJson::sameValue(onDisk.value(key), held));
}

void TestDefaults::changesMadeWithoutEventLoopReachTheFile()
{
    // The helper sets a value in a store it never closes and ends without
    // running an event loop, as the self test's suite does.
    QVERIFY(helperRan());
    Defaults d(QStringLiteral("left.open"));
    QCOMPARE(d.string(QStringLiteral("k")), std::optional<QString>(QStringLiteral("geschrieben")));
}

void TestDefaults::aFifoSwappedInBlocksNothing()
{
    // A regular file when the store opens; a FIFO by the time it writes.
    Defaults d(QStringLiteral("swapped"));
    d.set(QStringLiteral("a"), 1);
    QVERIFY(d.sync());
    const QByteArray native = QFile::encodeName(d.filePath());
    QVERIFY(::unlink(native.constData()) == 0 && ::mkfifo(native.constData(), 0600) == 0);
    // Whoever opens the FIFO to read waits for a writer: one comes after a
    // while and lets such a reader go.
    std::thread unblock([&native] {
        for (int i = 0; i < 30; ++i) {
            ::usleep(100'000);
            const int fd = ::open(native.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                (void)!::write(fd, "{}", 2);
                ::close(fd);
                return;
            }
        }
    });
    QStringList toasts;
    Toasts::setPresenter([&](const Toast& toast, double) { toasts << toast.text; });
    d.set(QStringLiteral("b"), 2);
    QElapsedTimer clock;
    clock.start();
    const bool written = d.sync();
    const qint64 took = clock.elapsed();
    unblock.join();
    Toasts::setPresenter({});
    QVERIFY(!written);
    QVERIFY2(took < 1000, qPrintable(QString::number(took)));
    struct stat info {};
    QVERIFY(::lstat(native.constData(), &info) == 0 && S_ISFIFO(info.st_mode));
    QCOMPARE(toasts, QStringList{QStringLiteral("Die Einstellungsdatei konnte nicht gespeichert werden: an ihrer Stelle liegt "
                                                "keine gewöhnliche Datei")});
    QCOMPARE(d.integer(QStringLiteral("b")), 2);
    QVERIFY(::unlink(native.constData()) == 0);
}

void TestDefaults::aFullDiskKeepsTheSettings()
{
    QUELLIX_RUN_ON_FULL_DISK(256);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(FullDisk::folder()));
    QStringList toasts;
    Toasts::setPresenter([&](const Toast& toast, double) { toasts << toast.text; });
    Defaults d(QStringLiteral("full"));
    d.set(QStringLiteral("city"), QStringLiteral("Zürich"));
    QVERIFY(d.sync());
    const QByteArray before = readAll(d.filePath());
    QVERIFY(FullDisk::fill(FullDisk::folder()));
    d.set(QStringLiteral("city"), QStringLiteral("Basel"));
    QVERIFY(!d.sync());
    QCOMPARE(readAll(d.filePath()), before);
    QCOMPARE(toasts, QStringList{QStringLiteral("Die Einstellungsdatei konnte nicht gespeichert werden: kein Platz auf dem Datenträger")});
    // Room again: the change that failed is written with the next one.
    QVERIFY(QFile::remove(FullDisk::folder() + QStringLiteral("/fill")));
    QVERIFY(d.sync());
    Toasts::setPresenter({});
    QVERIFY(readAll(d.filePath()).contains("Basel"));
}

void TestDefaults::anotherWritersChangesAreKept()
{
    // Another process (a helper run of this test) writes the same suite
    // between two writes of ours: both keys end in the file. A suite no
    // other case writes, so that only the merge can put "theirs" there.
    const QString suite = QStringLiteral("shared.kept");
    Defaults d(suite);
    d.set(QStringLiteral("ours"), 1);
    QVERIFY(d.sync());
    QVERIFY(helperRan(suite));
    d.set(QStringLiteral("ours"), 2);
    QVERIFY(d.sync());
    QCOMPARE(d.string(QStringLiteral("theirs")), std::optional<QString>(QStringLiteral("geschrieben")));
    const QByteArray file = readAll(d.filePath());
    QVERIFY2(file.contains("\"theirs\"") && file.contains("geschrieben"), file.constData());
}

void TestDefaults::aValueSetBackAfterAnotherWriterIsKept()
{
    // We read "eins", another process sets "zwei" and saves, we set "eins"
    // again: that is a change of the file, written and shown, not one
    // skipped because this process's copy already held it.
    const QString suite = QStringLiteral("shared.setback");
    const QString key = QStringLiteral("city");
    Defaults d(suite);
    d.set(key, QStringLiteral("eins"));
    QVERIFY(d.sync());
    QVERIFY(helperRan(suite, key, QStringLiteral("zwei")));
    d.set(key, QStringLiteral("eins"));
    QVERIFY(d.sync());
    QCOMPARE(d.string(key), std::optional<QString>(QStringLiteral("eins")));
    const QByteArray file = readAll(d.filePath());
    QVERIFY2(file.contains("eins") && !file.contains("zwei"), file.constData());
}

void TestDefaults::settingWhatTheFileHoldsNeedsNoWritableFolder()
{
    // A start sets what the file holds: nothing to write, so a settings
    // folder that may not be written (not even the writers' lock beside the
    // file) tells of no failed save.
    QUELLIX_RUN_UNPRIVILEGED();
    Defaults d(QStringLiteral("readonly.folder"));
    d.set(QStringLiteral("modules"), QStringList{QStringLiteral("island")});
    QVERIFY(d.sync());
    const QByteArray folder = QFile::encodeName(Defaults::directory());
    QVERIFY(::chmod(folder.constData(), 0500) == 0);
    const auto restore = qScopeGuard([&folder] { ::chmod(folder.constData(), 0700); });
    QStringList toasts;
    Toasts::setPresenter([&](const Toast& toast, double) { toasts << toast.text; });
    d.set(QStringLiteral("modules"), QStringList{QStringLiteral("island")});
    const bool synced = d.sync();
    QCoreApplication::processEvents();
    Toasts::setPresenter({});
    QVERIFY(synced);
    QCOMPARE(toasts, QStringList());
}

void TestDefaults::helperLeavesStoreOpen()
{
    if (qEnvironmentVariableIsEmpty("QUELLIX_HELPER"))
        QSKIP("runs as the helper of changesMadeWithoutEventLoopReachTheFile");
    // Never destroyed; held by a static so the leak checker sees it is kept on purpose.
    static Defaults* store = new Defaults(QStringLiteral("left.open"));
    store->set(QStringLiteral("k"), QStringLiteral("geschrieben"));
    // The other writer of a suite a case writes too.
    Defaults shared(qEnvironmentVariable("QUELLIX_HELPER_SUITE"));
    shared.set(qEnvironmentVariable("QUELLIX_HELPER_KEY"), qEnvironmentVariable("QUELLIX_HELPER_VALUE"));
}

QTEST_GUILESS_MAIN(TestDefaults)
#include "tst_defaults.moc"
