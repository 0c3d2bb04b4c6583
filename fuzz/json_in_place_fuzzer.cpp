// The agent's settings.json as the user wrote it, changed in place: the
// result reads back as the object asked for, and a text asked to read as
// what it already is comes out byte for byte as it went in.
#include "features/agent/rules/json_in_place.h"
#include "features/agent/service/hook_installer.h"

#include "fuzz_input.h"

#include <QJsonDocument>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using FuzzInput::require;
    const QByteArray original = FuzzInput::bytes(data, size);
    const QJsonDocument doc = QJsonDocument::fromJson(original);
    if (!doc.isObject())
        return 0;
    const QJsonObject object = doc.object();
    if (const std::optional<QByteArray> same = JsonInPlace::rewrite(original, object))
        require(*same == original);
    const std::optional<QJsonObject> installed =
        ClaudeHooks::install(object, QStringLiteral("/opt/quellix/bin/quellix"));
    if (!installed)
        return 0;
    if (const std::optional<QByteArray> changed = JsonInPlace::rewrite(original, *installed))
        require(QJsonDocument::fromJson(*changed).object() == *installed);
    return 0;
}
