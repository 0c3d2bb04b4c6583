#pragma once

#include "kit/export.h"

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QVector>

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

    /// Records a stream's original, unless one is already recorded for it.
    void keep(const StreamOriginal& original);
    /// The recorded original of the stream; nothing when none.
    std::optional<StreamOriginal> of(quint32 stream) const;
    /// Forgets the stream's original.
    void forget(quint32 stream);
    QList<StreamOriginal> all() const { return m_list; }

    /// Puts back every recorded stream that still plays under the same
    /// process, then forgets them all.
    void restoreAll(AudioServer& server);

private:
    void save() const;
    QString m_path;
    QList<StreamOriginal> m_list;
};

QUELLIX_EXPORT_END
