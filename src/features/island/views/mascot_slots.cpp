#include "features/island/views/mascot_slots.h"

#include "core/prefs.h"
#include "features/island/island_model.h"

#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace MascotSlots {

bool showsPeeking(bool mascotOn, bool open, bool near)
{
    return mascotOn && !open && near;
}

bool showsHanging(bool mascotOn, bool open)
{
    return mascotOn && open;
}

double peekingOffset(double notchHeight)
{
    return notchHeight + 7;
}

QPointF peekingAnchor(const std::optional<QRectF>& screenFrame, double notchHeight)
{
    if (!screenFrame)
        return {0, 0};
    return {screenFrame->center().x(), screenFrame->bottom() - notchHeight - 19};
}

} // namespace MascotSlots

MascotSlot::MascotSlot(Kind kind, IslandModel& model, Prefs& prefs, Maker figure, QWidget* parent)
    : QWidget(parent), m_kind(kind), m_maker(std::move(figure)), m_model(model), m_prefs(prefs)
{
    setObjectName(kind == Kind::peeking ? QStringLiteral("peekingMascot") : QStringLiteral("hangingMascot"));
    // Clicks and hovering over the figure's box belong to the island.
    setAttribute(Qt::WA_TransparentForMouseEvents, kind == Kind::peeking);
    setAttribute(Qt::WA_NoSystemBackground);
    if (kind == Kind::peeking)
        setFixedSize(MascotSlots::peekingWidth, MascotSlots::peekingHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    for (auto signal : {&IslandModel::isOpenChanged, &IslandModel::nearChanged})
        connect(&m_model, signal, this, &MascotSlot::refresh);
    connect(&m_prefs, &Prefs::mascotChanged, this, &MascotSlot::refresh);
    refresh();
}

bool MascotSlot::showing() const
{
    const bool on = m_prefs.mascot();
    return m_kind == Kind::peeking ? MascotSlots::showsPeeking(on, m_model.isOpen(), m_model.near())
                                   : MascotSlots::showsHanging(on, m_model.isOpen());
}

void MascotSlot::refresh()
{
    const bool show = showing();
    if (show && !m_figure && m_leaving) {
        // Wanted again before it had gone: it turns back.
        m_figure = std::exchange(m_leaving, nullptr);
        ++m_exits;
        if (auto* own = qobject_cast<MascotFigure*>(m_figure))
            own->enter();
    } else if (show && !m_figure) {
        m_figure = m_maker(this);
        if (m_figure)
            layout()->addWidget(m_figure);
        if (auto* own = qobject_cast<MascotFigure*>(m_figure)) {
            connect(own, &MascotFigure::placeChanged, this, &MascotSlot::place);
            own->enter();
        }
    } else if (!show && m_figure) {
        auto* own = qobject_cast<MascotFigure*>(m_figure);
        const int exitMs = own ? own->leave() : 0;
        QWidget* going = std::exchange(m_figure, nullptr);
        if (exitMs > 0) {
            m_leaving = going;
            QTimer::singleShot(exitMs, going, [this, going, exit = ++m_exits] {
                if (m_leaving != going || m_exits != exit)
                    return;
                m_leaving = nullptr;
                going->deleteLater();
                refresh();
            });
        } else {
            going->deleteLater();
        }
    }
    // Without a figure the slot takes no room and no clicks.
    setVisible(shown() != nullptr);
    noteRegion();
}

void MascotSlot::noteRegion()
{
    if (const QRegion now = figureRegion(); now != m_placed) {
        m_placed = now;
        Q_EMIT placed();
    }
}

QRegion MascotSlot::figureRegion() const
{
    QWidget* figure = shown();
    if (isHidden() || !figure)
        return {};
    if (auto* own = qobject_cast<MascotFigure*>(figure)) {
        const QRegion drawn = own->drawnRegion().translated(geometry().topLeft() + figure->pos());
        // The peeking box cuts off what slides in over its edge.
        return m_kind == Kind::peeking ? drawn.intersected(geometry()) : drawn;
    }
    return QRegion(geometry());
}

bool MascotSlot::place()
{
    auto* own = qobject_cast<MascotFigure*>(shown());
    if (!own || !parentWidget())
        return false;
    if (m_kind == Kind::peeking) {
        // Its box is cut off at its edges, and only what shows is drawn.
        noteRegion();
        return false;
    }
    setGeometry(QRect(own->placeIn(parentWidget()->size()), own->sizeHint()));
    // The figure's box reaches over the island's lower edge, where its
    // buttons are: only what is drawn takes the pointer.
    if (const QRegion drawn = own->drawnRegion().translated(m_figure->pos()); !drawn.isEmpty())
        setMask(drawn);
    noteRegion();
    return true;
}
