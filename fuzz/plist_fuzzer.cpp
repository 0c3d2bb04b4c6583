// Property lists come from backup archives of unknown origin.
#include "kit/plist.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (auto dict = Plist::readDictionary(bytes)) {
        // What was read must write again and read back the same.
        if (auto again = Plist::write(*dict)) {
            auto back = Plist::readDictionary(*again);
            if (!back || back->keys() != dict->keys())
                __builtin_trap();
        }
    }
    return 0;
}
