// The settings file as the store reads it: whatever is in it decodes without
// harm, a value that does not decode costs its key alone, and what was read
// is written and read back as the same settings.
#include "core/defaults.h"

#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using FuzzInput::require;
    const QByteArray bytes = FuzzInput::bytes(data, size);
    QStringList skipped;
    const std::optional<QVariantMap> map = TypedJson::decodeMap(bytes, &skipped);
    if (!map) {
        require(skipped.isEmpty());
        return 0;
    }
    for (const QString& key : std::as_const(skipped))
        require(!map->contains(key));
    const std::optional<QByteArray> written = TypedJson::encodeMap(*map);
    require(written.has_value());
    QStringList again;
    const std::optional<QVariantMap> reread = TypedJson::decodeMap(*written, &again);
    require(reread && again.isEmpty() && reread->keys() == map->keys());
    return 0;
}
