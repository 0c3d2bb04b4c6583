#pragma once

#include "kit/export.h"

#include "features/mixer/dial_machine.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

QUELLIX_EXPORT_BEGIN

class DialTimer;
class IslandWindowSystem;
class PointerWatch;
class QPropertyAnimation;
class QParallelAnimationGroup;
class QScreen;
class QTimer;
class QWidget;

/// The screen-edge dial: a thin tab at the left or right screen edge and the
/// panel that slides out when the pointer is pushed against the edge next to
/// it (DialMachine has the rule). Opening refreshes the mixer, the device
/// list and the volume; stopping takes both windows away at once and resets
/// the mixer. Main thread only.
class DialController final : public QObject, private DialMachine::Hooks {
    Q_OBJECT
public:
    /// The program's, with the quick timer's knob: made by the composition
    /// root (app/quick_dial_timer.cpp).
    static DialController& shared();

    /// Builds both windows and starts watching the pointer; once only.
    void start();
    /// Removes both windows and resets the application mixer.
    void stop();
    /// Moves the tab and the panel to the edge the settings name.
    void relayout();

    bool started() const { return m_tab != nullptr; }
    bool shown() const { return m_machine.shown(); }
    QWidget* tab() const { return m_tab; }
    QWidget* panel() const { return m_panel; }

    /// The Wayland notice.
    static QString x11Notice();
    /// The notice where the session hides the pointer at the edge (Wayland),
    /// else empty.
    static QString sessionNotice();

private:
    /// `timer` must outlive the controller.
    explicit DialController(DialTimer& timer);
    ~DialController() override;

    QPointF pointer() const override;
    std::optional<QRectF> screenFrame() const override;
    QRectF tabFrame() const override;
    QRectF panelFrame() const override;
    bool leftEdge() const override;
    void open() override;
    void hide() override;
    void schedule(int milliseconds) override;

    QScreen* screen() const;
    void show();
    void applyShapes();

    DialMachine m_machine;
    std::unique_ptr<IslandWindowSystem> m_windows;
    std::unique_ptr<PointerWatch> m_pointer;
    QPointer<QWidget> m_tab;
    QPointer<QWidget> m_panel;
    QTimer* m_close = nullptr;
    QElapsedTimer m_clock;
    QParallelAnimationGroup* m_slide = nullptr;
    DialTimer& m_timer;
    QList<QMetaObject::Connection> m_connections;
    bool m_noticeShown = false;
};

QUELLIX_EXPORT_END
