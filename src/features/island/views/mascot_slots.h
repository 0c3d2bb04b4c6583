#pragma once

#include "kit/export.h"

#include <QPointF>
#include <QRectF>
#include <QRegion>
#include <QWidget>

#include <functional>
#include <optional>

QUELLIX_EXPORT_BEGIN

class IslandModel;
class Prefs;

/// Where the island puts its two mascot figures. The figures themselves are
/// built by the mascot's own views and handed in through the factories; the
/// slots decide when they show and never take the pointer from the island.
namespace MascotSlots {

/// The small face below the closed notch: mascot on, closed, pointer near.
bool showsPeeking(bool mascotOn, bool open, bool near);
/// The hanging figure below the open island: mascot on and open.
bool showsHanging(bool mascotOn, bool open);
/// The peeking box lies this far below the island's top edge.
double peekingOffset(double notchHeight);
/// How far the hanging figure, at its default place, reaches up over the
/// open island's lower edge (its ears): its face's centre lies 11 points
/// below the edge and the face is 38 high.
inline constexpr int hangingReach = 8;
inline constexpr int peekingWidth = 46;
inline constexpr int peekingHeight = 38;
/// The peeking face's anchor in screen coordinates with y growing upwards:
/// the middle of the screen's top edge, below the notch; (0, 0) without a
/// screen.
QPointF peekingAnchor(const std::optional<QRectF>& screenFrame, double notchHeight);

} // namespace MascotSlots

/// A figure that chooses its own place in the island's view (the hanging
/// mascot follows its saved offset and a drag) rather than the slot's
/// default below the island's middle.
class MascotFigure : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    /// The figure's top-left corner in a container of that size, whose top
    /// centre holds the open island.
    virtual QPoint placeIn(const QSize& container) const = 0;
    /// What the figure draws, in its own coordinates: without a compositor
    /// the window shows only this much of it.
    virtual QRegion drawnRegion() const { return QRegion(rect()); }
    /// The slot shows the figure (again): it may make its entrance.
    virtual void enter() {}
    /// The slot no longer wants the figure: it may make its exit, and says
    /// how many milliseconds that takes; the slot removes it then.
    virtual int leave() { return 0; }

Q_SIGNALS:
    /// placeIn() or drawnRegion() gives another answer now.
    void placeChanged();
};

/// One mascot slot: shows the figure its factory builds while `shows` holds,
/// passes every pointer event through, and follows the model and the
/// mascot setting. Main thread only.
class MascotSlot final : public QWidget {
    Q_OBJECT
public:
    enum class Kind { peeking, hanging };
    /// Builds the figure into the slot (the slot owns it); a maker that
    /// returns nullptr has nothing to show yet.
    using Maker = std::function<QWidget*(QWidget* slot)>;
    MascotSlot(Kind kind, IslandModel& model, Prefs& prefs, Maker figure, QWidget* parent = nullptr);

    bool showing() const;

    /// Puts the slot where its figure wants to be; false when the figure
    /// leaves that to the island (the peeking box sits where the island puts it).
    bool place();
    /// What the figure draws, in the parent's coordinates; empty while hidden.
    QRegion figureRegion() const;

public Q_SLOTS:
    void refresh();

Q_SIGNALS:
    /// The slot moved, appeared or went: the window's shape follows.
    void placed();

private:
    /// The figure on show: the wanted one, else the one making its exit.
    QWidget* shown() const { return m_figure ? m_figure : m_leaving; }
    void noteRegion();

    Kind m_kind;
    Maker m_maker;
    IslandModel& m_model;
    Prefs& m_prefs;
    QWidget* m_figure = nullptr;
    QWidget* m_leaving = nullptr;
    int m_exits = 0;
    QRegion m_placed;
};

QUELLIX_EXPORT_END
