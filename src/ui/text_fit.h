#pragma once

#include "kit/export.h"

#include <QFontMetrics>
#include <QString>
#include <QStringList>

QUELLIX_EXPORT_BEGIN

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
/// Notes that the owner shows `text` shortened (or whole again); for views
/// that shorten by lines rather than by width.
void note(QWidget* owner, const QString& text, bool shortened);
/// Forgets what the owner shortened before: a view that draws all its texts
/// anew starts its painting with this.
void restart(QWidget* owner);

/// The texts the widget shows shortened now.
QStringList shortened(const QWidget* widget);
/// Whether the widget fits its texts through this namespace (its other
/// sizes then say nothing about whether they fit).
bool fitsItself(const QWidget* widget);

} // namespace TextFit

QUELLIX_EXPORT_END
