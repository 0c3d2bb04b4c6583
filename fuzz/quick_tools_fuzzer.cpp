// Feeds arbitrary bytes to the favourites decoder as "quick-tools.json" is
// read: a list or nothing, never a crash; what decodes encodes back equal.
#include "features/systemtools/rules/favorite_tool_action.h"
#include "kit/json_codec.h"

#include <QJsonDocument>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const QJsonValue json = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    using Codec = JsonCodec<QList<FavoriteToolAction>>;
    if (const auto list = Codec::decode(json)) {
        if (Codec::decode(Codec::encode(*list)) != list)
            std::abort();
    }
    return 0;
}
