#include "features/island/mascot/views/hanging_mascot.h"

#include "core/prefs.h"
#include "features/island/island_model.h"
#include "features/island/mascot/brisko_sounds.h"
#include "features/island/mascot/brisko_voice.h"
#include "features/island/mascot/views/brisko_face.h"
#include "features/island/mascot/views/heart_burst.h"
#include "ui/island_theme.h"
#include "ui/motion.h"
#include "ui/symbols.h"

#include <QContextMenuEvent>
#include <QDateTime>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTimer>

#include <cmath>
#include <numbers>

using HangingRules::Reaction;

namespace {

constexpr int boxWidth = 96;
constexpr int boxHeight = 120;
constexpr int calmMs = 1100;
constexpr double dragStart = 4;

} // namespace

HangingMascot::HangingMascot(IslandModel& model, Prefs& prefs, BriskoVoice& voice, BriskoSounds& sounds, MascotWake& ears,
                             std::function<void(SettingsPage)> openSettings,
                             QWidget* parent)
    : MascotFigure(parent), m_model(model), m_prefs(prefs), m_voice(voice), m_sounds(sounds), m_ears(ears),
      m_openSettings(std::move(openSettings))
{
    setObjectName(QStringLiteral("hangingMascotFigure"));
    setFixedSize(boxWidth, boxHeight);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setToolTip(QStringLiteral("Brisko: anklicken oder ziehen"));
    setAccessibleName(QStringLiteral("Brisko"));
    setCursor(Qt::OpenHandCursor);

    m_calm = new QTimer(this);
    m_calm->setSingleShot(true);
    m_calm->setInterval(calmMs);
    connect(m_calm, &QTimer::timeout, this, [this] {
        m_mood = Mood::normal;
        update();
    });
    // Eyes, blink and bob follow the clock and the pointer, 24 times a second.
    m_tick = new QTimer(this);
    m_tick->setInterval(1000 / 24);
    connect(m_tick, &QTimer::timeout, this, qOverload<>(&QWidget::update));

    connect(&m_voice, &BriskoVoice::talkingChanged, this, qOverload<>(&QWidget::update));
    for (auto signal : {&Prefs::mascotXChanged, &Prefs::mascotYChanged})
        connect(&m_prefs, signal, this, &MascotFigure::placeChanged);
    for (auto signal : {&IslandModel::openWidthChanged, &IslandModel::openHeightChanged})
        connect(&m_model, signal, this, &MascotFigure::placeChanged);
    connect(&IslandTheme::shared(), &IslandTheme::paletteChanged, this, qOverload<>(&QWidget::update));
    m_ears.watch(this, [this] {
        setAccessibleDescription(earShown() ? QStringLiteral("Brisko hört auf «Hey Brisko» (Beta)") : QString());
        reshape();
        update();
    });
    reshape();
}

QSize HangingMascot::sizeHint() const
{
    return {boxWidth, boxHeight};
}

QPointF HangingMascot::faceCentre()
{
    return {boxWidth / 2.0, boxHeight - 34.0};
}

QPoint HangingMascot::placeIn(const QSize& container) const
{
    const QPointF offset(m_prefs.mascotX() + m_drag.width(), m_prefs.mascotY() + m_drag.height());
    const QPointF centre = HangingRules::centre(container.width(), m_model.openWidth(), m_model.openHeight(), offset, 0);
    return (centre - faceCentre()).toPoint();
}

HangingMascot::Mood HangingMascot::shownMood() const
{
    return HangingRules::displayedMood(m_dragging, m_voice.talking(), m_mood);
}

bool HangingMascot::earShown() const
{
    return m_ears.running();
}

void HangingMascot::setHop(double v)
{
    m_hop = v;
    reshape();
    update();
}

void HangingMascot::setSquash(double v)
{
    m_squash = v;
    reshape();
    update();
}

void HangingMascot::setWiggle(double v)
{
    m_wiggle = v;
    reshape();
    update();
}

void HangingMascot::setBurstProgress(double v)
{
    m_burst = v;
    reshape();
    update();
}

QTransform HangingMascot::faceTransform() const
{
    const QPointF bottom = faceCentre() + QPointF(0, m_hop + BriskoFace::height / 2);
    QTransform t;
    t.translate(bottom.x(), bottom.y());
    t.rotate(m_wiggle);
    t.scale(1 + (1 - m_squash) * 0.5, m_squash);
    t.translate(-bottom.x(), -bottom.y());
    return t;
}

