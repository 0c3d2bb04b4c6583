// The row geometry with any area, gap and offset: whatever it computes, a
// frame given to a window fits X's 16-bit fields and is at least a pixel.
#include "kit/linara_math.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {
void check(const QRectF& frame)
{
    if (const auto fitted = LinaraMath::windowFrame(frame)) {
        if (fitted->width() < 1 || fitted->height() < 1 || fitted->width() > 32767 || fitted->height() > 32767
            || fitted->x() < -32768 || fitted->x() > 32767 || fitted->y() < -32768 || fitted->y() > 32767)
            __builtin_trap();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    double v[6] = {};
    if (size < sizeof v + 2)
        return 0;
    std::memcpy(v, data, sizeof v);
    const int count = data[sizeof v] % 40;
    const QRectF area(v[0], v[1], v[2], v[3]);
    const double gap = v[4], offset = v[5];
    QList<LinaraMath::Width> widths;
    for (size_t i = sizeof v + 1; i < size && widths.size() < 40; ++i)
        widths << static_cast<LinaraMath::Width>(data[i] % 4);
    const QList<QRectF> row = LinaraMath::row(count, widths, area, gap, offset);
    for (const QRectF& f : row)
        check(f);
    LinaraMath::offset(int(data[sizeof v + 1 < size ? sizeof v + 1 : 0]) % 50 - 5, row, area, offset, gap);
    for (const QRectF& f : LinaraMath::grid(count, area, gap))
        check(f);
    for (const QRectF& f : LinaraMath::stack(count, area, gap))
        check(f);
    for (int s = 0; s < 8; ++s)
        check(LinaraMath::snap(static_cast<LinaraMath::Snap>(s), area, gap));
    return 0;
}
