// Sample-rate conversion on libsoxr, for the resampling module.

#include "platform/resample/resample_module_api.h"

#include <soxr.h>

namespace {

void* create(double inRate, double outRate, unsigned channels)
{
    soxr_error_t error = nullptr;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_t converter = soxr_create(inRate, outRate, channels, &error, &io, &quality, &runtime);
    if (error) {
        soxr_delete(converter);
        return nullptr;
    }
    return converter;
}

qint64 process(void* converter, const qint16* in, qint64 inFrames, qint16* out, qint64 outCapacity)
{
    size_t used = 0;
    size_t written = 0;
    const soxr_error_t error = soxr_process(static_cast<soxr_t>(converter), in, size_t(inFrames), &used, out,
                                           size_t(outCapacity), &written);
    return error ? -1 : qint64(written);
}

void destroy(void* converter) { soxr_delete(static_cast<soxr_t>(converter)); }

const ResampleModuleApi api{resampleModuleVersion, &create, &process, &destroy};

} // namespace

extern "C" QUELLIX_EXPORT const ResampleModuleApi* quellix_resample_module() { return &api; }
