#include "features/clipboard/clipboard_island.h"

#include "features/clipboard/clipboard_history.h"
#include "platform/clipboard_watch.h"

namespace {

IslandClipboard::Clip::Kind clipKind(ClipItem::Kind kind)
{
    switch (kind) {
    case ClipItem::Kind::image: return IslandClipboard::Clip::Kind::image;
    case ClipItem::Kind::file: return IslandClipboard::Clip::Kind::file;
    case ClipItem::Kind::text: break;
    }
    return IslandClipboard::Clip::Kind::text;
}

} // namespace

ClipboardIsland::ClipboardIsland(IslandReach<ClipboardHistory> history, std::function<void()> openWindow)
    : m_history(history), m_openWindow(std::move(openWindow))
{
}

void ClipboardIsland::watch(QObject* context, std::function<void()> changed)
{
    QObject::connect(&m_history(), &ClipboardHistory::listChanged, context, changed);
}

QList<IslandClipboard::Clip> ClipboardIsland::clips(const QString& query) const
{
    QList<Clip> out;
    for (const ClipItem& item : m_history().list().visible(query))
        out.append({item.id.toString(QUuid::WithoutBraces), clipKind(item.kind),
                    item.kind == ClipItem::Kind::image ? item.text : item.rowText(), item.pinned});
    return out;
}

QString ClipboardIsland::notice() const
{
    const ClipboardWatch& watch = m_history().watch();
    return watch.available() ? QString() : watch.notice();
}

void ClipboardIsland::copy(const QString& id, std::function<void(bool copied)> done)
{
    if (const ClipItem* item = m_history().list().find(QUuid::fromString(id))) {
        m_history().copy(ClipItem(*item), [done = std::move(done)](ClipboardHistory::CopyResult result) {
            if (done)
                done(result != ClipboardHistory::CopyResult::refused);
        });
    }
}

void ClipboardIsland::togglePin(const QString& id)
{
    if (const ClipItem* item = m_history().list().find(QUuid::fromString(id)))
        m_history().togglePin(ClipItem(*item));
}

void ClipboardIsland::openWindow()
{
    m_openWindow();
}
