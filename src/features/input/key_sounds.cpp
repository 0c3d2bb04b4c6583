#include "features/input/key_sounds.h"

#include "core/sound_gate.h"

#include "features/input/rules/key_click.h"
#include "features/input/rules/key_recording.h"
#include "platform/pulse/key_sound_stream.h"
#include "platform/pulse/pulse_connection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFutureWatcher>
#include <QtConcurrent>

KeySounds::KeySounds(QObject* parent, QString folder) : QObject(parent), m_folder(std::move(folder)) {}

KeySounds::~KeySounds() = default;

QString KeySounds::recordingsFolder()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/quellix/KeySounds"));
}

QList<QVector<float>> KeySounds::recordings(const QString& folder, const QString& prefix)
{
    const QDir dir(folder);
    QList<QVector<float>> out;
    for (const QString& name : KeyRecording::setOf(dir.entryList(QDir::Files), prefix)) {
        QFile file(dir.filePath(name));
        if (file.size() > KeyRecording::maxFileSize || !file.open(QIODevice::ReadOnly))
            continue;
        if (auto samples = KeyRecording::readWav(file.read(KeyRecording::maxFileSize)))
            out << std::move(*samples);
    }
    return out;
}

void KeySounds::prepare(KeySoundProfile profile)
{
    if (m_profile == profile && isPlaying())
        return;
    if (!m_stream)
        m_stream = std::make_unique<KeySoundStream>(PulseConnection::shared());
    m_profile = profile;
    m_recorded = 0;
    const int generation = ++m_generation;
    const KeySoundProfile made = KeyClick::isRecorded(profile) ? KeySoundProfile::click : profile;
    QList<QVector<float>> sounds;
    for (int variant = 0; variant <= 4; ++variant)
        sounds << KeyClick::synthesize(made, KeySoundStream::sampleRate, variant, false);
    sounds << KeyClick::synthesize(made, KeySoundStream::sampleRate, 0, true);
    m_stream->setSounds(std::move(sounds));
    m_stream->start();

    const QString prefix = KeyRecording::prefix(profile);
    if (prefix.isEmpty())
        return;
    // The click plays until the files are read; a later preparation wins.
    auto* watcher = new QFutureWatcher<QList<QVector<float>>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        QList<QVector<float>> read = watcher->result();
        if (generation != m_generation || !m_profile || read.isEmpty())
            return;
        m_recorded = int(read.size());
        m_stream->setSounds(std::move(read));
        Q_EMIT recordingsLoaded();
    });
    watcher->setFuture(QtConcurrent::run([folder = m_folder, prefix] {
        QList<QVector<float>> read = recordings(folder, prefix);
        for (QVector<float>& s : read)
            s = KeyRecording::resampled(s, KeyRecording::sampleRate, KeySoundStream::sampleRate);
        return read;
    }));
}

void KeySounds::stop()
{
    if (m_stream)
        m_stream->stop();
    m_profile.reset();
    m_recorded = 0;
    ++m_generation;
}

bool KeySounds::isPlaying() const
{
    return m_stream && m_stream->isPlaying();
}

void KeySounds::play(bool down, quint32 keyCode, double volume)
{
    if (!m_stream || SoundGate::quiet())
        return;
    if (m_recorded > 0) {
        // Every key keeps its own recording.
        if (down)
            m_stream->play(int(quint16(keyCode) % quint32(m_recorded)), float(volume));
        return;
    }
    if (down)
        m_stream->play(KeyClick::variantFor(keyCode), float(volume));
    else
        m_stream->play(5, float(volume / 2));
}
