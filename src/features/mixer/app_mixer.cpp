#include "features/mixer/app_mixer.h"

#include "core/prefs.h"
#include "features/mixer/rules/mixer_plan.h"
#include "platform/audio_server.h"

#include <QTimer>

AppMixer& AppMixer::shared()
{
    static auto* instance = new AppMixer(AudioServer::shared(), Prefs::shared(), StreamOriginals::defaultPath());
    return *instance;
}

AppMixer::AppMixer(AudioServer& server, Prefs& prefs, const QString& originalsPath, QObject* parent)
    : QObject(parent), m_server(server), m_prefs(prefs), m_originals(originalsPath)
{
    // A slider sends many values a frame; the server gets the last one.
    m_frame = new QTimer(this);
    m_frame->setSingleShot(true);
    m_frame->setInterval(16);
    connect(m_frame, &QTimer::timeout, this, &AppMixer::flush);
    m_follow = new QTimer(this);
    m_follow->setSingleShot(true);
    m_follow->setInterval(100);
    connect(m_follow, &QTimer::timeout, this, &AppMixer::followServer);
    connect(&m_server, &AudioServer::connectedChanged, this, [this] {
        if (m_server.connected() && !m_restored)
            start();
    });
}

AppMixer::~AppMixer()
{
    for (const auto& c : std::as_const(m_controls))
        c->stop();
}

QString AppMixer::noServerText()
{
    return QStringLiteral("Lautstärke und Routing pro App brauchen einen laufenden Tondienst (PulseAudio oder PipeWire).");
}

QString AppMixer::refusedText()
{
    return QStringLiteral("Der Tondienst hat die Änderung nicht angenommen: Die App spielt wohl nicht mehr.");
}

std::optional<DesktopEntry> AppMixer::entryOf(const QString& appId)
{
    const QString id = appId.trimmed();
    if (id.isEmpty())
        return std::nullopt;
    return DesktopEntries::shared().byId(id.endsWith(QLatin1String(".desktop")) ? id : id + QStringLiteral(".desktop"));
}

QList<AudioApp> AppMixer::playingProcesses(const AudioServer& server)
{
    QList<AudioApp> apps;
    QHash<qint32, qsizetype> byPid;
    const QList<AudioStream> streams = server.streams();
    for (const AudioStream& s : streams) {
        if (s.corked || s.ours)
            continue;
        if (s.pid > 0 && byPid.contains(s.pid)) {
            apps[byPid.value(s.pid)].streams << s.index;
            continue;
        }
        AudioApp app;
        app.pid = s.pid;
        app.id = s.pid > 0 ? static_cast<quint32>(s.pid) : (0x80000000U | s.index);
        app.streams << s.index;
        const auto entry = s.appId.isEmpty() ? std::nullopt : entryOf(s.appId);
        app.name = !s.appName.isEmpty() ? s.appName
                   : entry && !entry->name.isEmpty() ? entry->name
                                                     : QStringLiteral("Prozess %1").arg(s.pid);
        app.iconName = !s.iconName.isEmpty() ? s.iconName : entry ? entry->iconName : QString();
        if (!s.appId.isEmpty())
            app.appId = s.appId;
        else if (!s.binary.isEmpty())
            app.appId = s.binary;
        if (s.pid > 0)
            byPid.insert(s.pid, apps.size());
        apps << app;
    }
    return apps;
}

void AppMixer::start()
{
    if (m_restored || !m_server.connected())
        return;
    m_restored = true;
    m_originals.restoreAll(m_server);
}

void AppMixer::refresh()
{
    start();
    const QList<AudioApp> fresh = playingProcesses(m_server);
    bool same = fresh.size() == m_apps.size();
    for (qsizetype i = 0; same && i < fresh.size(); ++i)
        same = fresh[i].id == m_apps[i].id;
    m_apps = fresh;
    if (!same)
        Q_EMIT appsChanged();

    const MixerMemory memory = m_prefs.mixerMemory();
    for (const AudioApp& app : std::as_const(m_apps)) {
        if (app.appId) {
            if (memory.gains.contains(*app.appId)) {
                m_levels.insert(app.id, MixerPlan::clampedGain(memory.gains.value(*app.appId)));
                Q_EMIT levelsChanged();
            }
            if (const auto out = MixerPlan::storedOutput(memory.outputs.value(*app.appId))) {
                m_outputs.insert(app.id, *out);
                Q_EMIT outputsChanged();
            }
        }
        syncTap(app);
    }
    const QList<quint32> controlled = m_controls.keys();
    for (quint32 id : controlled) {
        const bool playing = std::any_of(m_apps.begin(), m_apps.end(), [id](const AudioApp& a) { return a.id == id; });
        if (playing)
            continue;
        m_controls.take(id)->stop();
        if (m_levels.remove(id) > 0)
            Q_EMIT levelsChanged();
        if (m_outputs.remove(id) > 0)
            Q_EMIT outputsChanged();
    }
}

