#include "core/paths.h"
#include "core/shown_path.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {
mode_t modeOf(const QString& path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}
} // namespace

class TestPaths final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void environmentOverrides_data();
    void environmentOverrides();
    void ensureCreatesPrivateFolders();
    void ensureLeavesExistingAlone();
    void executableIsThisProcess();
    void shownWithTheHomeFolderAsTilde_data();
    void shownWithTheHomeFolderAsTilde();
};

void TestPaths::environmentOverrides_data()
{
    QTest::addColumn<QByteArray>("appData");
    QTest::addColumn<bool>("overridden");
    QTest::newRow("unset") << QByteArray() << false;
    QTest::newRow("empty counts as unset") << QByteArray("") << false;
    QTest::newRow("set, taken unchanged") << QByteArray("/tmp/x/../y ") << true;
}

void TestPaths::environmentOverrides()
{
    QFETCH(QByteArray, appData);
    QFETCH(bool, overridden);
    if (appData.isNull())
        qunsetenv("APP_DATA");
    else
        qputenv("APP_DATA", appData);
    qputenv("XDG_DATA_HOME", "/home/u/.data");
    QCOMPARE(Paths::isOverridden(), overridden);
    QCOMPARE(Paths::dataDirectory(), overridden ? QString::fromUtf8(appData) : QStringLiteral("/home/u/.data/Quellix"));

    qputenv("APP_CLAUDE_SETTINGS", "");
    qputenv("HOME", "/home/u");
    QCOMPARE(Paths::claudeSettings(), QStringLiteral("/home/u/.claude/settings.json"));
    qputenv("APP_CLAUDE_SETTINGS", "/tmp/c.json");
    QCOMPARE(Paths::claudeSettings(), QStringLiteral("/tmp/c.json"));
}

void TestPaths::ensureCreatesPrivateFolders()
{
    QTemporaryDir tmp;
    const QString target = tmp.path() + QStringLiteral("/a/b");
    qputenv("APP_DATA", target.toUtf8());
    Paths::ensureDataDirectory();
    QVERIFY(QFileInfo(target).isDir());
    QCOMPARE(modeOf(tmp.path() + QStringLiteral("/a")) & 0077, mode_t(0));
    QCOMPARE(modeOf(target) & 0077, mode_t(0));
}

void TestPaths::ensureLeavesExistingAlone()
{
    QTemporaryDir tmp;
    const QString open = tmp.path() + QStringLiteral("/open");
    QDir().mkpath(open);
    ::chmod(QFile::encodeName(open).constData(), 0755);
    qputenv("APP_DATA", open.toUtf8());
    Paths::ensureDataDirectory();
    QCOMPARE(modeOf(open), mode_t(0755));

    const QString file = tmp.path() + QStringLiteral("/file");
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    qputenv("APP_DATA", file.toUtf8());
    Paths::ensureDataDirectory(); // must return quietly
    QVERIFY(QFileInfo(file).isFile());
}

void TestPaths::executableIsThisProcess()
{
    QCOMPARE(QFileInfo(Paths::executable()).canonicalFilePath(),
             QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
}

QTEST_GUILESS_MAIN(TestPaths)
void TestPaths::shownWithTheHomeFolderAsTilde_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("shown");
    QTest::newRow("below home") << "/home/anna/.local/share/Quellix" << "~/.local/share/Quellix";
    QTest::newRow("home itself") << "/home/anna/" << "~";
    QTest::newRow("a neighbour with the same start") << "/home/annabel/Videos" << "/home/annabel/Videos";
    QTest::newRow("elsewhere") << "/tmp/quellix-selftest" << "/tmp/quellix-selftest";
}

void TestPaths::shownWithTheHomeFolderAsTilde()
{
    QFETCH(QString, path);
    QFETCH(QString, shown);
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", "/home/anna");
    QCOMPARE(Paths::shown(path), shown);
    qputenv("HOME", home);
}

#include "tst_paths.moc"
