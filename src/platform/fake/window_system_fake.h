#pragma once

#include "kit/export.h"

#include "platform/window_system.h"

QUELLIX_EXPORT_BEGIN

/// An in-memory desktop for tests, and the backend where no window system can
/// be reached (available() false, nothing listed). A test sets the windows,
/// screens and stacking; the requests change them as a window manager would
/// and are recorded.
class FakeWindowSystem final : public WindowSystem {
public:
    explicit FakeWindowSystem(bool available = true) : m_available(available) {}

    bool available() const override { return m_available; }
    QList<ClientWindow> clients() override { return windows; }
    std::optional<ClientWindow> client(quint32 id) override;
    QList<quint32> stacking() override;
    quint32 activeWindow() override { return active; }
    int currentWorkspace() override { return workspace; }
    QList<ScreenArea> screens() override { return screenList; }
    void activate(quint32 id) override;
    void minimize(quint32 id) override;
    void close(quint32 id) override;
    void move(quint32 id, const QRect& frame) override;
    QImage icon(quint32 id, int size) override;
    QImage picture(quint32 id, const QSize& max) override;
    bool setMoveGrab(bool on) override
    {
        grabbing = on && grabAllowed;
        return grabbing || !on;
    }

    /// Whether the desktop can keep window pictures (XComposite there).
    bool picturesAllowed = true;
    /// Every start (true) and end (false) of keeping window pictures.
    QList<bool> redirects;

    /// Reports an Alt press as the X server would; true when it was taken.
    bool pressWithAlt(const QPoint& at)
    {
        m_grabAccepted = false;
        Q_EMIT grabPressed(at, clientAt(at));
        return m_grabAccepted;
    }

    /// Adds a normal window and returns its id (ids count up from 0x100).
    quint32 add(const QString& wmClass, const QString& title, const QRect& frame, qint64 pid = 1000);
    ClientWindow* find(quint32 id);

    QList<ClientWindow> windows;
    /// Bottom to top; empty means the order of `windows`.
    QList<quint32> stack;
    QList<ScreenArea> screenList{{QStringLiteral("fake"), QRect(0, 0, 1440, 900), QRect(0, 25, 1440, 875), true}};
    quint32 active = 0;
    int workspace = 0;
    bool grabAllowed = true;
    bool grabbing = false;
    /// Every move and activation, in order.
    QList<std::pair<quint32, QRect>> moves;
    QList<quint32> activations;
    QList<quint32> closed;

protected:
    bool redirectPictures(bool on) override
    {
        if (on && !picturesAllowed)
            return false;
        redirects << on;
        return true;
    }

private:
    bool m_available;
    quint32 m_next = 0x100;
};

QUELLIX_EXPORT_END
