#include "platform/freedesktop/mpris_players.h"

#include "kit/plain_text.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QTimer>

namespace {

const QString prefix = QStringLiteral("org.mpris.MediaPlayer2.");
const QString objectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString rootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString trackListInterface = QStringLiteral("org.mpris.MediaPlayer2.TrackList");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
constexpr int readTimeoutMs = 3000;
constexpr int commandTimeoutMs = 3000;
/// Changes within this time make one report.
constexpr int coalesceMs = 30;
constexpr int urlCap = 4096;
/// How many of the next tracks are read.
constexpr int upcomingCount = 5;
/// A track list longer than this is searched only this far for the
/// current track.
constexpr int trackListCap = 10000;

QVariant unwrap(const QVariant& v)
{
    if (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>())
        return qvariant_cast<QDBusVariant>(v).variant();
    return v;
}

QVariantMap toMap(const QVariant& value)
{
    const QVariant v = unwrap(value);
    if (v.userType() == qMetaTypeId<QDBusArgument>()) {
        QVariantMap map;
        const auto arg = qvariant_cast<QDBusArgument>(v);
        if (arg.currentType() == QDBusArgument::MapType)
            arg >> map;
        return map;
    }
    return v.toMap();
}

/// Outside text as it may be shown: capped, without hiding characters.
QString plain(const QString& text, int cap)
{
    return PlainText::visible(text.left(cap)).simplified();
}

std::optional<QString> text(const QVariantMap& map, const QString& key)
{
    const QVariant v = unwrap(map.value(key));
    if (v.userType() == QMetaType::QString)
        return plain(v.toString(), MprisPlayers::textCap);
    // Artists come as a list; some players send one string instead.
    if (v.userType() == QMetaType::QStringList) {
        const QStringList list = v.toStringList();
        return plain(list.mid(0, 8).join(QStringLiteral(", ")), MprisPlayers::textCap);
    }
    return std::nullopt;
}

std::optional<double> microseconds(const QVariant& value)
{
    const QVariant v = unwrap(value);
    switch (v.userType()) {
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Double: {
        // Negative times mean the player does not know.
        const double us = v.toDouble();
        if (!(us >= 0))
            return std::nullopt;
        return us / 1e6;
    }
    default:
        return std::nullopt;
    }
}

QString objectPathOf(const QVariant& value)
{
    const QVariant v = unwrap(value);
    if (v.userType() == qMetaTypeId<QDBusObjectPath>())
        return qvariant_cast<QDBusObjectPath>(v).path();
    return v.userType() == QMetaType::QString ? v.toString() : QString();
}

QList<QDBusObjectPath> objectPaths(const QVariant& value)
{
    const QVariant v = unwrap(value);
    QList<QDBusObjectPath> paths;
    if (v.userType() == qMetaTypeId<QDBusArgument>()) {
        const auto arg = qvariant_cast<QDBusArgument>(v);
        if (arg.currentType() == QDBusArgument::ArrayType)
            arg >> paths;
    } else if (v.canConvert<QList<QDBusObjectPath>>()) {
        paths = qvariant_cast<QList<QDBusObjectPath>>(v);
    }
    return paths;
}

/// One row of the next tracks: the title, " — " and the artist, or the
/// title alone; empty for a track without a title.
QString upcomingRow(const QVariantMap& meta)
{
    const QString title = text(meta, QStringLiteral("xesam:title")).value_or(QString());
    if (title.isEmpty())
        return {};
    const QString artist = text(meta, QStringLiteral("xesam:artist")).value_or(QString());
    return artist.isEmpty() ? title : title + QStringLiteral(" \u2014 ") + artist;
}

} // namespace

