#include "diagnostics/self_test.h"

#include "core/paths.h"
#include "diagnostics/self_test_groups.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

/// The path with "." and ".." removed and every symlink of its existing part
/// resolved; the part that does not exist yet is appended as written.
QString resolved(const QString& path)
{
    QString absolute = QDir::cleanPath(QDir(QDir::currentPath()).absoluteFilePath(path));
    QString existing = absolute;
    QStringList rest;
    while (!existing.isEmpty() && !QFileInfo::exists(existing)) {
        rest.prepend(QFileInfo(existing).fileName());
        const QString parent = QFileInfo(existing).path();
        if (parent == existing)
            break;
        existing = parent;
    }
    QString canonical = QFileInfo(existing).canonicalFilePath();
    if (canonical.isEmpty())
        canonical = existing;
    for (const QString& part : rest)
        canonical += (canonical.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + part;
    return QDir::cleanPath(canonical);
}

void terminate()
{
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

void runGroups(SelfTest::Shell& shell)
{
    for (const SelfTest::Group& group : SelfTest::groups(shell))
        group.run();
    using namespace SelfTest;
    if (failures() == 0)
        printLine(QStringLiteral("SELFTEST PASS %1 checks").arg(count()));
    else
        printLine(QStringLiteral("SELFTEST FAIL %1 of %2 checks").arg(failures()).arg(count()));
    setExitCode(failures() == 0 ? 0 : 1);
    terminate();
}

} // namespace

namespace SelfTest {

bool guardAllows(const QString& dataDirectory, bool overridden)
{
    // Only an absolute path: a relative one would depend on where the run
    // starts. Only /tmp: a "/private/tmp" here would be a folder at the root
    // of the disk, not the temporary folder.
    if (!overridden || dataDirectory.isEmpty() || !dataDirectory.startsWith(QLatin1Char('/')))
        return false;
    const QString target = resolved(dataDirectory);
    const QString base = resolved(QStringLiteral("/tmp"));
    return target.startsWith(base + QLatin1Char('/')) && target.size() > base.size() + 1;
}

namespace {
/// The throw-away folder this run made for itself; empty when it was given one.
QByteArray& ownFolder()
{
    static QByteArray folder;
    return folder;
}
} // namespace

void useOwnFolderUnlessGiven()
{
    if (!qEnvironmentVariableIsEmpty("APP_DATA"))
        return;
    QByteArray folder("/tmp/quellix-selftest.XXXXXX");
    if (!::mkdtemp(folder.data()))
        return; // refused below, with the line that says what to set
    ownFolder() = folder;
    ::setenv("APP_DATA", QByteArray(folder + "/data").constData(), 1);
    if (qEnvironmentVariableIsEmpty("APP_CLAUDE_SETTINGS"))
        ::setenv("APP_CLAUDE_SETTINGS", QByteArray(folder + "/agent/settings.json").constData(), 1);
}

void removeOwnFolder()
{
    if (ownFolder().isEmpty())
        return;
    QDir(QFile::decodeName(ownFolder())).removeRecursively();
    ownFolder().clear();
}

void isolate()
{
    if (!guardAllows(Paths::dataDirectory(), Paths::isOverridden()))
        return;
    const QString root = QDir::cleanPath(Paths::dataDirectory()) + QStringLiteral(".xdg");
    QDir(root).removeRecursively();
    const std::pair<const char*, const char*> folders[] = {
        {"XDG_CONFIG_HOME", "config"}, {"XDG_DATA_HOME", "data"}, {"XDG_CACHE_HOME", "cache"}, {"XDG_STATE_HOME", "state"}};
    for (const auto& [variable, name] : folders) {
        const QString folder = root + QLatin1Char('/') + QLatin1String(name);
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv(variable, QFile::encodeName(folder));
    }
}

void run(Shell& shell)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (!guardAllows(Paths::dataDirectory(), Paths::isOverridden())) {
        printLine(QString::fromLatin1(refusal));
        setExitCode(1);
        terminate();
        return;
    }
    QDir(Paths::dataDirectory()).removeRecursively();
    Paths::ensureDataDirectory();
    QTimer::singleShot(0, qApp, [&shell] { runGroups(shell); });
}

} // namespace SelfTest
