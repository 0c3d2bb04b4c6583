#pragma once

#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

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
inline constexpr int peekingWidth = 46;
inline constexpr int peekingHeight = 38;
/// The peeking face's anchor in screen coordinates with y growing upwards:
/// the middle of the screen's top edge, below the notch; (0, 0) without a
/// screen.
QPointF peekingAnchor(const std::optional<QRectF>& screenFrame, double notchHeight);

} // namespace MascotSlots

/// One mascot slot: shows the figure its factory builds while `shows` holds,
/// passes every pointer event through, and follows the model and the
/// mascot setting. Main thread only.
class MascotSlot final : public QWidget {
    Q_OBJECT
public:
    enum class Kind { peeking, hanging };
    MascotSlot(Kind kind, IslandModel& model, Prefs& prefs, QWidget* parent = nullptr);

    /// Builds the figure (the slot owns it); unset = nothing to show yet.
    std::function<QWidget*(QWidget* parent)> figure;
    bool showing() const;

public Q_SLOTS:
    void refresh();

private:
    Kind m_kind;
    IslandModel& m_model;
    Prefs& m_prefs;
    QWidget* m_figure = nullptr;
};
