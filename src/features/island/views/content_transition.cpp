#include "features/island/views/content_transition.h"

#include "ui/motion.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVariantAnimation>

#include <algorithm>
#include <QWidget>

namespace ContentTransition {

Effect::Effect(Entry entry, bool moves, QObject* parent) : QGraphicsEffect(parent), m_entry(entry), m_moves(moves) {}

void Effect::setProgress(double progress)
{
    m_progress = progress;
    update();
}

void Effect::draw(QPainter* painter)
{
    QPoint offset;
    const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    if (picture.isNull())
        return;
    const double p = std::clamp(m_progress, 0.0, 1.0);
    painter->save();
    painter->setOpacity(painter->opacity() * p);
    if (m_moves) {
        const QRectF box = boundingRect();
        if (m_entry == Entry::slide) {
            painter->translate(0, -8 * (1 - p));
        } else {
            const double scale = 0.94 + 0.06 * p;
            painter->translate(box.center().x(), box.top());
            painter->scale(scale, scale);
            painter->translate(-box.center().x(), -box.top());
        }
    }
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawPixmap(offset, picture);
    painter->restore();
}

void enter(QWidget* widget, Entry entry)
{
    if (!widget)
        return;
    // A fade stays under reduced motion; the movement does not.
    auto* effect = new Effect(entry, !Motion::reduceMotion(), widget);
    widget->setGraphicsEffect(effect);
    QPointer<QWidget> guard(widget);
    QVariantAnimation* run = Motion::animate(effect, "progress", 1.0, Motion::contentIn(), true);
    if (!run) {
        widget->setGraphicsEffect(nullptr);
        return;
    }
    // Afterwards the widget draws itself again, without the detour.
    QObject::connect(run, &QAbstractAnimation::finished, widget, [guard, effect] {
        if (guard && guard->graphicsEffect() == effect)
            guard->setGraphicsEffect(nullptr);
    });
}

void leave(QWidget* widget)
{
    if (!widget || !widget->isVisible() || !widget->parentWidget() || widget->size().isEmpty())
        return;
    auto* picture = new QLabel(widget->parentWidget());
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    picture->setAttribute(Qt::WA_TranslucentBackground);
    picture->setPixmap(widget->grab());
    picture->setGeometry(widget->geometry());
    auto* fade = new QGraphicsOpacityEffect(picture);
    fade->setOpacity(1);
    picture->setGraphicsEffect(fade);
    picture->show();
    picture->raise();
    QVariantAnimation* run = Motion::animate(fade, "opacity", 0.0, Motion::contentOut(), true);
    if (!run) {
        delete picture;
        return;
    }
    QObject::connect(run, &QAbstractAnimation::finished, picture, &QObject::deleteLater);
}

} // namespace ContentTransition
