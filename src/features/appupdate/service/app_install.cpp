#include "features/appupdate/service/app_install.h"

#include "core/paths.h"
#include "core/run.h"
#include "kit/plain_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cstdio>
#include <sys/stat.h>

std::optional<AppInstall::Identity> AppInstall::readIdentity(const QString& folder)
{
    const QString path = folder + QLatin1Char('/') + QLatin1String(identityFile);
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > 64 * 1024)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool inEntry = false;
    Identity identity;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (!inEntry || eq < 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QLatin1String("X-Quellix-Version"))
            identity.version = value;
        else if (key == QLatin1String("X-Quellix-Build"))
            identity.build = value;
    }
    if (identity.version.isEmpty())
        return std::nullopt;
    return identity;
}

QString AppInstall::dpkgOwner(const QString& file)
{
    // Our own package first, from its file list in dpkg's database: one
    // small file, where "dpkg-query -S" reads every package's list (a tenth
    // of a second, on the main thread at start).
    QFile own(QStringLiteral("/var/lib/dpkg/info/quellix.list"));
    if (own.open(QIODevice::ReadOnly)) {
        const QByteArray wanted = QFile::encodeName(file);
        for (const QByteArray& line : own.readAll().split('\n')) {
            if (line == wanted)
                return QStringLiteral("quellix");
        }
    }
    if (QStandardPaths::findExecutable(QStringLiteral("dpkg-query")).isEmpty())
        return {};
    QProcess query;
    query.setProcessChannelMode(QProcess::SeparateChannels);
    // Its diversion lines are told apart by their words.
    query.setProcessEnvironment(Run::environment(Run::Locale::c));
    query.start(QStringLiteral("dpkg-query"), {QStringLiteral("-S"), QStringLiteral("--"), file});
    if (!query.waitForFinished(5000)) {
        query.kill();
        query.waitForFinished(1000);
        return {};
    }
    if (query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0)
        return {};
    // "quellix: /usr/bin/quellix"; a diversion line names no package.
    for (const QByteArray& line : query.readAllStandardOutput().split('\n')) {
        const qsizetype colon = line.indexOf(": ");
        if (colon > 0 && line.mid(colon + 2) == QFile::encodeName(file) && !line.startsWith("diversion "))
            return QString::fromUtf8(line.left(colon));
    }
    return {};
}

AppInstall AppInstall::around(const QString& executable, const QString& compiledVersion, const PackageOwner& owner)
{
    AppInstall install;
    install.version = compiledVersion.isEmpty() ? QStringLiteral("0") : compiledVersion;
    const QFileInfo exe(executable);
    const QString bin = exe.absolutePath();
    const QString root = QFileInfo(bin).absolutePath();
    const auto identity = QFileInfo(bin).fileName() == QLatin1String("bin") ? readIdentity(root) : std::nullopt;
    if (identity) {
        install.version = identity->version;
        install.build = identity->build;
    }
    const auto below = [&](const char* folder) {
        const QLatin1String f(folder);
        return bin == f || bin.startsWith(f + QLatin1Char('/'));
    };
    if (below("/usr/local")) {
        install.notUpdatable = QStringLiteral("Diese Kopie liegt unter /usr/local, gehört zu keinem Paket und wird nicht "
                                              "selbst aktualisiert: ersetze sie mit einer neuen Installation.");
    } else if (below("/usr")) {
        const QString package = owner(exe.absoluteFilePath());
        install.notUpdatable = package.isEmpty()
            ? QStringLiteral("Diese Kopie liegt unter /usr, gehört aber zu keinem Paket und wird nicht selbst aktualisiert.")
            : QStringLiteral("Diese Kopie gehört zur Paketverwaltung (Paket %1) und wird über sie aktualisiert.").arg(package);
    } else if (!identity || QFileInfo(root).fileName() != QLatin1String(folderName)) {
        install.notUpdatable = QStringLiteral("Diese Kopie liegt nicht in einem eigenen Quellix-Ordner und wird nicht selbst aktualisiert.");
    } else if (!QFileInfo(QFileInfo(root).absolutePath()).isWritable() || !QFileInfo(root).isWritable()) {
        install.notUpdatable = QStringLiteral("Der Ordner von Quellix ist nicht beschreibbar.");
    } else {
        install.root = root;
    }
    return install;
}

int quellix_print_version(const char* compiledVersion)
{
    // The version alone is printed: no need to ask the package manager.
    const AppInstall install = AppInstall::around(Paths::executable(), QString::fromUtf8(compiledVersion),
                                                  [](const QString&) { return QString(); });
    // The version an install folder names is the folder's word.
    std::printf("Quellix %s\n", PlainText::visible(install.version).toUtf8().constData());
    return 0;
}
