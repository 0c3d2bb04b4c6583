// "layouts.json" may come back from a backup or be written by hand.
#include "features/linara/rules/window_layout.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    const QJsonValue json = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    const WindowLayouts::Decoded decoded = WindowLayouts::decode(json);
    // What was read writes again and reads back the same, layout by layout.
    QJsonArray again;
    for (const WindowLayout& layout : decoded.layouts)
        again.append(layout.toJson());
    const WindowLayouts::Decoded back = WindowLayouts::decode(again);
    if (back.skipped != 0 || back.layouts != decoded.layouts)
        __builtin_trap();
    return 0;
}
