#include "features/downloads/download_item.h"

DownloadItem::DownloadItem(QUrl link, DownloadFormat format, QObject* parent)
    : QObject(parent), m_link(std::move(link)), m_format(format),
      m_title(titleOf(m_link))
{
}

QString DownloadItem::titleOf(const QUrl& link)
{
    const QString file = link.fileName(QUrl::FullyDecoded).trimmed();
    if (!file.isEmpty())
        return file;
    return link.host().isEmpty() ? link.toString() : link.host();
}

void DownloadItem::setTitle(const QString& title)
{
    if (title == m_title)
        return;
    m_title = title;
    emit titleChanged();
}

void DownloadItem::setState(const State& state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged();
}

void DownloadItem::setBytes(qint64 bytes)
{
    if (bytes == m_bytes)
        return;
    m_bytes = bytes;
    emit bytesChanged();
}

bool DownloadItem::active() const
{
    return m_state.kind == State::Kind::loading || m_state.kind == State::Kind::preparing;
}
