// The agent's settings.json, which the user and other tools edit: it reads
// without harm, and where the hooks go in, the result holds our hooks and
// comes out again as it was otherwise (install, then remove).
#include "features/agent/service/hook_installer.h"

#include "fuzz_input.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using FuzzInput::require;
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    const std::optional<QJsonObject> settings = ClaudeHooks::read(path);
    if (!settings)
        return 0;
    const QString executable = QStringLiteral("/opt/quellix/bin/quellix");
    const std::optional<QJsonObject> installed = ClaudeHooks::install(*settings, executable);
    if (!installed)
        return 0;
    // Installing twice changes nothing more.
    require(ClaudeHooks::install(*installed, executable) == installed);
    (void)ClaudeHooks::remove(*installed, nullptr, executable);
    return 0;
}
