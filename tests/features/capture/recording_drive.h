#pragma once

// Drives a screen recording of the running program from outside, as a
// desktop shortcut does, and lists what it leaves in the save folder.

#include <QDir>
#include <QProcess>
#include <QStringList>

/// `quellix --action toggleRecording` in the program's environment; whether
/// it was taken.
inline bool toggleRecording(const QProcessEnvironment& env)
{
    QProcess action;
    action.setProcessEnvironment(env);
    action.start(QStringLiteral(QUELLIX_BIN_DIR "/quellix"), {QStringLiteral("--action"), QStringLiteral("toggleRecording")});
    return action.waitForFinished(10000) && action.exitStatus() == QProcess::NormalExit && action.exitCode() == 0;
}

/// The finished movies in `folder`.
inline QStringList recordedMovies(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("Bildschirmaufnahme *.mov")}, QDir::Files);
}

/// The hidden temporaries a running or broken recording writes in `folder`.
inline QStringList recordingTemporaries(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral(".Bildschirmaufnahme*")}, QDir::Files | QDir::Hidden);
}
