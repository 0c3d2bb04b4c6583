#include "features/island/mascot/views/peeking_mascot.h"

#include "features/island/mascot/brisko_voice.h"
#include "features/island/mascot/views/brisko_face.h"
#include "ui/island_theme.h"
#include "ui/motion.h"

#include <QDateTime>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

namespace {

constexpr int boxWidth = 46;
constexpr int boxHeight = 38;

QRectF badgeBox()
{
    // The glyph is 8 pt high, over the face's bottom trailing corner.
    return {boxWidth - 10.0, boxHeight - 11.0, 8, 9};
}

} // namespace

PeekingMascot::PeekingMascot(BriskoVoice& voice, MascotWake& ears, const Stage& stage, QWidget* parent)
    : MascotFigure(parent), m_voice(voice), m_ears(ears), m_stage(stage)
{
    setObjectName(QStringLiteral("peekingMascotFigure"));
    setFixedSize(boxWidth, boxHeight);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    // Eyes, blink and bob follow the clock and the pointer, 24 times a
    // second, for as long as the face is out.
    m_tick = new QTimer(this);
    m_tick->setInterval(1000 / 24);
    connect(m_tick, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    connect(&m_voice, &BriskoVoice::talkingChanged, this, qOverload<>(&QWidget::update));
    connect(&IslandTheme::shared(), &IslandTheme::paletteChanged, this, qOverload<>(&QWidget::update));
    m_ears.watch(this, [this] {
        reshape();
        update();
    });
    reshape();
}

QSize PeekingMascot::sizeHint() const
{
    return {boxWidth, boxHeight};
}

QPointF PeekingMascot::faceCentre()
{
    return {boxWidth / 2.0, boxHeight / 2.0};
}

PeekingMascot::Mood PeekingMascot::shownMood() const
{
    return m_voice.talking() ? Mood::happy : Mood::normal;
}

bool PeekingMascot::earShown() const
{
    return m_ears.running();
}

QSizeF PeekingMascot::look() const
{
    return BriskoMascot::look(m_stage.anchor(), m_stage.pointer());
}

void PeekingMascot::enter()
{
    Motion::animate(this, "entrance", 1.0, Motion::quick());
}

int PeekingMascot::leave()
{
    if (Motion::reduceMotion()) {
        setEntrance(0);
        return 0;
    }
    QVariantAnimation* out = Motion::animate(this, "entrance", 0.0, Motion::quick());
    return out ? out->totalDuration() : 0;
}

void PeekingMascot::setEntrance(double v)
{
    if (v == m_entrance)
        return;
    m_entrance = v;
    reshape();
    update();
}

void PeekingMascot::reshape()
{
    // The face where it has slid to, cut off at the box's top edge, and
    // the badge once it is in.
    const QPointF c = faceCentre() - QPointF(0, (1 - m_entrance) * boxHeight);
    QRegion region;
    if (m_entrance > 0) {
        region = QRegion(BriskoFace::silhouette(c).toFillPolygon().toPolygon(), Qt::WindingFill).intersected(rect());
        if (earShown())
            region += badgeBox().translated(0, c.y() - faceCentre().y()).toAlignedRect().intersected(rect());
    }
    if (region == m_region)
        return;
    m_region = region;
    Q_EMIT placeChanged();
}

void PeekingMascot::showEvent(QShowEvent* event)
{
    MascotFigure::showEvent(event);
    m_tick->start();
}

void PeekingMascot::hideEvent(QHideEvent* event)
{
    MascotFigure::hideEvent(event);
    m_tick->stop();
}

void PeekingMascot::paintEvent(QPaintEvent*)
{
    if (m_entrance <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(m_entrance);
    const double t = BriskoMascot::referenceSeconds(QDateTime::currentMSecsSinceEpoch());
    const double slid = -(1 - m_entrance) * boxHeight;
    BriskoFace::Pose pose;
    pose.mood = shownMood();
    pose.look = look();
    pose.blink = BriskoMascot::blinks(t);
    BriskoFace::paint(p, faceCentre() + QPointF(0, slid + BriskoMascot::bob(t, Motion::reduceMotion())), pose);

    if (earShown()) {
        const IslandPalette palette = IslandTheme::shared().palette();
        p.setPen(QPen(palette.accentText, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(BriskoFace::earGlyph(badgeBox().translated(0, slid)));
    }
}
