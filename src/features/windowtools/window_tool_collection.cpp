#include "features/windowtools/window_tool_collection.h"

#include "core/prefs.h"
#include "features/windowtools/rules/window_tool_rules.h"
#include "features/windowtools/window_tool_preferences.h"
#include "platform/desktop_entries.h"
#include "platform/window_system.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <algorithm>

WindowToolCollection::WindowToolCollection(WindowSystem& windows, DesktopEntries& entries, WindowToolPreferences& tools,
                                           Prefs& prefs, std::function<QPoint()> pointer, QObject* parent)
    : QObject(parent), m_ws(windows), m_entries(entries), m_tools(tools), m_prefs(prefs), m_pointer(std::move(pointer))
{
}

void WindowToolCollection::setQuery(const QString& query)
{
    if (query == m_query)
        return;
    m_query = query;
    Q_EMIT filterChanged();
}

void WindowToolCollection::setCurrentDisplayOnly(bool on)
{
    if (on == m_currentDisplayOnly)
        return;
    m_currentDisplayOnly = on;
    Q_EMIT filterChanged();
}

void WindowToolCollection::setSelection(const std::optional<QString>& id)
{
    if (id == m_selection)
        return;
    m_selection = id;
    Q_EMIT selectionChanged();
}

void WindowToolCollection::reload(std::optional<qint64> pid)
{
    const qint64 own = QCoreApplication::applicationPid();
    const QSet<QString> excluded = WindowToolRules::excludedIdentifiers(m_tools.excludedApps());
    QList<WindowToolItem> list;
    for (const ClientWindow& c : m_ws.clients()) {
        if (!c.isTaskbarWindow() || c.pid == own || (pid && c.pid != *pid))
            continue;
        WindowToolItem item;
        item.pid = c.pid;
        if (const auto entry = m_entries.byWindowClass(c.wmClass, c.wmInstance)) {
            item.appId = entry->id;
            item.appName = entry->name;
            item.iconName = entry->iconName;
        } else {
            item.appId = c.wmClass.isEmpty() ? c.wmInstance : c.wmClass;
            item.appName = item.appId;
        }
        if (item.appName.isEmpty())
            item.appName = QStringLiteral("App");
        if (!item.appId.isEmpty() && excluded.contains(item.appId))
            continue;
        item.window = c.id;
        item.title = c.title;
        if (!c.frame.isEmpty())
            item.frame = QRectF(c.frame);
        list << item;
    }
    std::stable_sort(list.begin(), list.end(), [](const WindowToolItem& a, const WindowToolItem& b) {
        const int byName = WindowToolRules::compareCodePoints(a.appName, b.appName);
        return byName != 0 ? byName < 0 : WindowToolRules::compareCodePoints(a.title, b.title) < 0;
    });
    m_items = list;
    Q_EMIT itemsChanged();
    const QList<WindowToolItem> shown = visible();
    const bool kept = m_selection && std::any_of(shown.begin(), shown.end(), [this](const WindowToolItem& i) {
                          return i.id() == *m_selection;
                      });
    if (!kept)
        setSelection(shown.isEmpty() ? std::nullopt : std::optional<QString>(shown.first().id()));
    loadPreview();
}

QList<WindowToolItem> WindowToolCollection::visible() const
{
    std::optional<QRectF> screen;
    if (m_currentDisplayOnly) {
        const QPoint at = m_pointer ? m_pointer() : QPoint();
        for (const ScreenArea& s : m_ws.screens()) {
            if (s.geometry.contains(at)) {
                screen = QRectF(s.geometry);
                break;
            }
        }
    }
    QList<WindowToolItem> out;
    for (const WindowToolItem& item : m_items) {
        if (!WindowToolRules::matches(m_query, item.appName, item.title))
            continue;
        if (screen && item.frame && !screen->intersects(*item.frame))
            continue;
        out << item;
    }
    return out;
}

std::optional<WindowToolItem> WindowToolCollection::selected() const
{
    const QList<WindowToolItem> shown = visible();
    if (shown.isEmpty())
        return std::nullopt;
    if (m_selection) {
        for (const WindowToolItem& item : shown) {
            if (item.id() == *m_selection)
                return item;
        }
    }
    return shown.first();
}

