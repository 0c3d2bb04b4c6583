// The input rules are read from the settings file, which other programs and
// backups can write.
#include "kit/input_rules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    const auto rules = InputRules::fromJson(doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array()));
    if (!rules)
        return 0;
    // What was read writes and reads back the same.
    const auto back = InputRules::fromJson(rules->toJson());
    if (!back || !(*back == *rules))
        __builtin_trap();
    // A wheel step of a real mouse never turns into something that is not a number.
    const WheelDelta d = rules->scroll(3, -1, true);
    if (!std::isfinite(d.vertical) || !std::isfinite(d.horizontal))
        __builtin_trap();
    return 0;
}
