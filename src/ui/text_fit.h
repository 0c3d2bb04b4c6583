#pragma once

#include "kit/export.h"

#include <QFont>
#include <QFontMetrics>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <utility>

QUELLIX_EXPORT_BEGIN

class QAbstractButton;
class QPainter;
class QWidget;

/// Where a view shortens a text to the room it has (a button's face, a
/// chip, a wing, a label of a few lines): the one place that does it. The
/// widget keeps the texts it had to shorten, so that a layout check finds a
/// text that does not fit, and the view can offer them whole.
/// Main thread only.
namespace TextFit {

/// The text, ended with "…" (or cut in the middle) where it is wider than
/// `width`; `owner` notes it as shortened, or as fitting again.
QString elided(QWidget* owner, const QString& text, const QFontMetricsF& metrics, qreal width,
               Qt::TextElideMode mode = Qt::ElideRight);
QString elided(QWidget* owner, const QString& text, const QFontMetrics& metrics, int width,
               Qt::TextElideMode mode = Qt::ElideRight);
/// Shows `text` on a standard button (a push or tool button, whose face Qt
/// draws) ended with "…" where the button is narrower, again whenever it is
/// resized; `reserve` is what of its width is not for the text (an icon, a
/// padding). The button takes the width its layout gives it.
void fitButton(QAbstractButton* button, const QString& text, int reserve = 0);
/// Notes that the owner shows `text` shortened (or whole again); for views
/// that shorten by lines rather than by width.
void note(QWidget* owner, const QString& text, bool shortened);
/// Forgets what the owner shortened before: a view that draws all its texts
/// anew starts its painting with this.
void restart(QWidget* owner);

/// What a line break may do to a word wider than the line.
enum class Words {
    breakWhereWider, ///< break it (a path, a link): the rule for texts
    whole            ///< keep it over the line's end (a name the view shortens itself)
};
/// The one rule for breaking a text into lines: between words, and inside a
/// word (a path, a link) only where that word alone is wider than the line.
/// Each line as [start, length] of the text; a line feed always breaks.
QList<std::pair<qsizetype, qsizetype>> wrap(const QString& text, const QFont& font, qreal width,
                                            Words words = Words::breakWhereWider);
/// The size of the text broken by wrap() at that width.
QSizeF wrappedSize(const QString& text, const QFont& font, qreal width);
/// Draws the text broken by wrap() into `box` from its top left, lines
/// the box cannot hold left out; `owner` notes the text as shortened then,
/// and keeps the lines for a layout check (lines()).
void drawWrapped(QWidget* owner, QPainter& painter, const QRectF& box, const QString& text);

/// A text as drawWrapped() last drew it: at which width, in which font,
/// on which lines.
struct Wrapped {
    QString text;
    qreal width = 0;
    QFont font;
    QStringList lines;
};
/// Keeps the lines a view shows of `text` at `width` in `font`, for views
/// that wrap by wrap() and show the lines themselves (drawWrapped() keeps
/// its own).
void keepLines(QWidget* owner, const QString& text, qreal width, const QFont& font, const QStringList& lines);
/// What the widget drew through drawWrapped() since its last restart().
QList<Wrapped> wrapped(const QWidget* widget);

/// The texts the widget shows shortened now.
QStringList shortened(const QWidget* widget);
/// Whether the widget fits its texts through this namespace (its other
/// sizes then say nothing about whether they fit).
bool fitsItself(const QWidget* widget);

} // namespace TextFit

QUELLIX_EXPORT_END
