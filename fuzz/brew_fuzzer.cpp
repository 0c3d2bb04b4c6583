// What the user's brew prints (JSON for info and outdated, names for a
// search): read without harm, and every package read has a name.
#include "features/maintenance/rules/brew_package.h"

#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using FuzzInput::require;
    const QString output = QString::fromUtf8(FuzzInput::bytes(data, size));
    for (const QList<BrewPackage>& list : {BrewParsing::parseInfo(output), BrewParsing::parseOutdated(output),
                                            BrewParsing::parseSearch(output, BrewPackage::Kind::formula)}) {
        for (const BrewPackage& p : list)
            require(!p.name.isEmpty());
    }
    return 0;
}
