#include "features/agent/views/agent_pulse.h"

#include "features/island/rules/wing_rules.h"
#include "platform/desktop_settings.h"
#include "ui/island_palette.h"
#include "ui/motion.h"
#include "ui/symbols.h"

#include <QPainter>
#include <QVariantAnimation>

AgentPulse::AgentPulse(AgentSession::Status status, QWidget* parent) : QWidget(parent), m_status(status)
{
    setAccessibleName(QStringLiteral("Claude Code"));
    setFixedSize(sizeHint());
    m_fade = new QVariantAnimation(this);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    m_fade->setEasingCurve(QEasingCurve::InOutSine);
    m_fade->setLoopCount(-1);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        // Forward then back within one loop: 0 → 1 → 0.
        const double t = v.toDouble();
        const double phase = t < 0.5 ? t * 2 : (1 - t) * 2;
        m_opacity = 1.0 - (1.0 - WingRules::pulseOpacity(m_status, true)) * phase;
        update();
    });
    m_fade->setDuration(1800);
    connect(&DesktopSettings::shared(), &DesktopSettings::reduceMotionChanged, this, &AgentPulse::updatePulse);
}

void AgentPulse::setStatus(AgentSession::Status status)
{
    if (status == m_status)
        return;
    m_status = status;
    updatePulse();
}

void AgentPulse::updatePulse()
{
    const bool moving = m_status == AgentSession::Status::working && !Motion::reduceMotion();
    if (moving) {
        if (m_fade->state() != QAbstractAnimation::Running)
            m_fade->start();
    } else {
        m_fade->stop();
        m_opacity = WingRules::pulseOpacity(m_status, false);
    }
    update();
}

void AgentPulse::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    updatePulse();
}

void AgentPulse::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const IslandPalette& notch = IslandPalette::notch();
    const QColor color = WingRules::pulseWarm(m_status) ? notch.warm : notch.accent;
    painter.setOpacity(m_opacity);
    painter.drawPixmap(rect(), Symbols::pixmap(QStringLiteral("sparkle"), width(), color, devicePixelRatioF()));
}
