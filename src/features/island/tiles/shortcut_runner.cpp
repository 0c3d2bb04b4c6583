#include "features/island/tiles/shortcut_runner.h"

#include "core/paths.h"
#include "core/run.h"
#include "features/island/island_model.h"
#include "features/island/tiles/rules/shortcuts_cli.h"

#include <QDir>
#include <QFileInfo>

namespace ShortcutRunner {

QString folder() { return QDir(Paths::dataDirectory()).filePath(QStringLiteral("Kurzbefehle")); }

QStringList available(const QString& folder)
{
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Executable | QDir::NoDotAndDotDot, QDir::Name);
    QStringList names;
    for (const QFileInfo& entry : entries) {
        if (ShortcutsCLI::isSafeName(entry.fileName()))
            names.append(entry.fileName());
    }
    return names;
}

QStringList available() { return available(folder()); }

QString scriptFor(const QString& folder, const QString& name)
{
    if (!ShortcutsCLI::isSafeName(name) || !available(folder).contains(name))
        return {};
    const QFileInfo script(QDir(folder).filePath(name));
    // A link is followed only as far as its target stays a plain executable file.
    if (!script.isFile() || !script.isExecutable())
        return {};
    return script.absoluteFilePath();
}

void run(const ShortcutButton& button, const QString& folder, QObject* context,
         std::function<void(const Toast&, double)> toast)
{
    const QString name = button.name;
    toast(Toast(QStringLiteral("bolt.fill"), name + QStringLiteral(" läuft…")), 30);
    const QString script = scriptFor(folder, name);
    const auto report = [name, toast](bool ok) {
        if (ok)
            toast(Toast(QStringLiteral("checkmark.circle"), name + QStringLiteral(" erledigt")), 4);
        else
            toast(Toast(QStringLiteral("exclamationmark.triangle"), name + QStringLiteral(" ist fehlgeschlagen"), true), 4);
    };
    if (script.isEmpty()) {
        report(false);
        return;
    }
    Run::async(script, {}, runSeconds, Run::Locale::user, context, [report](const Run::Result& result) { report(result.status == 0); });
}

void run(const ShortcutButton& button)
{
    run(button, folder(), &IslandModel::shared(),
        [](const Toast& t, double seconds) { IslandModel::shared().show(t, seconds); });
}

} // namespace ShortcutRunner
