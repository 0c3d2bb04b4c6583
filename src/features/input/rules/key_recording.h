#pragma once

#include "kit/export.h"

#include "kit/key_sound_profile.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// The shipped key recordings: WAV files named "<prefix>-<anything>.wav" in
/// the program's KeySounds folder, mono at 44.1 kHz. Plain functions; any
/// thread; no file access (the caller reads the bytes).
namespace KeyRecording {

inline constexpr int sampleRate = 44100;
/// A key sound is a fraction of a second; larger files are not read.
inline constexpr qsizetype maxFileSize = 4 * 1024 * 1024;

/// "cherry", "pclick" or "ptick" for the recorded profiles; empty for the
/// synthesized ones.
QString prefix(KeySoundProfile profile);

/// The names of a set among the file names of the folder: those beginning
/// with the prefix and a hyphen and ending in ".wav", sorted.
QStringList setOf(const QStringList& fileNames, const QString& prefix);

/// The samples of a WAV file in the recordings' format (RIFF WAVE, PCM 16-bit
/// or 32-bit float, one channel, 44.1 kHz) as floats from -1 to 1; nothing
/// for a broken file, any other format, or one without samples.
std::optional<QVector<float>> readWav(const QByteArray& bytes);

/// The samples at another rate (linear interpolation; the length scales
/// with the rate).
QVector<float> resampled(const QVector<float>& samples, double from, double to);

/// A WAV file of the samples (PCM 16-bit mono at `rate`), as the render
/// script writes them; for tests and fixtures.
QByteArray wav16(const QVector<float>& samples, int rate = sampleRate, int channels = 1);

} // namespace KeyRecording

QUELLIX_EXPORT_END