void WindowToolCollection::loadPreview()
{
    ++m_previewGeneration;
    const bool had = !m_preview.isNull() || m_previewMessage;
    m_preview = QImage();
    m_previewMessage.reset();
    if (had)
        Q_EMIT previewChanged();
    if (!m_tools.previewImagesEnabled())
        return;
    const auto item = selected();
    if (!item || !item->window)
        return;
    const quint64 generation = m_previewGeneration;
    const QString id = item->id();
    const quint32 window = *item->window;
    const QSize size = WindowToolRules::previewSize(item->frame ? item->frame->size() : QSizeF());
    QPointer<WindowToolCollection> self(this);
    // On the next turn, so a burst of selection changes reads one picture.
    QTimer::singleShot(0, this, [self, generation, id, window, size] {
        if (!self || self->m_previewGeneration != generation)
            return;
        const QImage image = size.isEmpty() ? QImage() : self->m_ws.picture(window, size);
        const auto now = self->selected();
        if (self->m_previewGeneration != generation || !now || now->id() != id)
            return;
        if (image.isNull())
            self->m_previewMessage = QStringLiteral("Dieses Fenster ist nicht sichtbar oder minimiert.");
        else
            self->m_preview = image;
        Q_EMIT self->previewChanged();
    });
}

void WindowToolCollection::clear()
{
    ++m_previewGeneration;
    m_preview = QImage();
    m_previewMessage.reset();
    m_items.clear();
    m_previousFrames.clear();
    Q_EMIT itemsChanged();
    Q_EMIT previewChanged();
}

void WindowToolCollection::open(const WindowToolItem& item)
{
    if (item.window)
        m_ws.activate(*item.window);
}

void WindowToolCollection::minimize(const WindowToolItem& item)
{
    if (item.window)
        m_ws.minimize(*item.window);
}

void WindowToolCollection::close(const WindowToolItem& item)
{
    if (item.window)
        m_ws.close(*item.window);
}

int WindowToolCollection::screenCount() const { return int(m_ws.screens().size()); }

bool WindowToolCollection::available() const { return m_ws.available(); }

std::optional<int> WindowToolCollection::holdingScreen(const QRectF& frame) const
{
    const QList<ScreenArea> all = m_ws.screens();
    if (all.isEmpty())
        return std::nullopt;
    int best = 0;
    double bestArea = -1;
    for (int i = 0; i < all.size(); ++i) {
        const QRectF cut = QRectF(all.at(i).geometry).intersected(frame);
        const double a = cut.isEmpty() ? 0 : cut.width() * cut.height();
        if (a > bestArea) {
            best = i;
            bestArea = a;
        }
    }
    return best;
}

void WindowToolCollection::apply(const WindowToolItem& item, const QRectF& frame)
{
    if (const auto fitted = LinaraMath::windowFrame(frame))
        m_ws.move(*item.window, *fitted);
}

void WindowToolCollection::snap(const WindowToolItem& item, LinaraMath::Snap position)
{
    if (!item.window || !item.frame)
        return;
    const auto index = holdingScreen(*item.frame);
    if (!index)
        return;
    m_previousFrames.insert(item.id(), *item.frame);
    apply(item, LinaraMath::snap(position, QRectF(m_ws.screens().at(*index).available), m_prefs.rowGap()));
}

void WindowToolCollection::moveToNextDisplay(const WindowToolItem& item)
{
    if (!item.window || !item.frame)
        return;
    const QList<ScreenArea> all = m_ws.screens();
    if (all.size() < 2)
        return;
    const auto index = holdingScreen(*item.frame);
    if (!index)
        return;
    const ScreenArea& from = all.at(*index);
    const ScreenArea& to = all.at((*index + 1) % all.size());
    m_previousFrames.insert(item.id(), *item.frame);
    apply(item, WindowToolRules::movedToNextDisplay(*item.frame, QRectF(from.available), QRectF(to.available)));
}

void WindowToolCollection::restore(const WindowToolItem& item)
{
    if (!item.window)
        return;
    auto it = m_previousFrames.find(item.id());
    if (it == m_previousFrames.end())
        return;
    const QRectF back = *it;
    m_previousFrames.erase(it);
    if (item.frame)
        m_previousFrames.insert(item.id(), *item.frame);
    apply(item, back);
}
