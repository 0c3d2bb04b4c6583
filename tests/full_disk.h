#pragma once

// Cases about a full disk run on a real one: the case runs again in a mount
// namespace of its own, where a small tmpfs is mounted on a folder it gets;
// the machine's mounts stay as they are. As root `unshare -m` is enough,
// otherwise `unshare -rm` maps the user to root in a user namespace.

#include "unprivileged.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace FullDisk {

inline constexpr char variable[] = "QUELLIX_FULL_DISK";

/// Inside the rerun: the folder the small file system is mounted on; empty
/// outside.
inline QString folder() { return qEnvironmentVariable(variable); }

/// Takes every free byte of the file system at `at` (into the file "fill"),
/// so that the next write there meets ENOSPC. True when it got that far.
inline bool fill(const QString& at)
{
    const int fd = ::open(QFile::encodeName(at + QStringLiteral("/fill")).constData(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    static const QByteArray block(4096, 'f');
    // Whole pages first, then single bytes up to the last one.
    for (qsizetype size : {qsizetype(4096), qsizetype(1)}) {
        while (::write(fd, block.constData(), size_t(size)) == size) {
        }
    }
    const bool full = errno == ENOSPC;
    ::close(fd);
    return full;
}

/// Inside the rerun: makes the small file system read-only (`ro`) or
/// writable again; every write there then meets EROFS. True when it did.
/// Type and source are named: a normal user's namespace refuses a remount
/// by the folder alone.
inline bool setReadOnly(const QString& at, bool ro)
{
    const QString mount = QStandardPaths::findExecutable(QStringLiteral("mount"));
    return !mount.isEmpty()
        && QProcess::execute(mount, {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                     ro ? QStringLiteral("remount,ro") : QStringLiteral("remount,rw"),
                                     QStringLiteral("quellix-full"), at})
        == 0;
}

using Outcome = Unprivileged::Outcome;

/// Why a case that needs the session bus inside the rerun cannot have it
/// here; null as root. A normal user's rerun runs in a user namespace, where
/// it is root, and the bus, which checks who connects, no longer lets it in.
inline const char* sessionBusRefused()
{
    return ::geteuid() == 0 ? nullptr
                            : "a normal user's small file system lies in a user namespace, where the session bus "
                              "refuses the connection (run the case as root)";
}

/// Inside the rerun, nothing happens: the caller runs the case. Outside,
/// the current test function (with its data row) runs again on a tmpfs of
/// `kib` KiB at folder().
inline Outcome rerun(int kib = 256)
{
    Outcome outcome;
    if (!folder().isEmpty())
        return outcome;
    outcome.handled = true;
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    QTemporaryDir mountPoint(QDir::tempPath() + QStringLiteral("/quellix-full-XXXXXX"));
    const QStringList flags = ::geteuid() == 0 ? QStringList{QStringLiteral("-m")} : QStringList{QStringLiteral("-r"), QStringLiteral("-m")};
    if (unshare.isEmpty() || !mountPoint.isValid() || QProcess::execute(unshare, flags + QStringList{QStringLiteral("true")}) != 0) {
        outcome.skipped = true;
        outcome.output = "no mount namespace here (unshare -m / -rm) for a small file system of the case's own";
        return outcome;
    }
    QString function = QString::fromLatin1(QTest::currentTestFunction());
    if (const char* tag = QTest::currentDataTag(); tag && *tag)
        function += QLatin1Char(':') + QString::fromUtf8(tag);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(variable), mountPoint.path());
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(unshare, flags
                         + QStringList{QStringLiteral("sh"), QStringLiteral("-c"),
                                       QStringLiteral("mount -t tmpfs -o size=\"$2\"k,mode=0700 quellix-full \"$1\" || exit 77; "
                                                      "shift 2; exec \"$@\""),
                                       QStringLiteral("sh"), mountPoint.path(), QString::number(kib),
                                       QCoreApplication::applicationFilePath(), function});
    if (!p.waitForFinished(300'000))
        p.kill();
    outcome.output = p.readAll();
    if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 77) {
        outcome.skipped = true;
        outcome.output.prepend("no tmpfs could be mounted for the case: ");
        return outcome;
    }
    outcome.passed = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return outcome;
}

} // namespace FullDisk

/// First line of a case that needs a small file system of its own; inside,
/// FullDisk::folder() names it.
#define QUELLIX_RUN_ON_FULL_DISK(kib) QUELLIX_RUN_CASE_IN(FullDisk::rerun(kib))
