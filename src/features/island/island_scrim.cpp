#include "features/island/island_scrim.h"

#include "platform/island_window.h"
#include "ui/island_theme.h"

#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QRadialGradient>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace {

/// The tint: black at strength 0.45 for the notch style; for the glass
/// style white in a light palette, black in a dark one, at 0.18; with a
/// radial falloff from the middle of the top edge. Taken when the scrim is
/// shown, so a change of style or palette shows at the next opening.
class ScrimTint final : public QWidget {
public:
    QColor tint = QColor(0, 0, 0);
    double strength = 0.45;
    /// The island, to be kept above the tint once the tint is first drawn
    /// after mapping: a compositor that stacks by mapping order takes the
    /// order in which the two reach it with pixels.
    QPointer<QWidget> keepBelow;
    IslandWindowSystem* windowSystem = nullptr;

    ScrimTint()
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint
                               | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setWindowTitle(QStringLiteral("Quellix Abdunklung"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        const double x = strength;
        QColor base = tint;
        base.setAlphaF(static_cast<float>(x * 0.35));
        p.fillRect(rect(), base);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        QRadialGradient g(QPointF(width() / 2.0, 0), 0.62 * std::max(width(), height()));
        QColor inner = tint;
        inner.setAlphaF(static_cast<float>(x));
        QColor outer = tint;
        outer.setAlphaF(0);
        g.setColorAt(0, inner);
        g.setColorAt(1, outer);
        p.fillRect(rect(), g);
        if (keepBelow && windowSystem) {
            // After this paint has gone out to the window system.
            QTimer::singleShot(0, this, [this, island = keepBelow] {
                if (island && island->windowHandle() && windowHandle())
                    windowSystem->keepAbove(island->windowHandle(), windowHandle());
            });
            keepBelow = nullptr;
        }
    }
};

} // namespace

ScrimLook ScrimLook::forStyle(bool glass, bool dark)
{
    if (!glass)
        return {QColor(0, 0, 0), 0.45};
    return {dark ? QColor(0, 0, 0) : QColor(255, 255, 255), 0.18};
}

ScrimLook ScrimLook::current()
{
    const IslandTheme& theme = IslandTheme::shared();
    return forStyle(theme.style() == IslandStyle::glass, theme.palette().scheme == IslandPalette::Scheme::dark);
}

ScrimController& ScrimController::shared()
{
    static ScrimController* scrim = new ScrimController;
    return *scrim;
}

QWidget* ScrimController::make()
{
    m_panel = new ScrimTint;
    m_panel->setWindowOpacity(0);
    m_fade = new QPropertyAnimation(m_panel, "windowOpacity", m_panel);
    connect(m_fade, &QPropertyAnimation::finished, this, [this] {
        // Taken off screen only when no new showing raised it meanwhile.
        if (m_panel->windowOpacity() <= 0.0)
            m_panel->hide();
    });
    return m_panel;
}

void ScrimController::show(const QRect& screen, QWidget* below)
{
    if (dimAround && !dimAround())
        return;
    // Without a compositor a translucent window would black out the screen.
    if (windowSystem && !windowSystem->compositing())
        return;
    QWidget* w = m_panel ? m_panel : make();
    auto* tint = static_cast<ScrimTint*>(w);
    const ScrimLook look = ScrimLook::current();
    tint->tint = look.tint;
    tint->strength = look.strength;
    w->setGeometry(screen);
    const bool mapping = !w->isVisible();
    if (mapping) {
        // Declared before it is mapped as well: only then may it go past a
        // window manager that would place it itself.
        if (windowSystem) {
            w->winId();
            windowSystem->makePanel(w->windowHandle());
        }
        w->show();
        if (windowSystem && w->windowHandle()) {
            windowSystem->makePanel(w->windowHandle());
            windowSystem->setInputRegion(w->windowHandle(), QRegion());
        }
    }
    w->update();
    // A compositor that stacks by mapping order is asked only when the tint
    // has just come up: mapping the island anew costs a frame.
    if (below && mapping && windowSystem) {
        tint->windowSystem = windowSystem;
        tint->keepBelow = below;
    } else if (below) {
        below->raise();
    }
    m_fade->stop();
    const bool instant = reduceMotion && reduceMotion();
    m_fade->setDuration(instant ? 0 : 180);
    m_fade->setEasingCurve(QEasingCurve::OutCubic);
    m_fade->setStartValue(w->windowOpacity());
    m_fade->setEndValue(1.0);
    m_fade->start();
}

void ScrimController::hide()
{
    if (!m_panel || !m_panel->isVisible())
        return;
    m_fade->stop();
    const bool instant = reduceMotion && reduceMotion();
    m_fade->setDuration(instant ? 0 : 140);
    m_fade->setEasingCurve(QEasingCurve::InCubic);
    m_fade->setStartValue(m_panel->windowOpacity());
    m_fade->setEndValue(0.0);
    m_fade->start();
}
