#include "ui/motion.h"

#include "platform/desktop_settings.h"

#include <QPointer>
#include <QPropertyAnimation>
#include <QTimer>

#include <cmath>

namespace Motion {

double spring(double response, double damping, double t)
{
    if (t <= 0)
        return 0;
    const double omega = 2 * M_PI / response;
    if (damping >= 1.0) {
        // Critically damped (an over-damped spring is treated the same).
        return 1 - (1 + omega * t) * std::exp(-omega * t);
    }
    const double decay = damping * omega;
    const double omegaD = omega * std::sqrt(1 - damping * damping);
    return 1 - std::exp(-decay * t) * (std::cos(omegaD * t) + decay / omegaD * std::sin(omegaD * t));
}

double settlingTime(double response, double damping)
{
    const double omega = 2 * M_PI / response;
    if (damping >= 1.0)
        return 9.23 / omega; // (1 + x) e^-x falls below 0.001 at x ≈ 9.23
    return std::log(1000.0) / (damping * omega);
}

namespace {

// QEasingCurve takes a plain function: one per spring token.
template <int ResponseMs, int DampingPercent>
qreal springCurve(qreal progress)
{
    const double response = ResponseMs / 1000.0;
    const double damping = DampingPercent / 100.0;
    if (progress >= 1)
        return 1;
    return spring(response, damping, progress * settlingTime(response, damping));
}

template <int ResponseMs, int DampingPercent>
MotionToken springToken()
{
    MotionToken token;
    token.durationMs = int(std::lround(settlingTime(ResponseMs / 1000.0, DampingPercent / 100.0) * 1000));
    token.curve.setCustomType(&springCurve<ResponseMs, DampingPercent>);
    return token;
}

MotionToken timed(int ms, QEasingCurve::Type type, int delay = 0)
{
    MotionToken token;
    token.durationMs = ms;
    token.delayMs = delay;
    token.curve = QEasingCurve(type);
    return token;
}

} // namespace

const MotionToken& island()
{
    static const MotionToken t = springToken<420, 82>();
    return t;
}
const MotionToken& islandClose()
{
    static const MotionToken t = springToken<180, 100>();
    return t;
}
const MotionToken& quick()
{
    static const MotionToken t = timed(140, QEasingCurve::OutCubic);
    return t;
}
const MotionToken& fade()
{
    static const MotionToken t = timed(240, QEasingCurve::InOutCubic);
    return t;
}
const MotionToken& contentIn()
{
    static const MotionToken t = timed(260, QEasingCurve::OutCubic, 80);
    return t;
}
const MotionToken& contentOut()
{
    static const MotionToken t = timed(80, QEasingCurve::InCubic);
    return t;
}
const MotionToken& pulse()
{
    static const MotionToken t = [] {
        MotionToken token = timed(900, QEasingCurve::InOutCubic);
        token.loops = -1;
        token.reverses = true;
        return token;
    }();
    return t;
}
const MotionToken& press()
{
    static const MotionToken t = timed(100, QEasingCurve::OutCubic);
    return t;
}

bool reduceMotion() { return DesktopSettings::shared().reduceMotion(); }

QVariantAnimation* animate(QObject* target, const char* property, const QVariant& value, const MotionToken& token,
                           bool evenWhenReduced)
{
    if (!target)
        return nullptr;
    const QByteArray name = QByteArray("quellixMotion_") + property;
    if (QObject* running = target->property(name.constData()).value<QObject*>()) {
        // The running animation may be the very one whose step, through a
        // setter, led here: it still has to return from that step, so it is
        // stopped now and freed later, never deleted under its own feet.
        target->setProperty(name.constData(), QVariant());
        if (auto* old = qobject_cast<QAbstractAnimation*>(running))
            old->stop();
        running->deleteLater();
    }
    if ((reduceMotion() && !evenWhenReduced) || token.durationMs <= 0) {
        target->setProperty(property, value);
        return nullptr;
    }
    auto* animation = new QPropertyAnimation(target, property, target);
    animation->setDuration(token.durationMs);
    animation->setEasingCurve(token.curve);
    animation->setEndValue(value);
    if (token.reverses) {
        // Forward then back, as one loop, so every repetition reverses the last.
        animation->setStartValue(target->property(property));
        animation->setKeyValueAt(0.5, value);
        animation->setEndValue(target->property(property));
        animation->setDuration(token.durationMs * 2);
    }
    animation->setLoopCount(token.loops);
    QPointer<QObject> guard(target);
    // Only the animation the target still names is forgotten when it ends;
    // one replaced meanwhile leaves its successor alone.
    QObject::connect(animation, &QObject::destroyed, target, [guard, name, animation] {
        if (guard && guard->property(name.constData()).value<QObject*>() == animation)
            guard->setProperty(name.constData(), QVariant());
    });
    target->setProperty(name.constData(), QVariant::fromValue<QObject*>(animation));
    if (token.delayMs > 0) {
        QPointer<QPropertyAnimation> pending(animation);
        QTimer::singleShot(token.delayMs, target, [pending, guard, name] {
            // One replaced while it waited never starts.
            if (pending && guard && guard->property(name.constData()).value<QObject*>() == pending.data())
                pending->start(QAbstractAnimation::DeleteWhenStopped);
        });
    } else {
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }
    return animation;
}

} // namespace Motion
