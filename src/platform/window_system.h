#pragma once

#include "kit/export.h"

#include <QImage>
#include <QList>
#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

QUELLIX_EXPORT_BEGIN

/// One top-level window of another application, as the window manager lists
/// it at one moment. All rectangles are in root-window pixels (origin at the
/// top left of the whole desktop, y downwards).
struct ClientWindow {
    enum class Type { normal, dialog, utility, toolbar, menu, splash, dock, desktop, notification, other };

    /// The client window's X id (never the window manager's frame).
    quint32 id = 0;
    /// Its process: _NET_WM_PID, else the X resource extension's client pid;
    /// 0 when neither tells.
    qint64 pid = 0;
    /// WM_CLASS: class ("Firefox", "XTerm") and instance ("Navigator", "xterm").
    QString wmClass;
    QString wmInstance;
    /// _NET_WM_NAME, else WM_NAME, as plain text (control and format
    /// characters made visible), at most 1024 characters.
    QString title;
    /// The outer frame, decorations included: the client's geometry grown by
    /// `extents`.
    QRect frame;
    /// _NET_FRAME_EXTENTS (decoration widths); zero without decorations.
    QMargins extents;
    /// _NET_WM_DESKTOP; -1 when unknown. Sticky windows are on every workspace.
    int workspace = -1;
    bool sticky = false;
    /// _NET_WM_WINDOW_TYPE's first known type; untyped windows are `normal`.
    Type type = Type::normal;
    /// WM_TRANSIENT_FOR names another window (a dialog of it).
    bool transient = false;
    /// _NET_WM_STATE: minimised (HIDDEN), kept out of task bars, maximised in
    /// both directions, full screen.
    bool minimized = false;
    bool skipTaskbar = false;
    bool maximized = false;
    bool fullscreen = false;
    /// _NET_WM_ALLOWED_ACTIONS MOVE and RESIZE; true when the window manager
    /// does not say.
    bool movable = true;
    bool resizable = true;
    /// _NET_WM_ICON_GEOMETRY: where a task bar shows this window's button;
    /// empty without such a panel.
    QRect iconGeometry;
    /// WM_CLIENT_MACHINE: the host the client runs on; empty when not set.
    QString machine;

    /// What a task bar and a window switcher list: a normal (or untyped, not
    /// transient) window that is not kept out of task bars.
    bool isTaskbarWindow() const
    {
        return (type == Type::normal && !transient) && !skipTaskbar;
    }
    /// On the given workspace, or sticky, or not placed on any.
    bool isOnWorkspace(int current) const { return sticky || workspace < 0 || current < 0 || workspace == current; }
};

/// One monitor: RandR monitor geometry, and the part that panels and docks
/// leave free (the monitor less the struts that reach into it).
struct ScreenArea {
    QString name;
    QRect geometry;
    QRect available;
    bool primary = false;
};

/// The one layer between the program and the desktop's window manager (EWMH
/// and ICCCM on X11): listing, watching and steering the windows of other
/// applications, for the window tools, recent and running apps, quitting
/// apps, process tools and layout restore. Main thread only; every call is
/// synchronous and bounded (property reads are capped at 64 KiB, a pixel
/// grab at 2048 × 2048 pixels).
class WindowSystem : public QObject {
    Q_OBJECT
public:
    /// The backend for this session: X11 with an EWMH window manager;
    /// elsewhere (Wayland, no display) one whose available() is false and
    /// that lists and moves nothing.
    static std::unique_ptr<WindowSystem> create();
    /// The session's one instance, created on first use; lives until the
    /// process ends.
    static WindowSystem& shared();

    /// False where other applications' windows cannot be seen (Wayland, no
    /// display, no EWMH window manager).
    virtual bool available() const = 0;

    /// Every managed client, in _NET_CLIENT_LIST order (oldest first).
    virtual QList<ClientWindow> clients() = 0;
    /// One client read now; nothing when it is gone.
    virtual std::optional<ClientWindow> client(quint32 id) = 0;
    /// _NET_CLIENT_LIST_STACKING: client ids from bottom to top.
    virtual QList<quint32> stacking() = 0;
    /// _NET_ACTIVE_WINDOW; 0 when none.
    virtual quint32 activeWindow() = 0;
    /// _NET_CURRENT_DESKTOP; -1 when unknown.
    virtual int currentWorkspace() = 0;
    /// The monitors, primary first, then in RandR order.
    virtual QList<ScreenArea> screens() = 0;

