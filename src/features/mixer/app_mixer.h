#pragma once

#include "kit/export.h"

#include "features/mixer/stream_control.h"
#include "features/mixer/stream_originals.h"
#include "platform/desktop_entries.h"

#include <QHash>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

QUELLIX_EXPORT_BEGIN

class AudioServer;
class Prefs;
class QTimer;

/// One application playing sound: one row per process.
struct AudioApp {
    quint32 id = 0;      ///< the process id, or for a stream without one 0x80000000 | its index
    qint32 pid = 0;      ///< 0 when the stream names none
    QString name;        ///< the application's name, or "Prozess " and the pid
    std::optional<QString> appId; ///< the memory key: Flatpak or desktop id, else the binary
    QString iconName;    ///< icon theme name, empty when none
    QList<quint32> streams; ///< its playback streams

    friend bool operator==(const AudioApp& a, const AudioApp& b) { return a.id == b.id; }
};

/// The per-application mixer behind the edge dial: the applications playing
/// now, a gain (0…2) and an output per application, and a StreamControl for
/// each one whose settings differ from untouched playback. Gains and outputs
/// are remembered per application in Prefs::mixerMemory. Runtime state is
/// keyed by AudioApp::id. Main thread only.
class AppMixer final : public QObject {
    Q_OBJECT
public:
    /// Over the shared sound server and settings.
    static AppMixer& shared();
    /// A mixer over the given server, settings and originals file (tests).
    AppMixer(AudioServer& server, Prefs& prefs, const QString& originalsPath, QObject* parent = nullptr);
    ~AppMixer() override;

    /// The applications playing sound now, without this program: uncorked
    /// streams grouped by process, in the server's order.
    static QList<AudioApp> playingProcesses(const AudioServer& server);
    /// The installed desktop entry of a memory key (a Flatpak or desktop id,
    /// with or without ".desktop"); nothing for a binary name or a key that
    /// names no entry.
    static std::optional<DesktopEntry> entryOf(const QString& appId);

    const QList<AudioApp>& apps() const { return m_apps; }
    const QHash<quint32, float>& levels() const { return m_levels; }
    const QHash<quint32, QString>& outputs() const { return m_outputs; }
    std::optional<QString> error() const { return m_error; }
    bool hasControl(quint32 id) const { return m_controls.contains(id); }
    const StreamControl* control(quint32 id) const { return m_controls.value(id).get(); }

    /// Puts back what an earlier run left changed (once the server answers).
    void start();
    /// Re-reads the playing applications, restores remembered settings and
    /// makes, updates or removes stream controls.
    void refresh();
    /// While on (the dial's panel shows), a change of the playing
    /// applications or their streams refreshes at once: an app that starts
    /// or stops playing comes and goes in the open list.
    void setFollowing(bool on);
    void setLevel(float level, const AudioApp& app);
    /// No device: the default output.
    void setOutput(const std::optional<QString>& uid, const AudioApp& app);
    void toggleFavorite(const AudioApp& app);
    std::optional<QString> output(const AudioApp& app) const;
    /// Stops every control and forgets runtime gains and outputs.
    void resetAll();

    /// Shown when a change did not reach the server.
    static QString noServerText();
    static QString refusedText();

Q_SIGNALS:
    void appsChanged();
    void levelsChanged();
    void outputsChanged();
    void errorChanged();

private:
    void syncTap(const AudioApp& app);
    void setError(const std::optional<QString>& error);
    void flush();
    void failed(quint32 id);
    /// Refreshes when the server's playing applications differ from the list.
    void followServer();

    AudioServer& m_server;
    Prefs& m_prefs;
    StreamOriginals m_originals;
    QList<AudioApp> m_apps;
    QHash<quint32, float> m_levels;
    QHash<quint32, QString> m_outputs;
    std::optional<QString> m_error;
    QHash<quint32, std::shared_ptr<StreamControl>> m_controls;
    QList<quint32> m_dirty; ///< apps whose gain changed since the last frame
    QTimer* m_frame = nullptr;
    /// Gathers the server's bursts of changes into one look.
    QTimer* m_follow = nullptr;
    QMetaObject::Connection m_following;
    bool m_restored = false;
};

QUELLIX_EXPORT_END