/// One player on the bus: its last known properties and the pending report.
class MprisPeer final : public QObject {
    Q_OBJECT
public:
    MprisPeer(MprisPlayers& owner, const QString& name) : QObject(&owner), m_owner(owner), m_name(name)
    {
        m_flush.setSingleShot(true);
        m_flush.setInterval(coalesceMs);
        connect(&m_flush, &QTimer::timeout, this, &MprisPeer::flush);
        QDBusConnection bus = m_owner.bus();
        bus.connect(name, objectPath, propertiesInterface, QStringLiteral("PropertiesChanged"), this,
                    SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
        bus.connect(name, objectPath, playerInterface, QStringLiteral("Seeked"), this, SLOT(seeked(qlonglong)));
        for (const QString& signal : trackListSignals())
            bus.connect(name, objectPath, trackListInterface, signal, this, SLOT(trackListChanged(QDBusMessage)));
        readAll(rootInterface);
        readAll(playerInterface);
    }
    ~MprisPeer() override
    {
        QDBusConnection bus = m_owner.bus();
        bus.disconnect(m_name, objectPath, propertiesInterface, QStringLiteral("PropertiesChanged"), this,
                       SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
        bus.disconnect(m_name, objectPath, playerInterface, QStringLiteral("Seeked"), this, SLOT(seeked(qlonglong)));
        for (const QString& signal : trackListSignals())
            bus.disconnect(m_name, objectPath, trackListInterface, signal, this, SLOT(trackListChanged(QDBusMessage)));
    }

private Q_SLOTS:
    void propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList&)
    {
        take(interface, changed);
    }
    void seeked(qlonglong position)
    {
        m_position = microseconds(position);
        schedule();
    }
    void trackListChanged(const QDBusMessage&)
    {
        if (!m_hasTrackList)
            return;
        m_queueDirty = true;
        schedule();
    }

private:
    static QStringList trackListSignals()
    {
        return {QStringLiteral("TrackListReplaced"), QStringLiteral("TrackAdded"), QStringLiteral("TrackRemoved"),
                QStringLiteral("TrackMetadataChanged")};
    }

    void readAll(const QString& interface)
    {
        ++m_pendingReads;
        QDBusMessage call = QDBusMessage::createMethodCall(m_name, objectPath, propertiesInterface, QStringLiteral("GetAll"));
        call << interface;
        auto* watcher = new QDBusPendingCallWatcher(m_owner.bus().asyncCall(call, readTimeoutMs), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, interface] {
            watcher->deleteLater();
            --m_pendingReads;
            const QDBusPendingReply<QVariantMap> reply = *watcher;
            if (!reply.isError())
                take(interface, reply.value());
            else if (m_pendingReads == 0 && m_props.isEmpty())
                return;
            schedule();
        });
    }

