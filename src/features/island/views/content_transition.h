#pragma once

#include "kit/export.h"

#include <QGraphicsEffect>

QUELLIX_EXPORT_BEGIN

class QWidget;

/// How content enters and leaves the open island: a fade, combined (unless
/// the desktop asks for reduced motion) with a scale from 94 % anchored at
/// the top centre, or for the agent request card with a slide of 8 points
/// from above. Leaving content fades out as a picture of itself, so the
/// widget can go at once. Main thread only.
namespace ContentTransition {

enum class Entry { scale, slide };

/// Lets `widget` enter with the insertion transition.
void enter(QWidget* widget, Entry entry = Entry::scale);
/// Fades a picture of `widget` out in its place (within `widget`'s parent)
/// before the caller deletes the widget.
void leave(QWidget* widget);

/// The effect `enter` puts on a widget while it runs: opacity, scale and
/// offset for a progress from 0 to 1.
class Effect final : public QGraphicsEffect {
    Q_OBJECT
    Q_PROPERTY(double progress READ progress WRITE setProgress)
public:
    Effect(Entry entry, bool moves, QObject* parent = nullptr);
    double progress() const { return m_progress; }
    void setProgress(double progress);

protected:
    void draw(QPainter* painter) override;

private:
    Entry m_entry;
    bool m_moves;
    double m_progress = 0;
};

} // namespace ContentTransition

QUELLIX_EXPORT_END
