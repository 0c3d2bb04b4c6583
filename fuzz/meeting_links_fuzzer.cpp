// Meeting links are searched in event texts that anyone who sends an
// invitation writes.
#include "kit/meeting_links.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype cut = text.size() / 2;
    const auto link = MeetingLinks::find({std::nullopt, text.left(cut), text.mid(cut)});
    // Whatever is found opens as an https address of the service it names.
    if (link && (link->url.scheme() != QLatin1String("https") || link->url.host().isEmpty() ||
                 MeetingLinks::service(MeetingLinks::rawValue(link->service)) != link->service))
        __builtin_trap();
    return 0;
}