    /// Raises and focuses the window (unminimising it), as a pager would.
    virtual void activate(quint32 id) = 0;
    virtual void minimize(quint32 id) = 0;
    /// Asks the window to close as its own close button would.
    virtual void close(quint32 id) = 0;
    /// Puts the window's outer frame at `frame` (root pixels, decorations
    /// included); a maximised or full-screen window is restored first. The
    /// values must fit X's 16-bit fields; callers clamp.
    virtual void move(quint32 id, const QRect& frame) = 0;
    /// The _NET_WM_ICON image nearest to `size` (larger preferred); null when
    /// the window has none.
    virtual QImage icon(quint32 id, int size) = 0;
    /// A picture of the window's frame scaled to fit `max`, keeping its
    /// aspect; null when it cannot be read (unmapped, minimised).
    virtual QImage picture(quint32 id, const QSize& max) = 0;
    /// Held by a feature while it reads window pictures. Moves, never copies;
    /// letting the last one go (destroyed or reset) ends the keeping.
    class PictureLease {
    public:
        PictureLease() = default;
        PictureLease(PictureLease&& other) noexcept : m_owner(std::exchange(other.m_owner, nullptr)) {}
        PictureLease& operator=(PictureLease&& other) noexcept
        {
            if (this != &other) {
                reset();
                m_owner = std::exchange(other.m_owner, nullptr);
            }
            return *this;
        }
        PictureLease(const PictureLease&) = delete;
        PictureLease& operator=(const PictureLease&) = delete;
        ~PictureLease() { reset(); }
        /// False for a lease that keeps nothing (refused, or let go).
        explicit operator bool() const { return m_owner != nullptr; }
        void reset();

    private:
        friend class WindowSystem;
        explicit PictureLease(WindowSystem* owner) : m_owner(owner) {}
        WindowSystem* m_owner = nullptr;
    };
    /// While a lease is held the server keeps every window's pixels off
    /// screen, also where other windows cover it, for picture(); without a
    /// compositing manager nothing else does, and every window kept costs an
    /// off-screen pixmap, so the keeping ends with the last lease. An empty
    /// lease where it cannot (no XComposite). What was covered before the
    /// first lease comes back once the window has drawn it again: a feature
    /// takes its lease before the user chooses or the window is raised.
    [[nodiscard]] PictureLease keepPictures();
    /// A lease is held.
    bool keepingPictures() const { return m_pictureLeases > 0; }

    /// The topmost listed client whose frame holds the point (root pixels),
    /// by the stacking order; 0 when none.
    quint32 clientAt(const QPoint& point);

    /// Alt + left button anywhere: while on, a passive grab on the root
    /// window holds those presses and reports them with grabPressed. A slot
    /// that wants the drag calls acceptGrab() before it returns: the press,
    /// the motion (grabMoved, at most once per event batch) and the release
    /// (grabReleased) are then the program's alone. Otherwise the press goes
    /// on to the window under the pointer as if nothing had held it.
    /// Returns false when the grab is refused.
    virtual bool setMoveGrab(bool on) = 0;
    /// Takes the press being reported by grabPressed; see setMoveGrab().
    void acceptGrab() { m_grabAccepted = true; }

protected:
    /// Starts (true) or ends keeping every window's pixels; starting answers
    /// false where it cannot.
    virtual bool redirectPictures(bool on) = 0;

    bool m_grabAccepted = false;

private:
    int m_pictureLeases = 0;

Q_SIGNALS:
    /// _NET_ACTIVE_WINDOW changed (0 when no window is active).
    void activeWindowChanged(quint32 id);
    /// _NET_CLIENT_LIST changed: a window appeared or went away.
    void clientsChanged();
    /// The Alt-drag grab: the press (with the client under it, 0 for none),
    /// the latest pointer position and the release, in root pixels.
    void grabPressed(const QPoint& position, quint32 client);
    void grabMoved(const QPoint& position);
    void grabReleased(const QPoint& position);
};

QUELLIX_EXPORT_END
