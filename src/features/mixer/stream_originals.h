#pragma once

#include "kit/export.h"

#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QVector>

#include <memory>
#include <optional>

QUELLIX_EXPORT_BEGIN

class AudioServer;

/// How a stream was before the mixer changed it.
struct StreamOriginal {
    quint32 stream = 0;
    qint32 pid = 0;
    QString sink;            ///< device name it played to
    QVector<quint32> volume; ///< its channels, volume steps

    QJsonValue toJson() const;
    static std::optional<StreamOriginal> fromJson(const QJsonValue& json);
};

/// The originals of every stream the mixer holds changed, kept in the data
/// folder as they are taken, so that the next start puts back what a
/// crashed run left changed (the sound server's stream memory would keep it
/// otherwise). Main thread only.
class StreamOriginals final {
public:
    /// "mixer-originals.json" in the data folder.
    static QString defaultPath();
    explicit StreamOriginals(QString path);
    StreamOriginals(const StreamOriginals&) = delete;
    StreamOriginals& operator=(const StreamOriginals&) = delete;

    /// Records a stream's original, unless one is already recorded for it
    /// (also while the stream is being put back: it is taken again as it was).
    void keep(const StreamOriginal& original);
    /// The recorded original of the stream; nothing when none.
    std::optional<StreamOriginal> of(quint32 stream) const;
    /// Forgets the stream's original.
    void forget(quint32 stream);
    /// Forgets the originals of streams just asked to be put back, once the
    /// server's lists as `server` reports them show it. Until then the lists
    /// still show the mixer's own change, and a control made for one of the
    /// streams in between must take the recorded original, not that change.
    void release(const QList<quint32>& streams, AudioServer& server);
    QList<StreamOriginal> all() const { return m_list; }

    /// Puts back every recorded stream that still plays under the same
    /// process, then forgets them all.
    void restoreAll(AudioServer& server);

private:
    void save() const;
    void released(quint64 ticket);

    QString m_path;
    QList<StreamOriginal> m_list;
    /// Streams being put back, by the release that waits for them.
    QHash<quint32, quint64> m_returning;
    quint64 m_tickets = 0;
    /// Expires with this object: a server's late answer finds it gone.
    std::shared_ptr<StreamOriginals*> m_self = std::make_shared<StreamOriginals*>(this);
};

QUELLIX_EXPORT_END