void AppMixer::setFollowing(bool on)
{
    if (on == bool(m_following))
        return;
    if (on) {
        m_following = connect(&m_server, &AudioServer::changed, m_follow, qOverload<>(&QTimer::start));
        return;
    }
    disconnect(m_following);
    m_following = {};
    m_follow->stop();
}

void AppMixer::followServer()
{
    // Only a change of who plays counts: a full refresh on every volume
    // change of the server would answer our own changes with more.
    const QList<AudioApp> fresh = playingProcesses(m_server);
    bool same = fresh.size() == m_apps.size();
    for (qsizetype i = 0; same && i < fresh.size(); ++i)
        same = fresh[i].id == m_apps[i].id && fresh[i].streams == m_apps[i].streams;
    if (!same)
        refresh();
}

void AppMixer::syncTap(const AudioApp& app)
{
    const float gain = m_levels.value(app.id, 1.0f);
    const std::optional<QString> out = output(app);
    if (!MixerPlan::needsTap(gain, out)) {
        if (auto c = m_controls.take(app.id))
            c->stop();
        return;
    }
    if (const auto& c = m_controls.value(app.id); c && c->routedUID() == out && c->streams() == app.streams) {
        c->setGain(gain);
        return;
    }
    if (auto old = m_controls.take(app.id))
        old->stop();
    if (!m_server.connected()) {
        setError(noServerText());
        return;
    }
    const quint32 id = app.id;
    m_controls.insert(id, std::make_shared<StreamControl>(m_server, m_originals, app.streams, gain, out,
                                                          [this, id] { failed(id); }));
    setError(std::nullopt);
}

void AppMixer::failed(quint32 id)
{
    setError(m_server.connected() ? refusedText() : noServerText());
    // The application plays as the server has it; what it was is put back
    // where the stream still exists.
    if (auto c = m_controls.take(id))
        c->stop();
}

void AppMixer::setLevel(float level, const AudioApp& app)
{
    const float g = MixerPlan::clampedGain(level);
    m_levels.insert(app.id, g);
    Q_EMIT levelsChanged();
    if (app.appId && !app.appId->isEmpty()) {
        MixerMemory memory = m_prefs.mixerMemory();
        memory.gains.insert(*app.appId, g);
        m_prefs.setMixerMemory(memory);
    }
    if (!m_dirty.contains(app.id))
        m_dirty << app.id;
    if (!m_frame->isActive())
        m_frame->start();
}

void AppMixer::flush()
{
    const QList<quint32> dirty = std::exchange(m_dirty, {});
    for (quint32 id : dirty)
        for (const AudioApp& app : std::as_const(m_apps))
            if (app.id == id)
                syncTap(app);
}

void AppMixer::setOutput(const std::optional<QString>& uid, const AudioApp& app)
{
    const auto s = MixerPlan::storedOutput(uid);
    if (s)
        m_outputs.insert(app.id, *s);
    else
        m_outputs.remove(app.id);
    Q_EMIT outputsChanged();
    if (app.appId && !app.appId->isEmpty()) {
        MixerMemory memory = m_prefs.mixerMemory();
        if (s)
            memory.outputs.insert(*app.appId, *s);
        else
            memory.outputs.remove(*app.appId);
        m_prefs.setMixerMemory(memory);
    }
    m_dirty.removeAll(app.id);
    syncTap(app);
}

void AppMixer::toggleFavorite(const AudioApp& app)
{
    if (!app.appId || app.appId->isEmpty())
        return;
    MixerMemory memory = MixerPlan::togglingFavorite(*app.appId, m_prefs.mixerMemory());
    if (memory.favorites.contains(*app.appId)) {
        memory.gains.insert(*app.appId, m_levels.value(app.id, 1.0f));
        if (const auto out = output(app))
            memory.outputs.insert(*app.appId, *out);
    }
    m_prefs.setMixerMemory(memory);
}

std::optional<QString> AppMixer::output(const AudioApp& app) const
{
    const auto it = m_outputs.constFind(app.id);
    return MixerPlan::storedOutput(it == m_outputs.constEnd() ? std::nullopt : std::optional<QString>(*it));
}

void AppMixer::resetAll()
{
    m_frame->stop();
    m_dirty.clear();
    for (const auto& c : std::as_const(m_controls))
        c->stop();
    m_controls.clear();
    if (!m_levels.isEmpty()) {
        m_levels.clear();
        Q_EMIT levelsChanged();
    }
    if (!m_outputs.isEmpty()) {
        m_outputs.clear();
        Q_EMIT outputsChanged();
    }
}

void AppMixer::setError(const std::optional<QString>& error)
{
    if (error == m_error)
        return;
    m_error = error;
    Q_EMIT errorChanged();
}
