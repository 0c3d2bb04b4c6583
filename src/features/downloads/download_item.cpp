#include "features/downloads/download_item.h"

DownloadItem::DownloadItem(QUrl link, DownloadFormat format, QObject* parent)
    : QObject(parent), m_link(std::move(link)), m_format(format),
      m_title(m_link.host().isEmpty() ? m_link.toString() : m_link.host())
{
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
