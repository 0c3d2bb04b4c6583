#pragma once

#include "kit/export.h"

#include "features/island/mascot/mascot_wake.h"

#include "features/island/mascot/rules/mascot_rules.h"
#include "features/island/views/mascot_slots.h"

#include <QPointF>
#include <QSizeF>

#include <functional>

QUELLIX_EXPORT_BEGIN

class BriskoVoice;
class QTimer;

/// The small face that peeks out below the closed notch while the pointer
/// rests on it. It looks toward the pointer and blinks, smiles while the
/// mascot speaks, wears the ear badge while the wake phrase is listened for,
/// and slides in from the top edge of its box as it fades in (out the same
/// way). It never takes the pointer: its box lets everything through.
/// Main thread only.
class PeekingMascot final : public MascotFigure {
    Q_OBJECT
    Q_PROPERTY(double entrance READ entrance WRITE setEntrance)
public:
    using Mood = BriskoMascot::Mood;

    /// Where the face looks from and to.
    class Stage {
    public:
        virtual ~Stage() = default;
        /// Where the face stands, in screen coordinates with y growing
        /// upward ((0, 0) when the island has no screen).
        virtual QPointF anchor() const = 0;
        /// The pointer in the same coordinates.
        virtual QPointF pointer() const = 0;
    };

    /// The wake-phrase listener gives the ear badge. The voice, listener and
    /// stage outlive the figure.
    PeekingMascot(BriskoVoice& voice, MascotWake& ears, const Stage& stage, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    /// The island puts the peeking box; the face stays where it is put.
    QPoint placeIn(const QSize&) const override { return pos(); }
    QRegion drawnRegion() const override { return m_region; }
    void enter() override;
    int leave() override;

    Mood shownMood() const;
    /// Where the eyes look now.
    QSizeF look() const;
    bool earShown() const;
    /// The face's centre in this widget once it has slid in.
    static QPointF faceCentre();

    /// 0 above the box and transparent, 1 in place and opaque.
    double entrance() const { return m_entrance; }
    void setEntrance(double v);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void reshape();

    BriskoVoice& m_voice;
    MascotWake& m_ears;
    const Stage& m_stage;
    double m_entrance = 0;
    QTimer* m_tick;
    QRegion m_region;
};

QUELLIX_EXPORT_END
