#pragma once

// A media player on the session bus for tests: answers the MPRIS 2 calls a
// desktop makes (properties, PlayPause, Next, Previous, Raise, and the track
// list where it keeps one) on its own bus connection and announces its
// changes the way players do.

#include <QDBusAbstractAdaptor>
#include <QDBusMetaType>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QVariantMap>

class FakeMediaPlayer;

class FakeMprisRoot final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(bool CanQuit READ no)
    Q_PROPERTY(bool CanRaise READ yes)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
public:
    explicit FakeMprisRoot(FakeMediaPlayer* player);
    QString identity() const;
    bool hasTrackList() const;
    bool no() const { return false; }
    bool yes() const { return true; }
public Q_SLOTS:
    void Raise();
    void Quit() {}

private:
    FakeMediaPlayer* m_player;
};

class FakeMprisPlayer final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ status)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(bool CanControl READ yes)
    Q_PROPERTY(bool CanPlay READ yes)
    Q_PROPERTY(bool CanPause READ yes)
    Q_PROPERTY(bool CanGoNext READ yes)
    Q_PROPERTY(bool CanGoPrevious READ yes)
public:
    explicit FakeMprisPlayer(FakeMediaPlayer* player);
    QString status() const;
    QVariantMap metadata() const;
    qlonglong position() const;
    bool yes() const { return true; }
public Q_SLOTS:
    void PlayPause();
    void Play();
    void Pause();
    void Next();
    void Previous();
Q_SIGNALS:
    void Seeked(qlonglong position);

private:
    FakeMediaPlayer* m_player;
};

/// The track list of a player that keeps one: the tracks' paths and their
/// metadata.
class FakeMprisTrackList final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.TrackList")
    Q_PROPERTY(QList<QDBusObjectPath> Tracks READ tracks)
    Q_PROPERTY(bool CanEditTracks READ no)
public:
    explicit FakeMprisTrackList(FakeMediaPlayer* player);
    QList<QDBusObjectPath> tracks() const;
    bool no() const { return false; }
public Q_SLOTS:
    QList<QVariantMap> GetTracksMetadata(const QList<QDBusObjectPath>& ids);
Q_SIGNALS:
    void TrackListReplaced(const QList<QDBusObjectPath>& tracks, const QDBusObjectPath& current);

private:
    FakeMediaPlayer* m_player;
};

class FakeMediaPlayer final : public QObject {
    Q_OBJECT
public:
    /// Takes "org.mpris.MediaPlayer2.<name>" on a connection of its own.
    explicit FakeMediaPlayer(const QString& name, const QString& identity = QStringLiteral("Testplayer"))
        : m_name(QStringLiteral("org.mpris.MediaPlayer2.") + name),
          m_identity(identity),
          m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-player-") + name))
    {
        qDBusRegisterMetaType<QList<QVariantMap>>();
        new FakeMprisRoot(this);
        m_adaptor = new FakeMprisPlayer(this);
        m_list = new FakeMprisTrackList(this);
        m_bus.registerObject(QStringLiteral("/org/mpris/MediaPlayer2"), this, QDBusConnection::ExportAdaptors);
    }
    ~FakeMediaPlayer() override { quit(); }

    bool appear() { return m_bus.registerService(m_name); }
    /// Leaves the bus as a player that quits.
    void quit()
    {
        m_bus.unregisterService(m_name);
        m_bus.unregisterObject(QStringLiteral("/org/mpris/MediaPlayer2"));
        QDBusConnection::disconnectFromBus(m_bus.name());
    }
    QString busName() const { return m_name; }

