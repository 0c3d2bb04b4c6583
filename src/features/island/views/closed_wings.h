#pragma once

#include "kit/export.h"

#include "features/island/island_controls.h"
#include "features/island/island_parts.h"
#include "features/island/rules/island_geometry.h"

#include <QColor>

#include <QImage>
#include <QWidget>

#include <optional>

QUELLIX_EXPORT_BEGIN

class IslandModel;
class Prefs;
class QTimer;

/// The closed island around the notch: small status wings left and right,
/// the progress line of a running countdown under the notch, or a slightly
/// larger transparent area while the pointer is near. Drawn in the notch
/// palette; redrawn every second while a countdown can be seen, every 30 s
/// otherwise, and at once on every observed change. A timeline step whose
/// picture is the same as the one on screen sends nothing to the window
/// system, so an idle island stays asleep. Main thread only.
class ClosedWings final : public QWidget {
    Q_OBJECT
public:
    /// The parts and the controls outlive the view.
    ClosedWings(IslandParts& parts, const IslandControls& controls, IslandModel& model, Prefs& prefs,
                QWidget* parent = nullptr);

    /// The state the next paint draws, at `now`.
    WingRules::State state() const;
    WingRules::Layout layoutNow() const;
    /// The identity of what is shown (content changes animate on it).
    QString wingKey() const;
    /// Width of each wing column.
    double halfWidth() const;
    /// How the current toast stands: in the right wing, or wrapped under
    /// the notch.
    NotchGeometry::ToastWings toastWings() const;
    /// A toast text in the wings' font: on one line, or wrapped to `width`
    /// (between words, inside a word only where one is wider than the line).
    static QSizeF toastTextSize(const QString& text, double width = 0);
    /// The clock (tests).
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };

    QSize sizeHint() const override;

public Q_SLOTS:
    void refresh();

public:
    /// One step of the timeline (the timer calls it).
    void tick();
    /// Repaints the window were sent since the widget was made (tests).
    int repaintsSent() const { return m_repaints; }
    /// Whether the timeline steps at all (tests).
    bool ticking() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    /// The accessible name, set only when it changes.
    void tellName(const QString& name);
    /// What the wings show of music, voice, timers, meetings, downloads and
    /// conversions, as the parts tell it now; the agent and the toast come
    /// in state().
    struct Closed {
        WingRules::State wings;
        WingRules::Progress progress;
        QImage cover;
        double voiceLevel = 0;
        /// "island.equalizer": the music bars move.
        bool equalizerMoves = true;
        QColor coverColor;
    };
    Closed closed() const;
    void paintLeft(QPainter& p, const QRectF& box, const WingRules::State& s);
    void paintRight(QPainter& p, const QRectF& box, const WingRules::State& s);
    void paintProgress(QPainter& p, const QRectF& box);
    /// The toast's text under the notch, wrapped across the row.
    void paintBelow(QPainter& p, const NotchGeometry::ToastWings& wings);
    /// Sets the timeline's pace and the size hint for the state as it is.
    void schedule();
    void repaintNow();
    /// What the wings would draw now.
    QImage picture();

    QSize m_lastHint;
    /// What the last step drew; told once when it changes.
    std::optional<WingRules::Layout> m_lastLayout;
    IslandParts& m_parts;
    const IslandControls& m_controls;
    IslandModel& m_model;
    Prefs& m_prefs;
    QTimer* m_tick;
    /// The picture last sent to the screen by a timeline step.
    std::optional<QImage> m_shown;
    int m_repaints = 0;
};

QUELLIX_EXPORT_END
