#include "core/self_test.h"

#include "core/paths.h"
#include "features/agent/agent_store.h"
#include "features/agent/service/hook_installer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

namespace SelfTest {

void hooksFile()
{
    const QString path = Paths::claudeSettings();
    // The installer writes whatever file the path names: never the user's own.
    if (!path.contains(QLatin1String("/tmp/"))) {
        check(QStringLiteral("Testeinstellungen in /tmp"), false, path);
        return;
    }

    QDir().mkpath(QFileInfo(path).absolutePath());
    {
        QFile seed(path);
        if (seed.open(QIODevice::WriteOnly | QIODevice::Truncate))
            seed.write(R"({"model":"opus","hooks":{"Stop":[{"hooks":[{"type":"command","command":"say fertig"}]}]}})");
    }

    auto& store = AgentStore::shared();
    store.installHooks();
    check(QStringLiteral("Hooks installiert"), store.hooksInstalled());

    const QJsonObject settings = ClaudeHooks::read(path).value_or(QJsonObject());
    const QJsonValue stop = settings.value(QStringLiteral("hooks")).toObject().value(QStringLiteral("Stop"));
    check(QStringLiteral("Fremde Hooks und Einstellungen bleiben"),
          settings.value(QStringLiteral("model")).toString() == QLatin1String("opus") && stop.isArray()
              && stop.toArray().size() == 2);

    const QString command = stop.toArray()
                                .last()
                                .toObject()
                                .value(QStringLiteral("hooks"))
                                .toArray()
                                .first()
                                .toObject()
                                .value(QStringLiteral("command"))
                                .toString();
    check(QStringLiteral("Hook zeigt auf dieses Programm"), command.contains(Paths::executable()), command);

    if (auto current = ClaudeHooks::read(path)) {
        if (auto stale = ClaudeHooks::install(*current, QStringLiteral("/Applications/Alt/Quellix")))
            ClaudeHooks::write(*stale, path);
    }
    store.refreshHookStatus();
    check(QStringLiteral("Veraltete Verbindung erkannt"), store.hooksInstalled() && store.hooksOutdated());

    store.installHooks();
    check(QStringLiteral("Verbindung erneuert"), store.hooksInstalled() && !store.hooksOutdated());

    store.removeHooks();
    const auto after = ClaudeHooks::read(path);
    check(QStringLiteral("Hooks entfernt"),
          !store.hooksInstalled() && after
              && after->value(QStringLiteral("hooks")).toObject().contains(QStringLiteral("Stop")));
}

} // namespace SelfTest
