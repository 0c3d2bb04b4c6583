#include "platform/audio_server.h"

#include <algorithm>
#include <cmath>

quint32 AudioServer::average(const QVector<quint32>& volume)
{
    if (volume.isEmpty())
        return 0;
    quint64 sum = 0;
    for (quint32 v : volume)
        sum += v;
    return static_cast<quint32>(sum / static_cast<quint64>(volume.size()));
}

quint32 AudioServer::peak(const QVector<quint32>& volume)
{
    return volume.isEmpty() ? 0 : *std::max_element(volume.begin(), volume.end());
}

QVector<quint32> AudioServer::scaled(const QVector<quint32>& volume, quint32 target)
{
    const quint32 top = peak(volume);
    QVector<quint32> out(volume.size(), target);
    if (top == 0)
        return out;
    for (qsizetype i = 0; i < volume.size(); ++i)
        out[i] = static_cast<quint32>(std::llround(static_cast<double>(volume[i]) * target / top));
    return out;
}
