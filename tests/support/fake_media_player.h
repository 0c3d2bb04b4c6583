#pragma once

// A media player on the session bus for tests: answers the MPRIS 2 calls a
// desktop makes (properties, PlayPause, Next, Previous, Raise) on its own
// bus connection and announces its changes the way players do.

#include <QDBusAbstractAdaptor>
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
public:
    explicit FakeMprisRoot(FakeMediaPlayer* player);
    QString identity() const;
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

class FakeMediaPlayer final : public QObject {
    Q_OBJECT
public:
    /// Takes "org.mpris.MediaPlayer2.<name>" on a connection of its own.
    explicit FakeMediaPlayer(const QString& name, const QString& identity = QStringLiteral("Testplayer"))
        : m_name(QStringLiteral("org.mpris.MediaPlayer2.") + name),
          m_identity(identity),
          m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-player-") + name))
    {
        new FakeMprisRoot(this);
        m_adaptor = new FakeMprisPlayer(this);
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
                             const QString& artUrl = QString())
    {
        QVariantMap m{{QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath("/track/1"))},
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
};

inline FakeMprisRoot::FakeMprisRoot(FakeMediaPlayer* player) : QDBusAbstractAdaptor(player), m_player(player) {}
inline QString FakeMprisRoot::identity() const { return m_player->identity(); }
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