void HangingMascot::reshape()
{
    // The body and ears wherever the bob takes them, the badge, and while
    // they fly the hearts' box.
    const QPointF c = faceCentre() + QPointF(0, m_hop);
    QRegion region(faceTransform().map(BriskoFace::silhouette(c)).toFillPolygon().toPolygon(), Qt::WindingFill);
    if (earShown())
        region += QRegion(QRect(int(c.x() + 23 - 16), int(c.y() + 19 - 16), 17, 17), QRegion::Ellipse);
    if (m_burst < 1)
        region += QRect(int(c.x() - 42), int(c.y() - 19 - 50), 84, 58);
    if (region == m_region)
        return;
    m_region = region;
    Q_EMIT placeChanged();
}

// ---- reactions ------------------------------------------------------------

void HangingMascot::react()
{
    ++m_taps;
    startBurst();
    m_mood = Mood::happy;
    m_sounds.play(BriskoCry::tap);
    if (!Motion::reduceMotion()) {
        switch (HangingRules::reaction(m_taps)) {
        case Reaction::jump:
            jump();
            break;
        case Reaction::shake:
            shake();
            break;
        case Reaction::pop:
            pop();
            break;
        }
    }
    // Taps in quick succession keep the happy face until 1.1 s after the last.
    m_calm->start();
    update();
}

void HangingMascot::startBurst()
{
    // The hearts run also under reduced motion: they move nothing else.
    auto* anim = new QPropertyAnimation(this, "burstProgress", this);
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
    anim->setDuration(int(HeartBurst::seconds * 1000));
    anim->setEasingCurve(QEasingCurve::OutQuad);
    setBurstProgress(0);
    if (auto* old = findChild<QPropertyAnimation*>(QStringLiteral("burst"), Qt::FindDirectChildrenOnly)) {
        old->stop();
        old->deleteLater();
    }
    anim->setObjectName(QStringLiteral("burst"));
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void HangingMascot::bounce(const char* property, double to, int ms, QEasingCurve::Type curve, double back,
                           double stiffness, double damping)
{
    auto* anim = new QPropertyAnimation(this, property, this);
    anim->setEndValue(to);
    anim->setDuration(ms);
    anim->setEasingCurve(curve);
    anim->start(QAbstractAnimation::DeleteWhenStopped);
    const QByteArray name(property);
    QTimer::singleShot(ms, this, [this, name, back, stiffness, damping] {
        springTo(name.constData(), back, stiffness, damping);
    });
}

void HangingMascot::springTo(const char* property, double to, double stiffness, double damping)
{
    // A spring of mass 1: its period and damping fraction.
    const double root = std::sqrt(stiffness);
    const double response = 2 * std::numbers::pi / root;
    const double fraction = damping / (2 * root);
    const double from = this->property(property).toDouble();
    const double settle = Motion::settlingTime(response, fraction);
    auto* anim = new QVariantAnimation(this);
    anim->setStartValue(0.0);
    anim->setEndValue(settle);
    anim->setDuration(int(settle * 1000));
    const QByteArray name(property);
    connect(anim, &QVariantAnimation::valueChanged, this, [this, name, from, to, response, fraction](const QVariant& t) {
        const double at = from + (to - from) * Motion::spring(response, fraction, t.toDouble());
        setProperty(name.constData(), at);
    });
    connect(anim, &QVariantAnimation::finished, this, [this, name, to] { setProperty(name.constData(), to); });
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void HangingMascot::jump()
{
    bounce("hop", -16, 160, QEasingCurve::OutQuad, 0, 260, 9);
    bounce("squash", 1.12, 160, QEasingCurve::OutQuad, 1, 260, 9);
}

void HangingMascot::pop()
{
    bounce("squash", 0.7, 100, QEasingCurve::InQuad, 1, 300, 7);
}

void HangingMascot::land()
{
    m_sounds.play(BriskoCry::land);
    if (!Motion::reduceMotion())
        bounce("squash", 0.8, 80, QEasingCurve::InQuad, 1, 260, 8);
}

void HangingMascot::shake()
{
    // Five steps of 0.09 s each, with a pause of 0.09 s after each.
    const double steps[] = {-14, 12, -8, 5, 0};
    for (int i = 0; i < 5; ++i) {
        QTimer::singleShot(i * 180, this, [this, to = steps[i]] {
            auto* anim = new QPropertyAnimation(this, "wiggle", this);
            anim->setEndValue(to);
            anim->setDuration(90);
            anim->setEasingCurve(QEasingCurve::InOutQuad);
            anim->start(QAbstractAnimation::DeleteWhenStopped);
        });
    }
}

void HangingMascot::drop(const QSizeF& translation)
{
    const QPointF saved = HangingRules::dropped({m_prefs.mascotX(), m_prefs.mascotY()}, translation,
                                                m_model.openWidth(), m_model.openHeight());
    m_drag = QSizeF(0, 0);
    m_dragging = false;
    m_prefs.setMascotX(saved.x());
    m_prefs.setMascotY(saved.y());
    Q_EMIT placeChanged();
    land();
    update();
}

// ---- input ----------------------------------------------------------------

void HangingMascot::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressed = true;
    m_pressAt = event->globalPosition();
    event->accept();
}

void HangingMascot::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed)
        return;
    const QPointF moved = event->globalPosition() - m_pressAt;
    const QSizeF translation(moved.x(), moved.y());
    if (!m_dragging) {
        if (std::hypot(moved.x(), moved.y()) < dragStart)
            return;
        m_sounds.play(BriskoCry::drag);
        m_lastDragSound.start();
        m_lastDragPoint = QSizeF(0, 0);
        m_dragging = true;
        setCursor(Qt::ClosedHandCursor);
    }
    m_drag = translation;
    if (HangingRules::dragCries(m_lastDragSound.elapsed() / 1000.0, translation, m_lastDragPoint)) {
        m_sounds.play(BriskoCry::drag);
        m_lastDragSound.start();
        m_lastDragPoint = translation;
    }
    Q_EMIT placeChanged();
    update();
}