    /// A track as players describe it; `artist` may be a list or, like some
    /// players send it, a plain string.
    static QVariantMap track(const QString& title, const QVariant& artist, const QString& album, double seconds,
                             const QString& artUrl = QString(), const QString& id = QStringLiteral("/track/1"))
    {
        QVariantMap m{{QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(id))},
                      {QStringLiteral("xesam:title"), title},
                      {QStringLiteral("xesam:artist"), artist},
                      {QStringLiteral("xesam:album"), album},
                      {QStringLiteral("mpris:length"), qlonglong(seconds * 1e6)}};
        if (!artUrl.isEmpty())
            m.insert(QStringLiteral("mpris:artUrl"), artUrl);
        return m;
    }

    /// Sets state, track and position and announces what changed.
    void play(const QVariantMap& metadata, const QString& status = QStringLiteral("Playing"), double position = 0)
    {
        metadataValue = metadata;
        statusValue = status;
        positionValue = qlonglong(position * 1e6);
        announce({{QStringLiteral("PlaybackStatus"), status}, {QStringLiteral("Metadata"), metadata}});
    }
    void setStatus(const QString& status)
    {
        statusValue = status;
        announce({{QStringLiteral("PlaybackStatus"), status}});
    }
    void announce(const QVariantMap& changed)
    {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/mpris/MediaPlayer2"),
                                                         QStringLiteral("org.freedesktop.DBus.Properties"),
                                                         QStringLiteral("PropertiesChanged"));
        signal << QStringLiteral("org.mpris.MediaPlayer2.Player") << changed << QStringList();
        m_bus.send(signal);
    }

    /// Keeps a track list from now on: the tracks in order (their metadata
    /// as track() makes it) and announces it.
    void setTrackList(const QList<QVariantMap>& tracks)
    {
        hasTrackList = true;
        trackList = tracks;
        QList<QDBusObjectPath> paths;
        for (const QVariantMap& t : tracks)
            paths << qvariant_cast<QDBusObjectPath>(t.value(QStringLiteral("mpris:trackid")));
        Q_EMIT m_list->TrackListReplaced(paths, qvariant_cast<QDBusObjectPath>(
                                                    metadataValue.value(QStringLiteral("mpris:trackid"))));
    }

    bool hasTrackList = false;
    QList<QVariantMap> trackList;
    QString statusValue = QStringLiteral("Stopped");
    QVariantMap metadataValue;
    qlonglong positionValue = 0;
    /// Position reads fail (as with players that have none).
    bool positionFails = false;
    QStringList calls;
    QString identity() const { return m_identity; }

Q_SIGNALS:
    void called(const QString& method);

public:
    void record(const QString& method)
    {
        calls << method;
        if (method == QLatin1String("PlayPause"))
            setStatus(statusValue == QLatin1String("Playing") ? QStringLiteral("Paused") : QStringLiteral("Playing"));
        Q_EMIT called(method);
    }

private:
    QString m_name;
    QString m_identity;
    QDBusConnection m_bus;
    FakeMprisPlayer* m_adaptor = nullptr;
    FakeMprisTrackList* m_list = nullptr;
};

inline FakeMprisRoot::FakeMprisRoot(FakeMediaPlayer* player) : QDBusAbstractAdaptor(player), m_player(player) {}
inline QString FakeMprisRoot::identity() const { return m_player->identity(); }
inline bool FakeMprisRoot::hasTrackList() const { return m_player->hasTrackList; }

inline FakeMprisTrackList::FakeMprisTrackList(FakeMediaPlayer* player) : QDBusAbstractAdaptor(player), m_player(player) {}
inline QList<QDBusObjectPath> FakeMprisTrackList::tracks() const
{
    QList<QDBusObjectPath> paths;
    for (const QVariantMap& t : m_player->trackList)
        paths << qvariant_cast<QDBusObjectPath>(t.value(QStringLiteral("mpris:trackid")));
    return paths;
}
inline QList<QVariantMap> FakeMprisTrackList::GetTracksMetadata(const QList<QDBusObjectPath>& ids)
{
    QList<QVariantMap> out;
    for (const QDBusObjectPath& id : ids)
        for (const QVariantMap& t : m_player->trackList)
            if (qvariant_cast<QDBusObjectPath>(t.value(QStringLiteral("mpris:trackid"))) == id)
                out << t;
    return out;
}
inline void FakeMprisRoot::Raise() { m_player->record(QStringLiteral("Raise")); }

inline FakeMprisPlayer::FakeMprisPlayer(FakeMediaPlayer* player) : QDBusAbstractAdaptor(player), m_player(player) {}
inline QString FakeMprisPlayer::status() const { return m_player->statusValue; }
inline QVariantMap FakeMprisPlayer::metadata() const { return m_player->metadataValue; }
inline qlonglong FakeMprisPlayer::position() const
{
    return m_player->positionFails ? qlonglong(-1) : m_player->positionValue;
}
inline void FakeMprisPlayer::PlayPause() { m_player->record(QStringLiteral("PlayPause")); }
inline void FakeMprisPlayer::Play() { m_player->record(QStringLiteral("Play")); }
inline void FakeMprisPlayer::Pause() { m_player->record(QStringLiteral("Pause")); }
inline void FakeMprisPlayer::Next() { m_player->record(QStringLiteral("Next")); }
inline void FakeMprisPlayer::Previous() { m_player->record(QStringLiteral("Previous")); }
