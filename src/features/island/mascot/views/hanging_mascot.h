#pragma once

#include "kit/export.h"

#include "features/island/mascot/mascot_wake.h"

#include "features/island/mascot/rules/mascot_rules.h"
#include "features/island/views/mascot_slots.h"
#include "kit/settings_page.h"

#include <QEasingCurve>
#include <QElapsedTimer>
#include <QPointF>
#include <QSizeF>
#include <QTransform>

#include <functional>

QUELLIX_EXPORT_BEGIN

class BriskoSounds;
class BriskoVoice;
class IslandModel;
class Prefs;
class QMenu;
class QTimer;

/// The mascot hanging below the open island near its trailing edge. A tap
/// makes it cry, sends up hearts and, in turn, jumps, shakes or pops; it can
/// be dragged within the open island and keeps its place in the settings; a
/// context menu resets it, silences it, opens its settings or removes it.
/// While the wake phrase is listened for, an ear badge sits at its corner.
/// Main thread only; a new one (each opening of the island) starts afresh.
class HangingMascot final : public MascotFigure {
    Q_OBJECT
    Q_PROPERTY(double hop READ hop WRITE setHop)
    Q_PROPERTY(double squash READ squash WRITE setSquash)
    Q_PROPERTY(double wiggle READ wiggle WRITE setWiggle)
    Q_PROPERTY(double burstProgress READ burstProgress WRITE setBurstProgress)
public:
    using Mood = BriskoMascot::Mood;

    /// The wake-phrase listener gives the ear badge; `openSettings` is the
    /// menu's settings entry. The model, settings, voice, sounds and listener
    /// outlive the figure.
    HangingMascot(IslandModel& model, Prefs& prefs, BriskoVoice& voice, BriskoSounds& sounds, MascotWake& ears,
                  std::function<void(SettingsPage)> openSettings, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QPoint placeIn(const QSize& container) const override;
    QRegion drawnRegion() const override { return m_region; }
    /// The face's centre in this widget, without the hop.
    static QPointF faceCentre();

    /// The tap reaction.
    void react();
    /// The mood on show now.
    Mood shownMood() const;
    int taps() const { return m_taps; }
    bool dragging() const { return m_dragging; }
    bool earShown() const;
    /// The context menu as it would open now (the caller owns it).
    QMenu* makeMenu();

    double hop() const { return m_hop; }
    void setHop(double v);
    double squash() const { return m_squash; }
    void setSquash(double v);
    double wiggle() const { return m_wiggle; }
    void setWiggle(double v);
    double burstProgress() const { return m_burst; }
    void setBurstProgress(double v);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void jump();
    void shake();
    void pop();
    void land();
    void drop(const QSizeF& translation);
    void startBurst();
    /// The face's transform now: hop, squash and turn about its bottom centre.
    QTransform faceTransform() const;
    /// Works out drawnRegion() again; a change moves the window's shape.
    void reshape();
    /// Animates `property` to `to` over `ms`, then springs back to `back`.
    void bounce(const char* property, double to, int ms, QEasingCurve::Type curve, double back, double stiffness,
                double damping);
    void springTo(const char* property, double to, double stiffness, double damping);

    IslandModel& m_model;
    Prefs& m_prefs;
    BriskoVoice& m_voice;
    BriskoSounds& m_sounds;
    MascotWake& m_ears;
    std::function<void(SettingsPage)> m_openSettings;

    QSizeF m_drag{0, 0};
    bool m_dragging = false;
    bool m_pressed = false;
    QPointF m_pressAt;
    Mood m_mood = Mood::normal;
    double m_hop = 0;
    double m_squash = 1;
    double m_wiggle = 0;
    double m_burst = 1;
    int m_taps = 0;
    QElapsedTimer m_lastDragSound;
    QSizeF m_lastDragPoint{0, 0};
    QTimer* m_calm = nullptr;
    QTimer* m_tick = nullptr;
    QRegion m_region;
};

QUELLIX_EXPORT_END
