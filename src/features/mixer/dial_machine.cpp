#include "features/mixer/dial_machine.h"

#include "features/mixer/rules/dial_geometry.h"

void DialMachine::moved(qint64 nowMs)
{
    const auto screen = m_h.screenFrame();
    if (!screen)
        return;
    const QPointF p = m_h.pointer();
    if (m_shown) {
        if (!DialGeometry::keepsOpen(p, m_h.panelFrame())) {
            m_closeAt = nowMs + DialGeometry::closeDelayMs;
            m_h.schedule(DialGeometry::closeDelayMs);
        }
        return;
    }
    if (DialGeometry::nearEdge(p, *screen, m_h.tabFrame(), m_h.leftEdge())) {
        m_closeAt.reset();
        m_shown = true;
        m_h.open();
    }
}

void DialMachine::wake(qint64 nowMs)
{
    // A wake-up that a later movement replaced does nothing.
    if (!m_closeAt || nowMs < *m_closeAt)
        return;
    m_closeAt.reset();
    if (m_shown && !DialGeometry::keepsOpen(m_h.pointer(), m_h.panelFrame())) {
        m_shown = false;
        m_h.hide();
    }
}

void DialMachine::reset()
{
    m_shown = false;
    m_closeAt.reset();
}
