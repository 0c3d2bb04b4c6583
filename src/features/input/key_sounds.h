#pragma once

#include "kit/export.h"

#include "kit/key_sound_profile.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVector>

#include <memory>
#include <optional>

QUELLIX_EXPORT_BEGIN

class KeySoundStream;

/// The typing sounds: the five key-down sounds and the release of one
/// profile, made once per preparation and played through the sound
/// server's stream. The recorded profiles play the shipped WAV files (read
/// on a worker thread; until then, and when none can be read, the click).
/// Main thread.
class KeySounds final : public QObject {
    Q_OBJECT
public:
    /// `folder` holds the recordings (recordingsFolder() unless a test says).
    explicit KeySounds(QObject* parent = nullptr, QString folder = recordingsFolder());
    ~KeySounds() override;

    /// Makes the profile's sounds and opens the stream; nothing when that
    /// profile is already prepared and playing.
    void prepare(KeySoundProfile profile);
    /// Closes the stream and forgets the profile.
    void stop();
    std::optional<KeySoundProfile> profile() const { return m_profile; }
    /// The sound of a key going down or up, at `volume` (the release at half;
    /// recordings have no release sound).
    void play(bool down, quint32 keyCode, double volume);
    bool isPlaying() const;
    /// How many recordings the prepared profile plays; 0 while it plays
    /// synthesized sounds.
    int recordedCount() const { return m_recorded; }

    /// share/quellix/KeySounds beside the executable's folder, as installed
    /// and in the build tree.
    static QString recordingsFolder();
    /// The readable recordings of a set ("cherry", "pclick", "ptick") in
    /// file-name order, at 44.1 kHz; broken files and files of another format
    /// are left out. Any thread (reads files).
    static QList<QVector<float>> recordings(const QString& folder, const QString& prefix);

Q_SIGNALS:
    /// The recordings of the prepared profile are in place.
    void recordingsLoaded();

private:
    QString m_folder;
    std::unique_ptr<KeySoundStream> m_stream;
    std::optional<KeySoundProfile> m_profile;
    int m_recorded = 0;
    int m_generation = 0;
};

QUELLIX_EXPORT_END
