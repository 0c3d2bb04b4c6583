// The desktop's mimeapps.list and mimeinfo.cache as another program wrote
// them: the first line names the type, the rest is the file. What is found
// is one desktop-file id, never empty, never spanning lines or lists.
#include "core/xdg_mime_defaults.h"

#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using FuzzInput::require;
    const auto [first, rest] = FuzzInput::split(FuzzInput::bytes(data, size));
    for (const QByteArrayView section : {QByteArrayView("Default Applications"), QByteArrayView("MIME Cache")}) {
        if (const auto id = XdgMimeDefaults::firstIn(rest, section, first))
            require(!id->isEmpty() && !id->contains(QLatin1Char('\n')) && !id->contains(QLatin1Char(';')));
    }
    return 0;
}
