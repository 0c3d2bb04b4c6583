// The kernel's text files that the system monitor reads (/proc/stat,
// meminfo, statm, diskstats, pressure, power supply uevents): a container
// or an odd kernel may hand over anything. Every reader takes the bytes as
// they are, and what it returns stays within its own promises.

#include "kit/power_supply_rules.h"
#include "features/systemtools/rules/proc_parsers.h"

#include <cstdint>
#include <cstdlib>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const QByteArrayView text(reinterpret_cast<const char*>(bytes), qsizetype(size));

    if (const auto ticks = ProcParse::cpuTicks(text))
        require(ticks->busy <= ticks->total);

    const ProcParse::MemInfo memory = ProcParse::memInfo(text);
    if (const auto used = memory.usedBytes())
        require(memory.total && *used <= *memory.total);

    (void)ProcParse::residentPages(text);
    (void)ProcParse::diskTotals(text, {QStringLiteral("sda"), QStringLiteral("nvme0n1")});
    (void)ProcParse::number(text);
    (void)ProcParse::signedNumber(text);
    if (const auto pressure = ProcParse::pressure(text))
        (void)ProcParse::memoryLevel(*pressure);

    // The same bytes as one supply's uevent, alone and beside a mains supply.
    const PowerSupplyRules::Uevent supply = PowerSupplyRules::parseUevent(text);
    const PowerSupplyRules::Uevent mains{{QStringLiteral("TYPE"), QStringLiteral("Mains")},
                                         {QStringLiteral("ONLINE"), QStringLiteral("1")}};
    for (const auto& supplies : {QList<PowerSupplyRules::Uevent>{supply}, QList<PowerSupplyRules::Uevent>{supply, mains}}) {
        const PowerReading reading = PowerSupplyRules::combine(supplies);
        if (reading.battery)
            require(*reading.battery >= 0 && *reading.battery <= 100);
        if (reading.minutesLeft)
            require(*reading.minutesLeft >= 0);
    }
    return 0;
}
