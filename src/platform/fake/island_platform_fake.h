#pragma once

#include "kit/export.h"

#include "platform/drag_watch.h"
#include "platform/island_window.h"
#include "platform/pointer_watch.h"

#include <QHash>

#include <optional>

QUELLIX_EXPORT_BEGIN

class QWindow;

/// Backends for sessions without X11 and for tests: they remember what they
/// are told and report what a test sets.
class FakeIslandWindowSystem final : public IslandWindowSystem {
public:
    bool full() const override { return false; }
    void makePanel(QWindow* window) override { panels.insert(window, true); }
    void setInputRegion(QWindow* window, const QRegion& region) override { regions.insert(window, region); }
    bool compositing() const override { return true; }
    void setVisibleRegion(QWindow* window, const QRegion& region) override { visible.insert(window, region); }
    void giveKeyboard(QWindow* window) override;
    void resignKeyboard(QWindow* window) override;
    bool hasKeyboard(QWindow* window) const override { return keyboard == window; }
    bool dropsNeedKeyboard() const override { return false; }
    void keepAbove(QWindow* upper, QWindow* lower) override { above.insert(upper, lower); }

    QHash<QWindow*, bool> panels;
    QHash<QWindow*, QRegion> regions;
    QHash<QWindow*, QRegion> visible;
    /// The window each was last kept above.
    QHash<QWindow*, QWindow*> above;
    QWindow* keyboard = nullptr;
};

class FakePointerWatch final : public PointerWatch {
public:
    bool available() const override { return false; }
    void start() override { running = true; }
    void stop() override { running = false; }
    void setArrowsWanted(bool wanted) override { arrows = wanted; }
    QPoint position() const override;
    bool leftButtonHeld() const override { return left; }
    bool modifierHeld() const override { return modifier; }
    bool menuIsOpen() override { return menu; }
    quint32 lastPressTime() const override { return pressTime; }

    bool running = false;
    bool arrows = false;
    bool left = false;
    bool modifier = false;
    bool menu = false;
    quint32 pressTime = 0;
    /// Unset: the cursor position Qt reports.
    std::optional<QPoint> pos;
};

class FakeDragWatch final : public DragWatch {
public:
    bool available() const override { return false; }
    void start() override { running = true; }
    void stop() override { running = false; }
    bool dragActive() const override { return active; }
    QString unreachedNotice() const override { return {}; }
    void setActive(bool a)
    {
        active = a;
        if (a)
            Q_EMIT dragStarted();
        else
            Q_EMIT dragEnded();
    }

    bool running = false;
    bool active = false;
};

QUELLIX_EXPORT_END
