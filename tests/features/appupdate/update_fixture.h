#pragma once

// Releases as the project publishes them, made on the spot: a folder
// "Quellix" with bin/quellix and its identity entry, zipped with `zip -y` and
// signed with `minisign` under a key pair of the test's own.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace UpdateFixture {

inline bool tool(const QString& program, const QStringList& args, const QString& folder = {})
{
    QProcess p;
    if (!folder.isEmpty())
        p.setWorkingDirectory(folder);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(program, args);
    return p.waitForFinished(60'000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

inline bool toolsPresent()
{
    return !QStandardPaths::findExecutable(QStringLiteral("minisign")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("zip")).isEmpty();
}

inline void write(const QString& path, const QByteArray& bytes, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFile::ExeOwner);
}

inline QByteArray identity(const QString& version)
{
    return "[Desktop Entry]\nType=Application\nName=Quellix\nExec=quellix\nX-Quellix-Version=" + version.toUtf8() +
           "\nX-Quellix-Build=7\n";
}

/// A stand-in program that reports `version` (or fails when it is empty).
inline void installFolder(const QString& root, const QString& version, const QString& reports)
{
    write(root + QStringLiteral("/ch.tarnwick.quellix.desktop"), identity(version));
    write(root + QStringLiteral("/bin/quellix"),
          reports.isEmpty() ? QByteArray("#!/bin/sh\nexit 1\n")
                            : "#!/bin/sh\necho \"Quellix " + reports.toUtf8() + "\"\n",
          true);
}

/// A key pair in `folder`: "key.pub" and "key.sec"; the public key line.
inline QString makeKey(const QString& folder)
{
    const QString pub = folder + QStringLiteral("/key.pub");
    if (!tool(QStringLiteral("minisign"),
              {QStringLiteral("-G"), QStringLiteral("-W"), QStringLiteral("-f"), QStringLiteral("-p"), pub,
               QStringLiteral("-s"), folder + QStringLiteral("/key.sec")}))
        return {};
    QFile file(pub);
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll().split('\n').value(1)).trimmed();
}

/// Zips `content` (the folder holding "Quellix") into `zip` and signs it.
inline bool pack(const QString& content, const QString& zip, const QString& keyFolder)
{
    QFile::remove(zip);
    return tool(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-y"), QStringLiteral("-r"), zip,
                                        QStringLiteral(".")},
                content) &&
           tool(QStringLiteral("minisign"), {QStringLiteral("-S"), QStringLiteral("-s"),
                                             keyFolder + QStringLiteral("/key.sec"), QStringLiteral("-m"), zip});
}

inline QByteArray read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// The "Quellix-update-" work folders in the temporary folder.
inline QStringList workFolders()
{
    return QDir(QDir::tempPath()).entryList({QStringLiteral("Quellix-update-*")}, QDir::Dirs | QDir::Hidden);
}

/// The ".Quellix-old-" folders beside an install.
inline QStringList backups(const QString& parent)
{
    return QDir(parent).entryList({QStringLiteral(".Quellix-old-*")}, QDir::Dirs | QDir::Hidden);
}

} // namespace UpdateFixture
