#include "features/appupdate/service/app_install.h"

#include "core/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

AppInstall AppInstall::around(const QString& executable, const QString& compiledVersion)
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
    if (root == QLatin1String("/usr") || root.startsWith(QLatin1String("/usr/")) || bin.startsWith(QLatin1String("/usr/"))) {
        install.notUpdatable = QStringLiteral("Diese Kopie gehört zur Paketverwaltung und wird über sie aktualisiert.");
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
    const AppInstall install = AppInstall::around(Paths::executable(), QString::fromUtf8(compiledVersion));
    std::printf("Quellix %s\n", install.version.toUtf8().constData());
    return 0;
}