void HangingMascot::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    m_pressed = false;
    if (m_dragging) {
        const QPointF moved = event->globalPosition() - m_pressAt;
        setCursor(Qt::OpenHandCursor);
        drop({moved.x(), moved.y()});
    } else {
        react();
    }
}

QMenu* HangingMascot::makeMenu()
{
    auto* menu = new QMenu;
    auto add = [&](const char* symbol, const QString& text, std::function<void()> action,
                   Qt::ConnectionType type = Qt::AutoConnection) {
        QAction* a = menu->addAction(text);
        Symbols::setIcon(a, menu, QLatin1String(symbol), Symbols::Ink::role(QPalette::WindowText));
        connect(a, &QAction::triggered, this, [action = std::move(action)] { action(); }, type);
    };
    add("arrow.uturn.backward", QStringLiteral("Position zurücksetzen"), [this] {
        m_prefs.setMascotX(HangingRules::defaultX);
        m_prefs.setMascotY(HangingRules::defaultY);
    });
    const bool speaks = m_prefs.mascotSpeaks();
    add(speaks ? "speaker.slash" : "speaker.wave.2",
        speaks ? QStringLiteral("Brisko verstummen") : QStringLiteral("Brisko sprechen lassen"), [this] {
            m_prefs.setMascotSpeaks(!m_prefs.mascotSpeaks());
            if (!m_prefs.mascotSpeaks())
                m_voice.silence();
        });
    add("gearshape", QStringLiteral("Brisko-Einstellungen…"), [this] { m_openSettings(SettingsPage::brisko); });
    // The figure goes with the setting: once the menu has closed.
    add("eye.slash", QStringLiteral("Maskottchen entfernen"), [prefs = &m_prefs] { prefs->setMascot(false); },
        Qt::QueuedConnection);
    return menu;
}

void HangingMascot::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = makeMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

// ---- drawing --------------------------------------------------------------

void HangingMascot::showEvent(QShowEvent* event)
{
    MascotFigure::showEvent(event);
    m_tick->start();
}

void HangingMascot::hideEvent(QHideEvent* event)
{
    MascotFigure::hideEvent(event);
    m_tick->stop();
}

void HangingMascot::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double t = BriskoMascot::referenceSeconds(QDateTime::currentMSecsSinceEpoch());
    const QPointF centre = faceCentre();
    // The eyes aim from where the face hangs, whatever the hop, squash or
    // turn; screen y grows upward in the face's arithmetic.
    const QPointF here = mapToGlobal(centre);
    const QPointF pointer = QCursor::pos();
    BriskoFace::Pose pose;
    pose.mood = shownMood();
    pose.look = BriskoMascot::look({here.x(), -here.y()}, {pointer.x(), -pointer.y()});
    pose.blink = BriskoMascot::blinks(t);

    const QPointF face = centre + QPointF(0, m_hop);
    p.save();
    p.setTransform(faceTransform(), true);
    BriskoFace::paint(p, face + QPointF(0, BriskoMascot::bob(t, Motion::reduceMotion())), pose);
    p.restore();

    HeartBurstPaint::paint(p, face - QPointF(0, BriskoFace::height / 2), m_burst);

    if (earShown()) {
        const IslandPalette palette = IslandTheme::shared().palette();
        const double d = 9 + 2 * 3;
        const QRectF circle(face.x() + BriskoFace::width / 2 - d, face.y() + BriskoFace::height / 2 - d, d, d);
        p.setPen(Qt::NoPen);
        p.setBrush(palette.card);
        p.drawEllipse(circle);
        p.setPen(QPen(palette.accentText, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(BriskoFace::earGlyph(circle.adjusted(4, 3, -4, -3)));
    }
}
