#include "core/paths.h"
#include "core/run.h"
#include "core/self_test.h"
#include "features/island/tiles/self_test_tiles.h"
#include "features/island/tiles/rules/shortcuts_cli.h"
#include "features/island/tiles/shortcut_runner.h"

#include <QDir>
#include <QFile>
#include <QObject>

namespace SelfTest {

// Two scripts in a folder of their own: the program's list must equal the
// folder's listing, so two empty lists cannot pass.
void shortcutsList()
{
    const QString folder = QDir(Paths::dataDirectory()).filePath(QStringLiteral("shortcuts-test"));
    QDir().mkpath(folder);
    for (const char* name : {"Licht aus", "Zeit erfassen"}) {
        QFile script(QDir(folder).filePath(QString::fromUtf8(name)));
        if (script.open(QIODevice::WriteOnly | QIODevice::Truncate))
            script.write("#!/bin/sh\nexit 0\n");
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    const QStringList names = ShortcutRunner::available(folder);
    const Run::Result listing = Run::program(QStringLiteral("/bin/ls"), {QStringLiteral("-1"), folder}, 15, Run::Locale::c);
    const QStringList listed = ShortcutsCLI::parseList(listing.output);
    check(QStringLiteral("Kurzbefehle: Liste aus dem Ordner «Kurzbefehle» gelesen"), names.size() == 2 && names == listed,
          QString::number(names.size()) + QStringLiteral(" Kurzbefehle"));
}

} // namespace SelfTest
