#pragma once

#include "kit/export.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

QUELLIX_EXPORT_BEGIN

/// One report of a media player: its whole known state, read from the
/// player. Optional fields are absent when the player did not give them (or
/// gave the wrong type).
struct PlayerReport {
    QString player;   ///< the player's bus name (its identity)
    QString identity; ///< the name the player gives itself ("mpv", "Spotify")
    std::optional<QString> state; ///< "Playing", "Paused" or "Stopped"
    std::optional<QString> title;
    std::optional<QString> artist;
    std::optional<QString> album;
    std::optional<double> duration; ///< seconds
    std::optional<double> position; ///< seconds
    QString artUrl; ///< the cover's address as the player gives it; may be empty
    /// The next tracks of the player's track list ("title — artist", or the
    /// title alone), at most five; empty where the player keeps no list.
    QStringList upcoming;
};

/// The desktop's media players (MPRIS on the session bus). Every call is
/// asynchronous; results come back on the main thread. Main thread only.
class MediaPlayers : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(bool delivered)>;

    /// The session bus's players.
    static MediaPlayers& shared();

    explicit MediaPlayers(QObject* parent = nullptr) : QObject(parent) {}

    /// Begins watching; every player present reports once. Idempotent.
    virtual void start() = 0;
    virtual void stop() = 0;
    /// Sends one of "PlayPause", "Next", "Previous" or "Raise" to a player;
    /// `done` tells whether the player took it (within 3 s).
    virtual void command(const QString& player, const QString& method, Done done) = 0;

Q_SIGNALS:
    /// A player's state changed (bursts of changes arrive as one report).
    void reported(const PlayerReport& report);
    /// A player left the bus.
    void vanished(const QString& player);
};

QUELLIX_EXPORT_END