    void take(const QString& interface, const QVariantMap& values)
    {
        if (interface == rootInterface) {
            if (values.contains(QStringLiteral("Identity")))
                m_identity = text(values, QStringLiteral("Identity")).value_or(QString());
            if (values.contains(QStringLiteral("HasTrackList"))) {
                const QVariant has = unwrap(values.value(QStringLiteral("HasTrackList")));
                const bool now = has.userType() == QMetaType::Bool && has.toBool();
                m_queueDirty = m_queueDirty || now != m_hasTrackList;
                m_hasTrackList = now;
            }
            schedule();
            return;
        }
        if (interface != playerInterface)
            return;
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            if (it.key() == QLatin1String("Position"))
                m_position = microseconds(it.value());
            else if (it.key() == QLatin1String("Metadata"))
                m_props.insert(it.key(), toMap(it.value())); // read once: the bus's argument is read only once
            else
                m_props.insert(it.key(), unwrap(it.value()));
        }
        // A change that does not carry the position asks for it.
        if (!values.contains(QStringLiteral("Position")))
            m_positionWanted = true;
        schedule();
    }

    void schedule()
    {
        if (m_pendingReads == 0 && !m_flush.isActive())
            m_flush.start();
    }

    void flush()
    {
        if (m_positionWanted) {
            m_positionWanted = false;
            m_position.reset();
            ++m_pendingReads;
            QDBusMessage call = QDBusMessage::createMethodCall(m_name, objectPath, propertiesInterface, QStringLiteral("Get"));
            call << playerInterface << QStringLiteral("Position");
            auto* watcher = new QDBusPendingCallWatcher(m_owner.bus().asyncCall(call, readTimeoutMs), this);
            connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
                watcher->deleteLater();
                --m_pendingReads;
                const QDBusPendingReply<QDBusVariant> reply = *watcher;
                if (!reply.isError())
                    m_position = microseconds(reply.value().variant());
                emitReport();
                // Changes that came while the position was read.
                if (m_positionWanted)
                    schedule();
            });
            return;
        }
        emitReport();
    }

    /// Reads the tracks after the current one from the player's track list;
    /// a report follows with them. Answers for an earlier track are dropped.
    void readQueue(const QString& current)
    {
        m_queueFor = current;
        m_queueDirty = false;
        const int round = ++m_queueRound;
        QDBusMessage call = QDBusMessage::createMethodCall(m_name, objectPath, propertiesInterface, QStringLiteral("Get"));
        call << trackListInterface << QStringLiteral("Tracks");
        auto* watcher = new QDBusPendingCallWatcher(m_owner.bus().asyncCall(call, readTimeoutMs), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, round, current] {
            watcher->deleteLater();
            if (round != m_queueRound)
                return;
            const QDBusPendingReply<QDBusVariant> reply = *watcher;
            QList<QDBusObjectPath> tracks;
            if (!reply.isError())
                tracks = objectPaths(reply.value().variant());
            qsizetype at = -1;
            for (qsizetype i = 0; i < std::min<qsizetype>(tracks.size(), trackListCap) && at < 0; ++i) {
                if (tracks.at(i).path() == current)
                    at = i;
            }
            const QList<QDBusObjectPath> next = at < 0 ? QList<QDBusObjectPath>() : tracks.mid(at + 1, upcomingCount);
            if (next.isEmpty()) {
                setUpcoming({});
                return;
            }
            QDBusMessage ask = QDBusMessage::createMethodCall(m_name, objectPath, trackListInterface,
                                                              QStringLiteral("GetTracksMetadata"));
            ask << QVariant::fromValue(next);
            auto* metadata = new QDBusPendingCallWatcher(m_owner.bus().asyncCall(ask, readTimeoutMs), this);
            connect(metadata, &QDBusPendingCallWatcher::finished, this, [this, metadata, round] {
                metadata->deleteLater();
                if (round != m_queueRound)
                    return;
                QStringList rows;
                const QDBusMessage answer = metadata->reply();
                if (answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty()) {
                    const QVariant list = answer.arguments().constFirst();
                    if (list.userType() == qMetaTypeId<QDBusArgument>()) {
                        const auto arg = qvariant_cast<QDBusArgument>(list);
                        if (arg.currentType() == QDBusArgument::ArrayType) {
                            arg.beginArray();
                            while (!arg.atEnd() && rows.size() < upcomingCount) {
                                QVariantMap meta;
                                arg >> meta;
                                if (const QString row = upcomingRow(meta); !row.isEmpty())
                                    rows.append(row);
                            }
                            arg.endArray();
                        }
                    }
                }
                setUpcoming(rows);
            });
        });
    }

    void setUpcoming(const QStringList& rows)
    {
        if (rows == m_upcoming)
            return;
        m_upcoming = rows;
        schedule();
    }

    void emitReport()
    {
        if (m_props.isEmpty())
            return;
        PlayerReport r;
        r.player = m_name;
        r.identity = m_identity.isEmpty() ? m_name.mid(prefix.size()) : m_identity;
        const QVariant status = m_props.value(QStringLiteral("PlaybackStatus"));
        if (status.userType() == QMetaType::QString)
            r.state = status.toString();
        const QVariantMap meta = toMap(m_props.value(QStringLiteral("Metadata")));
        // A player always sends its whole metadata: a key it leaves out is
        // empty for the new track, not the old track's value.
        if (m_props.contains(QStringLiteral("Metadata"))) {
            r.title = text(meta, QStringLiteral("xesam:title")).value_or(QString());
            r.artist = text(meta, QStringLiteral("xesam:artist")).value_or(QString());
            r.album = text(meta, QStringLiteral("xesam:album")).value_or(QString());
        }
        r.duration = microseconds(meta.value(QStringLiteral("mpris:length")));
        r.position = m_position;
        const QVariant art = unwrap(meta.value(QStringLiteral("mpris:artUrl")));
        if (art.userType() == QMetaType::QString && art.toString().size() <= urlCap)
            r.artUrl = art.toString();
        // The next tracks belong to the current one: another track shows
        // none until its own are read.
        const QString current = objectPathOf(meta.value(QStringLiteral("mpris:trackid")));
        if (!m_hasTrackList) {
            m_upcoming.clear();
            m_queueFor.clear();
        } else if (current != m_queueFor || m_queueDirty) {
            if (current != m_queueFor)
                m_upcoming.clear();
            readQueue(current);
        }
        r.upcoming = m_upcoming;
        Q_EMIT m_owner.reported(r);
    }

    MprisPlayers& m_owner;
    QString m_name;
    QString m_identity;
    QVariantMap m_props;
    std::optional<double> m_position;
    bool m_positionWanted = false;
    int m_pendingReads = 0;
    bool m_hasTrackList = false;
    QStringList m_upcoming;
    /// The track whose successors were last asked for, and whether the list
    /// changed since.
    QString m_queueFor;
    bool m_queueDirty = false;
    int m_queueRound = 0;
    QTimer m_flush;
};

