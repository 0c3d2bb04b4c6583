#include "platform/fake/window_system_fake.h"

std::optional<ClientWindow> FakeWindowSystem::client(quint32 id)
{
    if (ClientWindow* w = find(id))
        return *w;
    return std::nullopt;
}

QList<quint32> FakeWindowSystem::stacking()
{
    if (!stack.isEmpty())
        return stack;
    QList<quint32> ids;
    for (const ClientWindow& w : std::as_const(windows))
        ids << w.id;
    return ids;
}

ClientWindow* FakeWindowSystem::find(quint32 id)
{
    for (ClientWindow& w : windows) {
        if (w.id == id)
            return &w;
    }
    return nullptr;
}

quint32 FakeWindowSystem::add(const QString& wmClass, const QString& title, const QRect& frame, qint64 pid)
{
    ClientWindow w;
    w.id = m_next++;
    w.pid = pid;
    w.wmClass = wmClass;
    w.wmInstance = wmClass.toLower();
    w.title = title;
    w.frame = frame;
    w.workspace = workspace;
    windows.append(w);
    if (!stack.isEmpty())
        stack.append(w.id);
    Q_EMIT clientsChanged();
    return w.id;
}

void FakeWindowSystem::activate(quint32 id)
{
    ClientWindow* w = find(id);
    if (!w)
        return;
    w->minimized = false;
    activations << id;
    if (!stack.isEmpty()) {
        stack.removeAll(id);
        stack.append(id);
    }
    if (active != id) {
        active = id;
        Q_EMIT activeWindowChanged(id);
    }
}

void FakeWindowSystem::minimize(quint32 id)
{
    if (ClientWindow* w = find(id))
        w->minimized = true;
}

void FakeWindowSystem::close(quint32 id)
{
    closed << id;
    windows.removeIf([id](const ClientWindow& w) { return w.id == id; });
    stack.removeAll(id);
    Q_EMIT clientsChanged();
}

void FakeWindowSystem::move(quint32 id, const QRect& frame)
{
    moves.append({id, frame});
    if (ClientWindow* w = find(id)) {
        w->maximized = false;
        w->fullscreen = false;
        w->frame = frame;
    }
}

QImage FakeWindowSystem::icon(quint32 id, int size)
{
    if (!find(id))
        return {};
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    return image;
}

QImage FakeWindowSystem::picture(quint32 id, const QSize& max)
{
    ClientWindow* w = find(id);
    if (!w || w->minimized || w->frame.isEmpty())
        return {};
    QImage image(w->frame.size().scaled(max, Qt::KeepAspectRatio), QImage::Format_RGB32);
    image.fill(Qt::lightGray);
    return image;
}
