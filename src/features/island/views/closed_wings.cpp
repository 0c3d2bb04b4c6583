#include "features/island/views/closed_wings.h"

#include "core/prefs.h"
#include "features/island/island_log.h"
#include "features/island/island_model.h"
#include "kit/clock_format.h"
#include "ui/island_palette.h"
#include "ui/island_ring.h"
#include "ui/motion.h"
#include "ui/symbols.h"
#include "ui/text_fit.h"
#include "ui/type_style.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <cmath>

namespace {

const char* layoutName(WingRules::Layout layout)
{
    switch (layout) {
    case WingRules::Layout::wings:
        return "wings";
    case WingRules::Layout::progress:
        return "progress line";
    case WingRules::Layout::nearArea:
        return "near area";
    case WingRules::Layout::nothing:
        break;
    }
    return "nothing beside the notch";
}

QFont wingFont()
{
    QFont f = TypeStyle::islandCaption();
    f.setWeight(QFont::Medium);
    return f;
}

} // namespace

ClosedWings::ClosedWings(IslandParts& parts, const IslandControls& controls, IslandModel& model, Prefs& prefs,
                         QWidget* parent)
    : QWidget(parent), m_parts(parts), m_controls(controls), m_model(model), m_prefs(prefs)
{
    setObjectName(QStringLiteral("closedWings"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_tick = new QTimer(this);
    connect(m_tick, &QTimer::timeout, this, &ClosedWings::tick);
    for (auto signal : {&IslandModel::toastChanged, &IslandModel::nearChanged, &IslandModel::notchSizeChanged})
        connect(&m_model, signal, this, &ClosedWings::refresh);
    m_parts.agent.watchSessions(this, [this] { refresh(); });
    connect(&m_prefs, &Prefs::equalizerMovesChanged, this, &ClosedWings::refresh);
    refresh();
}

ClosedWings::Closed ClosedWings::closed() const
{
    Closed c;
    c.wings = m_controls.wingState();
    c.progress = m_parts.countdowns.progress(QDateTime::currentDateTimeUtc());
    c.wings.downloadsModule = m_parts.downloads.on();
    if (c.wings.downloadsModule)
        c.wings.downloads = m_parts.downloads.wings();
    if (c.wings.playing) {
        c.cover = m_parts.music.cover();
        c.coverColor = m_parts.music.coverColor();
    }
    if (c.wings.listening)
        c.voiceLevel = m_parts.voice.level();
    c.equalizerMoves = m_prefs.equalizerMoves();
    return c;
}

WingRules::State ClosedWings::state() const
{
    const Closed c = closed();
    WingRules::State s = c.wings;
    s.toast = m_model.toast().has_value();
    s.headline = m_parts.agent.headline();
    s.cover = s.cover || !c.cover.isNull();
    return s;
}

WingRules::Layout ClosedWings::layoutNow() const
{
    const IslandWingFlags f = m_controls.wingFlags();
    return WingRules::layout(f.urgent, f.activity, f.quiet, m_model.near(), f.ring);
}

QString ClosedWings::wingKey() const
{
    const IslandWingFlags f = m_controls.wingFlags();
    const WingRules::State s = state();
    WingRules::KeyParts k;
    k.near = m_model.near();
    k.activity = f.activity;
    k.ring = f.ring;
    k.headline = s.headline;
    k.playing = s.playing;
    k.focusRunning = s.focusRunning;
    k.timerRunning = s.timerRunning;
    if (const auto toast = m_model.toast())
        k.toastId = toast->id.toString(QUuid::WithoutBraces);
    k.meetingSoon = s.meetingSoon;
    return WingRules::wingKey(k);
}

NotchGeometry::ToastWings ClosedWings::toastWings() const
{
    const auto toast = m_model.toast();
    return NotchGeometry::toastWings(toast ? std::optional<double>(toastTextSize(toast->text).width()) : std::nullopt,
                                     m_model.notchSize().width());
}

double ClosedWings::halfWidth() const
{
    return toastWings().halfWidth;
}

QSizeF ClosedWings::toastTextSize(const QString& text, double width)
{
    const QFontMetricsF metrics(wingFont());
    if (width <= 0)
        return {metrics.horizontalAdvance(text), metrics.height()};
    // Broken as every wrapped text is: between words, inside a word (a
    // path, a link) only where it is wider than the line.
    return TextFit::wrappedSize(text, wingFont(), width);
}

QSize ClosedWings::sizeHint() const
{
    const QSizeF notch = m_model.notchSize();
    switch (layoutNow()) {
    case WingRules::Layout::wings: {
        const NotchGeometry::ToastWings toast = toastWings();
        double below = 0;
        if (toast.belowWidth > 0)
            below = std::ceil(toastTextSize(m_model.toast()->text, toast.belowWidth).height())
                + NotchGeometry::toastBelowPadding;
        return {int(notch.width() + 2 * toast.halfWidth), int(notch.height() + below)};
    }
    case WingRules::Layout::progress:
        return {int(notch.width()), int(notch.height() + 4)};
    case WingRules::Layout::nearArea:
        return {int(notch.width() + 40), int(notch.height() + 8)};
    case WingRules::Layout::nothing:
        break;
    }
    return {0, 0};
}

void ClosedWings::refresh()
{
    // The wings' text is drawn: a screen reader learns it from the name,
    // and hears of a change only when there is one.
    const auto toast = m_model.toast();
    tellName(toast ? toast->text : QString());
    schedule();
    m_shown.reset();
    repaintNow();
}

void ClosedWings::tellName(const QString& name)
{
    // Screen readers hear of a change only when there is one: the wings
    // are painted many times a second while bars move.
    if (name != accessibleName())
        setAccessibleName(name);
}

void ClosedWings::tick()
{
    schedule();
    // Moving bars change every frame: comparing would only cost.
    if (m_tick->interval() < 1000) {
        repaintNow();
        return;
    }
    QImage now = picture();
    if (m_shown && now == *m_shown)
        return;
    m_shown = std::move(now);
    repaintNow();
}

bool ClosedWings::ticking() const
{
    return m_tick->isActive();
}

void ClosedWings::repaintNow()
{
    ++m_repaints;
    update();
}

QImage ClosedWings::picture()
{
    const qreal ratio = devicePixelRatioF();
    QImage image(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

void ClosedWings::schedule()
{
    const WingRules::State s = state();
    if (const WingRules::Layout layout = layoutNow(); layout != m_lastLayout) {
        m_lastLayout = layout;
        qCDebug(lcIsland).nospace() << "closed island draws: " << layoutName(layout);
    }
    int interval = WingRules::tickSeconds(s.focusRunning, s.timerRunning, s.meetingSoon) * 1000;
    // Moving bars redraw at their own pace while they can be seen.
    if (layoutNow() == WingRules::Layout::wings && !Motion::reduceMotion()) {
        const Closed closed = this->closed();
        if (WingRules::left(s) == WingRules::Left::voice)
            interval = 60;
        else if (WingRules::right(s) == WingRules::Right::equalizer && closed.equalizerMoves)
            interval = 180;
    }
    // With nothing drawn there is nothing for a step to change: what makes
    // the wings appear (the pointer near, a toast, an agent, a countdown) is
    // reported and refreshes them, so the closed island rests without waking.
    if (layoutNow() == WingRules::Layout::nothing)
        m_tick->stop();
    else if (m_tick->interval() != interval || !m_tick->isActive())
        m_tick->start(interval);
    // Only a new size concerns the island's outline.
    const QSize hint = sizeHint();
    if (hint != m_lastHint) {
        m_lastHint = hint;
        updateGeometry();
        m_shown.reset();
    }
}

void ClosedWings::paintEvent(QPaintEvent*)
{
    TextFit::restart(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QSizeF notch = m_model.notchSize();
    const WingRules::Layout layout = layoutNow();
    if (layout == WingRules::Layout::wings) {
        const NotchGeometry::ToastWings toast = toastWings();
        const double half = toast.halfWidth;
        const WingRules::State s = state();
        p.setFont(wingFont());
        paintLeft(p, QRectF(12, 0, half - 12, notch.height()), s);
        if (toast.belowWidth > 0 && WingRules::right(s) == WingRules::Right::toast)
            paintBelow(p, toast);
        else
            paintRight(p, QRectF(width() - half, 0, half - 12, notch.height()), s);
    } else if (layout == WingRules::Layout::progress) {
        paintProgress(p, QRectF(0, 0, width(), height()));
    }
}

void ClosedWings::paintLeft(QPainter& p, const QRectF& box, const WingRules::State& s)
{
    const IslandPalette& pal = IslandPalette::notch();
    auto symbol = [&](const QString& name, const QColor& color) {
        const int size = 14;
        p.drawPixmap(QPointF(box.left(), box.center().y() - size / 2.0),
                     Symbols::pixmap(name, size, color, devicePixelRatioF()));
    };
    switch (WingRules::left(s)) {
    case WingRules::Left::voice: {
        tellName(QStringLiteral("Quellix hört zu"));
        if (Motion::reduceMotion()) {
            symbol(QStringLiteral("waveform"), pal.accent);
            break;
        }
        const double level = closed().voiceLevel;
        const double t = WingRules::referenceSeconds(QDateTime::currentDateTimeUtc());
        p.setPen(Qt::NoPen);
        p.setBrush(pal.accent);
        for (int i = 0; i < 5; ++i) {
            const double h = WingRules::voiceBarHeight(level, t, i);
            p.drawRoundedRect(QRectF(box.left() + i * 4, box.center().y() - h / 2, 2, h), 1, 1);
        }
        break;
    }
    case WingRules::Left::toast: {
        const Toast toast = *m_model.toast();
        symbol(toast.symbol, toast.warm ? pal.warm : pal.accent);
        break;
    }
    case WingRules::Left::agentAttention:
        symbol(QStringLiteral("sparkle"), pal.warm);
        break;
    case WingRules::Left::agentWorking:
        symbol(QStringLiteral("sparkle"), pal.accent);
        break;
    case WingRules::Left::meeting:
        symbol(QStringLiteral("video.fill"), pal.accent);
        break;
    case WingRules::Left::download:
        symbol(QStringLiteral("arrow.down.circle.fill"), pal.accent);
        break;
    case WingRules::Left::zeru:
        symbol(QStringLiteral("wand.and.stars"), pal.accent);
        break;
    case WingRules::Left::cover: {
        const QImage cover = closed().cover;
        const QRectF r(box.left(), box.center().y() - 10, 20, 20);
        QPainterPath clip;
        clip.addRoundedRect(r, 4, 4);
        p.save();
        p.setClipPath(clip);
        p.drawImage(r, cover);
        p.restore();
        break;
    }
    case WingRules::Left::music:
        symbol(QStringLiteral("music.note"), pal.primaryText);
        break;
    case WingRules::Left::timer:
        symbol(QStringLiteral("timer"), pal.accent);
        break;
    case WingRules::Left::none:
        break;
    }
}

void ClosedWings::paintRight(QPainter& p, const QRectF& box, const WingRules::State& s)
{
    const IslandPalette& pal = IslandPalette::notch();
    const QDateTime now = clock();
    auto text = [&](const QString& t, const QColor& color) {
        p.setPen(color);
        const QString shown = TextFit::elided(this, t, QFontMetricsF(p.font()), box.width());
        p.drawText(box, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    };
    const Closed closed = this->closed();
    switch (WingRules::right(s)) {
    case WingRules::Right::toast:
        text(m_model.toast()->text, pal.secondaryText);
        break;
    case WingRules::Right::agentAttention:
        text(WingRules::attentionText(*s.headline), pal.warm);
        break;
    case WingRules::Right::meeting:
        text(Clock::format(WingRules::secondsUntil(*s.nextMeeting, now)), pal.primaryText);
        break;
    case WingRules::Right::download: {
        if (const auto percent = WingRules::downloadPercent(s.downloads)) {
            const QString label = QString::number(*percent) + QStringLiteral(" %");
            const double w = QFontMetricsF(p.font()).horizontalAdvance(label);
            text(label, pal.primaryText);
            IslandRing::paint(p, QRectF(box.right() - w - 4 - 12, box.center().y() - 6, 12, 12), *percent / 100.0,
                              pal.accent, pal.cardHover);
            tellName(QStringLiteral("Download %1 Prozent").arg(*percent));
        } else {
            text(QStringLiteral("lädt"), pal.secondaryText);
        }
        break;
    }
    case WingRules::Right::zeru:
        text(QStringLiteral("wandelt um"), pal.secondaryText);
        break;
    case WingRules::Right::agentWorking:
        text(QStringLiteral("arbeitet"), pal.secondaryText);
        break;
    case WingRules::Right::equalizer: {
        // Standing still, the bars keep the heights of one fixed moment.
        const bool moving = closed.equalizerMoves && !Motion::reduceMotion();
        const double t = moving ? WingRules::referenceSeconds(QDateTime::currentDateTimeUtc()) : 0.0;
        p.setPen(Qt::NoPen);
        p.setBrush(closed.coverColor.isValid() ? closed.coverColor : pal.accent);
        for (int i = 0; i < 3; ++i) {
            const double h = WingRules::equalizerBarHeight(t, i);
            p.drawRoundedRect(QRectF(box.right() - 13 + i * 5, box.center().y() + 6 - h, 3, h), 1.5, 1.5);
        }
        break;
    }
    case WingRules::Right::focus:
        text(Clock::format(closed.progress.focusRemaining), pal.primaryText);
        break;
    case WingRules::Right::timer:
        text(Clock::format(WingRules::timerRemaining(closed.progress.timerEnd, now)), pal.primaryText);
        break;
    case WingRules::Right::none:
        break;
    }
}

void ClosedWings::paintProgress(QPainter& p, const QRectF& box)
{
    const IslandPalette& pal = IslandPalette::notch();
    const Closed closed = this->closed();
    const double fraction = WingRules::progress(closed.progress, clock());
    const double track = WingRules::progressTrackWidth(m_model.notchSize().width());
    const QRectF line((box.width() - track) / 2, box.bottom() - 2 - 2, track, 2);
    p.setPen(Qt::NoPen);
    QColor faint = pal.accent;
    faint.setAlphaF(0.22);
    p.setBrush(faint);
    p.drawRoundedRect(line, 1, 1);
    p.setBrush(pal.accent);
    p.drawRoundedRect(QRectF(line.left(), line.top(), WingRules::progressFillWidth(fraction, track), 2), 1, 1);
    tellName(WingRules::progressLabel(closed.progress.timerRunning));
    if (const QString value = WingRules::percentValue(fraction); value != accessibleDescription())
        setAccessibleDescription(value);
}

void ClosedWings::paintBelow(QPainter& p, const NotchGeometry::ToastWings& wings)
{
    const QRectF box(NotchGeometry::toastInset, m_model.notchSize().height(), wings.belowWidth,
                     height() - m_model.notchSize().height());
    p.setPen(IslandPalette::notch().secondaryText);
    // Whatever the closed island's height leaves out is cut, and noted so.
    TextFit::drawWrapped(this, p, box, m_model.toast()->text);
}
