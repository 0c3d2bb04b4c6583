#include "core/paths.h"
#include "core/run.h"
#include "diagnostics/self_test.h"
#include "features/island/tiles/self_test_tiles.h"
#include "features/island/tiles/rules/shortcuts_cli.h"
#include "features/island/tiles/shortcut_runner.h"
#include "features/today/shelf.h"

#include <QDir>
#include <QFile>
#include <QObject>

namespace SelfTest {

// Offers a file of the data folder to the phone link; nothing is sent.
void airdrop()
{
    const QString path = QDir(Paths::dataDirectory()).filePath(QStringLiteral("airdrop-test.txt"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write("x");
    file.close();
    QObject context;
    std::optional<bool> reachable;
    Shelf::airDropReachable(&context, [&](bool ok) { reachable = ok; });
    waitUntil([&] { return reachable.has_value(); }, 200, 50);
    if (!reachable.value_or(false)) {
        skip(QStringLiteral("AirDrop: kein KDE-Connect-Gerät erreichbar"));
        return;
    }
    check(QStringLiteral("AirDrop: Freigabedienst vorhanden und kann die Datei annehmen"),
          Shelf::shareable({QUrl::fromLocalFile(path)}));
}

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
    const Run::Result listing = Run::program(QStringLiteral("/bin/ls"), {QStringLiteral("-1"), folder}, 15);
    const QStringList listed = ShortcutsCLI::parseList(listing.output);
    check(QStringLiteral("Kurzbefehle: Liste aus dem Ordner «Kurzbefehle» gelesen"), names.size() == 2 && names == listed,
          QString::number(names.size()) + QStringLiteral(" Kurzbefehle"));
}

} // namespace SelfTest
