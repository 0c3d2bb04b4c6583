#include "platform/window_system.h"

#include "platform/fake/window_system_fake.h"
#include "platform/x11/window_system_x11.h"
#include "platform/x11/xcb_util.h"

#include <QHash>

quint32 WindowSystem::clientAt(const QPoint& point)
{
    const QList<ClientWindow> all = clients();
    QHash<quint32, const ClientWindow*> byId;
    for (const ClientWindow& w : all)
        byId.insert(w.id, &w);
    const int workspace = currentWorkspace();
    const QList<quint32> order = stacking();
    for (auto it = order.crbegin(); it != order.crend(); ++it) {
        const ClientWindow* w = byId.value(*it);
        if (w && !w->minimized && w->isOnWorkspace(workspace) && w->frame.contains(point))
            return w->id;
    }
    return 0;
}

WindowSystem::PictureLease WindowSystem::keepPictures()
{
    if (m_pictureLeases == 0 && !redirectPictures(true))
        return {};
    ++m_pictureLeases;
    return PictureLease(this);
}

void WindowSystem::PictureLease::reset()
{
    WindowSystem* owner = std::exchange(m_owner, nullptr);
    if (owner && --owner->m_pictureLeases == 0)
        owner->redirectPictures(false);
}

std::unique_ptr<WindowSystem> WindowSystem::create()
{
    if (Xcb::isX11Session()) {
        auto x11 = std::make_unique<X11WindowSystem>();
        if (x11->available())
            return x11;
    }
    return std::make_unique<FakeWindowSystem>(false);
}

WindowSystem& WindowSystem::shared()
{
    static WindowSystem* instance = create().release();
    return *instance;
}
