#pragma once

#include "kit/export.h"

#include "platform/media_players.h"

#include <QDBusConnection>
#include <QHash>
#include <QVariantMap>

#include <optional>

QUELLIX_EXPORT_BEGIN

class MprisPeer;

/// MPRIS 2 players on a bus: every "org.mpris.MediaPlayer2.*" name, followed
/// through NameOwnerChanged, PropertiesChanged and Seeked. Players are any
/// client of the bus, so their texts are capped and made plain and a flood
/// of changes is folded into one report. Main thread only.
class MprisPlayers final : public MediaPlayers {
    Q_OBJECT
public:
    /// On the session bus, which it connects to when first started: making
    /// it costs nothing while the program starts.
    explicit MprisPlayers(QObject* parent = nullptr);
    explicit MprisPlayers(const QDBusConnection& bus, QObject* parent = nullptr);
    ~MprisPlayers() override;

    void start() override;
    void stop() override;
    void command(const QString& player, const QString& method, Done done) override;

    /// Longest title, artist or album kept, in characters.
    static constexpr int textCap = 300;

private Q_SLOTS:
    void nameOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);

private:
    friend class MprisPeer;
    void add(const QString& name);
    void remove(const QString& name);

    QDBusConnection& bus();

    std::optional<QDBusConnection> m_bus;
    bool m_started = false;
    QHash<QString, MprisPeer*> m_peers;
};

QUELLIX_EXPORT_END
