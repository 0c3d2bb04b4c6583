#pragma once

// Cases about file modes (a file of mode 0200, a folder that may not be
// written) mean nothing to root, which reads and writes whatever the modes
// say. As root, such a case runs again as the unprivileged user "nobody",
// in a throw-away environment of its own.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace Unprivileged {

inline constexpr uid_t user = 65534; // nobody

struct Outcome {
    bool handled = false; // the case ran in the other process
    bool skipped = false;
    bool passed = false;
    QByteArray output;
};

/// Without root, nothing happens: the caller runs the case itself. As root,
/// the current test function (with its data row) runs again as "nobody".
inline Outcome rerun()
{
    Outcome outcome;
    if (::geteuid() != 0)
        return outcome;
    outcome.handled = true;
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/quellix-nobody-XXXXXX"));
    if (setpriv.isEmpty() || !scratch.isValid()) {
        outcome.skipped = true;
        outcome.output = "setpriv (util-linux) is needed to drop root for this case";
        return outcome;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QStringList folders{QStringLiteral("home"), QStringLiteral("config"), QStringLiteral("data"),
                              QStringLiteral("run"), QStringLiteral("cache"), QStringLiteral("appdata")};
    (void)::chown(QFile::encodeName(scratch.path()).constData(), user, user);
    for (const QString& name : folders) {
        const QString path = scratch.filePath(name);
        QDir().mkpath(path);
        (void)::chown(QFile::encodeName(path).constData(), user, user);
        ::chmod(QFile::encodeName(path).constData(), 0700);
    }
    env.insert(QStringLiteral("HOME"), scratch.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), scratch.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), scratch.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), scratch.filePath(QStringLiteral("run")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), scratch.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("APP_DATA"), scratch.filePath(QStringLiteral("appdata")));
    env.insert(QStringLiteral("TMPDIR"), scratch.path());
    QString function = QString::fromLatin1(QTest::currentTestFunction());
    if (const char* tag = QTest::currentDataTag(); tag && *tag)
        function += QLatin1Char(':') + QString::fromUtf8(tag);
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(setpriv, {QStringLiteral("--reuid=%1").arg(user), QStringLiteral("--regid=%1").arg(user),
                      QStringLiteral("--clear-groups"), QCoreApplication::applicationFilePath(), function});
    if (!p.waitForFinished(120'000))
        p.kill();
    outcome.output = p.readAll();
    outcome.passed = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return outcome;
}

} // namespace Unprivileged

/// Runs a case elsewhere: the outcome of a rerun (an Unprivileged::Outcome)
/// decides it, unless the rerun was not needed here.
#define QUELLIX_RUN_CASE_IN(rerunExpression)                                                                         \
    do {                                                                                                             \
        const auto outcome_ = (rerunExpression);                                                                     \
        if (outcome_.skipped)                                                                                        \
            QSKIP(outcome_.output.constData());                                                                      \
        if (outcome_.handled) {                                                                                      \
            QVERIFY2(outcome_.passed, outcome_.output.constData());                                                  \
            return;                                                                                                  \
        }                                                                                                            \
    } while (false)

/// First line of a case that needs an unprivileged user.
#define QUELLIX_RUN_UNPRIVILEGED() QUELLIX_RUN_CASE_IN(Unprivileged::rerun())
