// The manifest inside a backup archive the user picks: any bytes read
// without harm, and a manifest that reads writes out as the same one.
#include "core/backup.h"

#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using FuzzInput::require;
    const auto json = FuzzInput::json(FuzzInput::bytes(data, size));
    if (!json)
        return 0;
    const std::optional<Backup::Manifest> manifest = Backup::Manifest::fromJson(*json);
    if (!manifest)
        return 0;
    const std::optional<Backup::Manifest> again = Backup::Manifest::fromJson(manifest->toJson());
    require(again && again->app == manifest->app && again->format == manifest->format && again->files == manifest->files
            && again->created == manifest->created);
    return 0;
}
