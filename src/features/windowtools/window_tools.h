#pragma once

#include "kit/export.h"

#include "platform/window_system.h"

#include <QHash>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

QUELLIX_EXPORT_BEGIN

class DesktopEntries;
class PointerWatch;
class Prefs;
class QTimer;
class SpacesOrderController;
class QWidget;
class WindowToolCollection;
class WindowToolPreferences;

/// The pointer-driven window tools: the app and window switcher, previews of
/// an application's windows on its task-bar button and the click on it,
/// focus follows mouse, edge snap after a window drag, and moving a window
/// by Alt + drag. Pointer moves and clicks come from the session's pointer
/// watch; Alt + drag from a passive grab of the window system. Main thread.
class WindowTools final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)
    Q_PROPERTY(QString message READ messageText NOTIFY messageChanged)
public:
    static WindowTools& shared();
    /// Tools over the given services (tests); `clock` gives monotonic
    /// milliseconds.
    WindowTools(WindowSystem& windows, DesktopEntries& entries, WindowToolPreferences& tools, Prefs& prefs,
                SpacesOrderController& spaces, std::unique_ptr<PointerWatch> pointer, std::function<qint64()> clock,
                QObject* parent = nullptr);
    ~WindowTools() override;

    bool active() const { return m_active; }
    /// The fixed order of the desktop's workspaces, applied with the tools.
    SpacesOrderController& spacesOrder() const { return m_spaces; }
    std::optional<QString> message() const { return m_message; }
    QString messageText() const { return m_message.value_or(QString()); }

    void start();
    void stop();
    /// Re-applies the settings; nothing while inactive.
    void configure();
    /// Shows the switcher, or explains in `message` why not.
    void openSwitcher();
    /// What openSwitcher() says while the switcher is off: where to switch
    /// it on, by the names the settings window shows.
    static QString switcherOffText();
    /// Whether the tools want the pointer's events: while active with Alt +
    /// drag on (the maximise button is left to the window manager). Alt +
    /// drag itself runs through the window system's grab, so the input tools
    /// never need to take the mouse for it.
    bool needsPointerTap() const;

    WindowToolCollection& switcher() { return *m_switcher; }
    WindowToolCollection& dock() { return *m_dock; }
    QWidget* switcherPanel() const { return m_switcherPanel; }
    QWidget* dockPanel() const { return m_dockPanel; }
    /// Other applications' windows can be seen in this session.
    bool available() const;
    /// A task bar that shows window buttons (_NET_WM_ICON_GEOMETRY) runs.
    bool taskbarFound();

    // The pointer's events, in root pixels (the pointer watch calls these).
    void pointerMoved(const QPoint& at);
    void leftPressed(const QPoint& at);
    void leftReleased(const QPoint& at);
    /// Snaps window `id` released with the pointer at `at` to the edge it is
    /// near: full at the top, a half at the left or right.
    void edgeSnap(quint32 id, const QPoint& at);
    /// The process whose task-bar button is under the point.
    std::optional<qint64> dockApplication(const QPoint& at);
    void showDock(qint64 pid, const QPoint& at);
    void performDockClick(qint64 pid);
    /// The pause between a release and the edge snap of an ordinary drag.
    int snapDelayMs = 100;

Q_SIGNALS:
    void activeChanged();
    void messageChanged();

private:
    void setMessage(const std::optional<QString>& text);
    bool excluded(const QString& wmClass, const QString& wmInstance);
    void scheduleFocus(const QPoint& at);
    void hideDock();
    void grabPressed(const QPoint& at, quint32 client);
    void applyDrag();

    WindowSystem& m_ws;
    DesktopEntries& m_entries;
    WindowToolPreferences& m_tools;
    Prefs& m_prefs;
    SpacesOrderController& m_spaces;
    std::unique_ptr<PointerWatch> m_pointer;
    std::function<qint64()> m_clock;
    WindowToolCollection* m_switcher;
    WindowToolCollection* m_dock;
    bool m_active = false;
    /// Held while the tools are on with window pictures shown: a window
    /// covered before the keeping began would show no pixels there in its
    /// first preview, so the keeping spans the setting, not one panel.
    WindowSystem::PictureLease m_pictures;
    std::optional<QString> m_message;
    QPointer<QWidget> m_switcherPanel;
    QPointer<QWidget> m_dockPanel;
    QTimer* m_hover;
    QTimer* m_focus;
    QTimer* m_frame;
    std::optional<qint64> m_hoverPID;
    quint32 m_focusedHoverWindow = 0;
    std::optional<qint64> m_dockMouseDownPID;
    bool m_dockWasFrontmost = false;
    struct Drag {
        quint32 window;
        QPoint origin;
        QRect original;
    };
    std::optional<Drag> m_drag;
    std::optional<QPoint> m_dragTo;
    struct Dragged {
        quint32 window;
        QRect frame;
    };
    std::optional<Dragged> m_draggedWindow;
    std::optional<qint64> m_lastMove;
    QHash<qint64, int> m_dockCycle;
    bool m_grabRefused = false;
};

QUELLIX_EXPORT_END
