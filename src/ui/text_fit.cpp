#include "ui/text_fit.h"

#include <QVariant>
#include <QWidget>

namespace {

constexpr const char* property = "quellixShortenedTexts";

} // namespace

namespace TextFit {

void note(QWidget* owner, const QString& text, bool isShortened)
{
    if (!owner)
        return;
    QStringList list = shortened(owner);
    const bool listed = list.contains(text);
    if (isShortened && !listed)
        list << text;
    else if (!isShortened && listed)
        list.removeAll(text);
    else if (owner->property(property).isValid())
        return;
    owner->setProperty(property, list);
}

QString elided(QWidget* owner, const QString& text, const QFontMetricsF& metrics, qreal width, Qt::TextElideMode mode)
{
    const QString shown = metrics.elidedText(text, mode, width);
    note(owner, text, shown != text);
    return shown;
}

QString elided(QWidget* owner, const QString& text, const QFontMetrics& metrics, int width, Qt::TextElideMode mode)
{
    const QString shown = metrics.elidedText(text, mode, width);
    note(owner, text, shown != text);
    return shown;
}

void restart(QWidget* owner)
{
    if (owner)
        owner->setProperty(property, QStringList());
}

QStringList shortened(const QWidget* widget)
{
    return widget ? widget->property(property).toStringList() : QStringList();
}

bool fitsItself(const QWidget* widget)
{
    return widget && widget->property(property).isValid();
}

} // namespace TextFit
