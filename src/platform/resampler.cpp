#include "platform/resampler.h"

#include "core/module_library.h"
#include "platform/resample/resample_module_api.h"

namespace {

const ResampleModuleApi* resampleModule()
{
    return ModuleLibrary::openOnce<ResampleModuleApi>("libquellix_resample.so", resampleModuleEntry, resampleModuleVersion,
                                                      nullptr);
}

bool usable(const AudioCapture::Format& f)
{
    return f.sampleRate >= 1000 && f.sampleRate <= 768000 && f.channels >= 1 && f.channels <= 32;
}

} // namespace

std::unique_ptr<Resampler> Resampler::create(const Format& from, const Format& to)
{
    if (!usable(from) || !usable(to))
        return nullptr;
    void* converter = nullptr;
    if (from.sampleRate != to.sampleRate) {
        const ResampleModuleApi* api = resampleModule();
        if (!api)
            return nullptr;
        converter = api->create(from.sampleRate, to.sampleRate, unsigned(to.channels));
        if (!converter)
            return nullptr;
    }
    return std::unique_ptr<Resampler>(new Resampler(from, to, converter));
}

Resampler::Resampler(const Format& from, const Format& to, void* converter)
    : m_from(from), m_to(to), m_converter(converter)
{
}

Resampler::~Resampler()
{
    if (m_converter)
        resampleModule()->destroy(m_converter);
}

QByteArray Resampler::process(const QByteArray& pcm, qint64 capacityFrames, bool* ok)
{
    if (ok)
        *ok = true;
    const qint64 frames = pcm.size() / (2 * m_from.channels);
    const auto* in = reinterpret_cast<const qint16*>(pcm.constData());
    // Channels first, at the incoming rate.
    const qint16* mixed = in;
    if (m_from.channels != m_to.channels) {
        m_mixed.resize(frames * 2 * m_to.channels);
        auto* out = reinterpret_cast<qint16*>(m_mixed.data());
        for (qint64 f = 0; f < frames; ++f) {
            const qint16* frame = in + f * m_from.channels;
            if (m_to.channels == 1) {
                int sum = 0;
                for (int c = 0; c < m_from.channels; ++c)
                    sum += frame[c];
                out[f] = qint16(sum / m_from.channels);
            } else {
                for (int c = 0; c < m_to.channels; ++c)
                    out[f * m_to.channels + c] = frame[c % m_from.channels];
            }
        }
        mixed = reinterpret_cast<const qint16*>(m_mixed.constData());
    }
    if (!m_converter) {
        const qint64 kept = qMin(frames, capacityFrames);
        return QByteArray(reinterpret_cast<const char*>(mixed), kept * 2 * m_to.channels);
    }
    QByteArray out(capacityFrames * 2 * m_to.channels, Qt::Uninitialized);
    const qint64 written =
        resampleModule()->process(m_converter, mixed, frames, reinterpret_cast<qint16*>(out.data()), capacityFrames);
    if (written < 0) {
        if (ok)
            *ok = false;
        return {};
    }
    out.truncate(written * 2 * m_to.channels);
    return out;
}
