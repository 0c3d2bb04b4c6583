#include "features/mixer/stream_originals.h"

#include "core/json_file.h"
#include "core/paths.h"
#include "platform/audio_server.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcMixer, "ch.tarnwick.quellix.mixer")

QJsonValue StreamOriginal::toJson() const
{
    QJsonArray channels;
    for (quint32 v : volume)
        channels.append(static_cast<qint64>(v));
    return QJsonObject{{QStringLiteral("stream"), static_cast<qint64>(stream)},
                       {QStringLiteral("pid"), pid},
                       {QStringLiteral("sink"), sink},
                       {QStringLiteral("volume"), channels}};
}

std::optional<StreamOriginal> StreamOriginal::fromJson(const QJsonValue& json)
{
    const QJsonObject o = json.toObject();
    const auto stream = JsonField::required<qint64>(o, QStringLiteral("stream"));
    const auto pid = JsonField::required<qint64>(o, QStringLiteral("pid"));
    const auto sink = JsonField::required<QString>(o, QStringLiteral("sink"));
    const auto volume = JsonField::required<QList<qint64>>(o, QStringLiteral("volume"));
    if (!stream || !pid || !sink || !volume || *stream < 0 || *stream > 0xFFFFFFFFLL)
        return std::nullopt;
    StreamOriginal s;
    s.stream = static_cast<quint32>(*stream);
    s.pid = static_cast<qint32>(*pid);
    s.sink = *sink;
    for (qint64 v : *volume) {
        if (v < 0 || v > 0xFFFFFFFFLL)
            return std::nullopt;
        s.volume << static_cast<quint32>(v);
    }
    return s;
}

QString StreamOriginals::defaultPath()
{
    return Paths::dataFile(QStringLiteral("mixer-originals.json"));
}

StreamOriginals::StreamOriginals(QString path) : m_path(std::move(path))
{
    if (QFile::exists(m_path))
        m_list = JSONFile<QList<StreamOriginal>>(m_path).load().value_or(QList<StreamOriginal>());
}

void StreamOriginals::keep(const StreamOriginal& original)
{
    m_returning.remove(original.stream);
    if (of(original.stream))
        return;
    m_list << original;
    save();
}

std::optional<StreamOriginal> StreamOriginals::of(quint32 stream) const
{
    for (const StreamOriginal& s : m_list)
        if (s.stream == stream)
            return s;
    return std::nullopt;
}

void StreamOriginals::forget(quint32 stream)
{
    m_returning.remove(stream);
    const auto removed = m_list.removeIf([stream](const StreamOriginal& s) { return s.stream == stream; });
    if (removed > 0)
        save();
}

void StreamOriginals::release(const QList<quint32>& streams, AudioServer& server)
{
    if (streams.isEmpty())
        return;
    const quint64 ticket = ++m_tickets;
    for (quint32 stream : streams)
        m_returning.insert(stream, ticket);
    // The server handles requests in order: lists read after the put-back
    // show it. A failed read forgets them too: the stream or the server is
    // gone, as after a failed put-back.
    server.refresh([self = std::weak_ptr<StreamOriginals*>(m_self), ticket](bool) {
        if (const auto alive = self.lock())
            (*alive)->released(ticket);
    });
}

void StreamOriginals::released(quint64 ticket)
{
    const auto removed = m_list.removeIf([this, ticket](const StreamOriginal& s) {
        const auto it = m_returning.constFind(s.stream);
        return it != m_returning.constEnd() && *it == ticket;
    });
    m_returning.removeIf([ticket](QHash<quint32, quint64>::iterator it) { return *it == ticket; });
    if (removed > 0)
        save();
}

void StreamOriginals::restoreAll(AudioServer& server)
{
    m_returning.clear();
    if (m_list.isEmpty())
        return;
    const QList<AudioStream> streams = server.streams();
    for (const StreamOriginal& o : std::as_const(m_list)) {
        const bool present = std::any_of(streams.begin(), streams.end(), [&o](const AudioStream& s) {
            return s.index == o.stream && s.pid == o.pid;
        });
        if (!present)
            continue;
        qCInfo(lcMixer) << "putting back stream" << o.stream << "left changed by an earlier run";
        server.setStreamVolume(o.stream, o.volume, {});
        server.moveStream(o.stream, o.sink, {});
    }
    m_list.clear();
    save();
}

void StreamOriginals::save() const
{
    if (m_list.isEmpty()) {
        QFile::remove(m_path);
        return;
    }
    QString error;
    if (!JSONFile<QList<StreamOriginal>>(m_path).save(m_list, &error))
        qCWarning(lcMixer) << "mixer originals not saved:" << error;
}