MprisPlayers::MprisPlayers(QObject* parent) : MediaPlayers(parent) {}

MprisPlayers::MprisPlayers(const QDBusConnection& bus, QObject* parent) : MediaPlayers(parent), m_bus(bus) {}

QDBusConnection& MprisPlayers::bus()
{
    if (!m_bus)
        m_bus = QDBusConnection::sessionBus();
    return *m_bus;
}

MprisPlayers::~MprisPlayers() { stop(); }

void MprisPlayers::start()
{
    if (m_started || !bus().isConnected())
        return;
    m_started = true;
    bus().connect(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                  QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"), this,
                  SLOT(nameOwnerChanged(QString, QString, QString)));
    const QDBusMessage list = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                             QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListNames"));
    auto* watcher = new QDBusPendingCallWatcher(bus().asyncCall(list, readTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        const QDBusPendingReply<QStringList> reply = *watcher;
        if (!m_started || reply.isError())
            return;
        for (const QString& name : reply.value()) {
            if (name.startsWith(prefix))
                add(name);
        }
    });
}

void MprisPlayers::stop()
{
    if (!m_started)
        return;
    m_started = false;
    bus().disconnect(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                     QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"), this,
                     SLOT(nameOwnerChanged(QString, QString, QString)));
    qDeleteAll(m_peers);
    m_peers.clear();
}

void MprisPlayers::command(const QString& player, const QString& method, Done done)
{
    if (!m_peers.contains(player)) {
        if (done)
            done(false);
        return;
    }
    const QString interface = method == QLatin1String("Raise") ? rootInterface : playerInterface;
    const QDBusMessage call = QDBusMessage::createMethodCall(player, objectPath, interface, method);
    auto* watcher = new QDBusPendingCallWatcher(bus().asyncCall(call, commandTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, done] {
        watcher->deleteLater();
        if (done)
            done(!watcher->isError());
    });
}

void MprisPlayers::nameOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner)
{
    if (!name.startsWith(prefix))
        return;
    if (!oldOwner.isEmpty())
        remove(name);
    if (!newOwner.isEmpty())
        add(name);
}

void MprisPlayers::add(const QString& name)
{
    if (m_peers.contains(name))
        return;
    m_peers.insert(name, new MprisPeer(*this, name));
}

void MprisPlayers::remove(const QString& name)
{
    delete m_peers.take(name);
    Q_EMIT vanished(name);
}

#include "mpris_players.moc"
