// Feeds arbitrary bytes to the SVG path reader: it must return, with a path
// or without, and never crash, hang or read out of bounds.
#include "kit/svg_path.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto path = SVGPath::parse(text);
    if (path)
        (void)SVGPath::describe(*path);
    return 0;
}
