#include "features/mixer/views/dial_panel.h"

#include "core/prefs.h"
#include "kit/plain_text.h"
#include "ui/island_background.h"
#include "features/mixer/app_mixer.h"
#include "features/mixer/dial_state.h"
#include "features/mixer/dial_timer.h"
#include "features/mixer/rules/dial_knob_math.h"
#include "features/mixer/views/dial_knob.h"
#include "features/utilities/audio_devices.h"
#include "kit/clock_format.h"
#include "ui/content_style.h"
#include "ui/island_theme.h"
#include "ui/symbols.h"
#include "ui/text_fit.h"
#include "ui/type_style.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using ContentStyle::Role;


QToolButton* symbolButton(const QString& symbol, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setIconSize(QSize(14, 14));
    Symbols::setIcon(b, symbol, Symbols::Ink::island(&IslandPalette::primaryText));
    b->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 1px; }"
                                    "QToolButton::menu-indicator { image: none; width: 0; }"));
    return b;
}

/// One application: icon, name, gain slider, figure, star and output menu.
class MixerRow final : public QWidget {
public:
    MixerRow(const AudioApp& app, AppMixer& mixer, AudioDevices& devices, Prefs& prefs, QWidget* parent)
        : QWidget(parent), m_app(app), m_mixer(mixer), m_devices(devices), m_prefs(prefs)
    {
        setObjectName(QStringLiteral("mixerRow"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        auto* icon = new QLabel(this);
        const QIcon themed = app.iconName.isEmpty() ? QIcon() : QIcon::fromTheme(app.iconName);
        if (themed.isNull())
            ContentStyle::setSymbol(icon, QStringLiteral("app"), 20, Role::primary);
        else
            icon->setPixmap(themed.pixmap(20, 20));
        icon->setFixedSize(20, 20);
        row->addWidget(icon);
        auto* name = ContentStyle::text(QString(), TypeStyle::islandCaption(), Role::primary, this);
        name->setText(TextFit::elided(name, app.name, QFontMetrics(TypeStyle::islandCaption()), 72));
        name->setFixedWidth(72);
        row->addWidget(name);
        m_slider = new QSlider(Qt::Horizontal, this);
        // In the desktop mixer's percentages; the gain kept is the loudness.
        m_slider->setRange(0, DialKnobMath::maxMixerPercent);
        m_slider->setAccessibleName(QStringLiteral("Lautstärke ") + app.name);
        m_slider->setFocusPolicy(Qt::NoFocus);
        ContentStyle::slider(m_slider);
        row->addWidget(m_slider, 1);
        m_figure = ContentStyle::text({}, TypeStyle::islandMicro(), Role::secondary, this);
        m_figure->setFixedWidth(36);
        m_figure->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(m_figure);
        m_star = symbolButton(QStringLiteral("star"), this);
        row->addWidget(m_star);
        m_output = symbolButton(QStringLiteral("hifispeaker"), this);
        m_output->setAccessibleName(QStringLiteral("Ausgang ") + app.name);
        m_output->setPopupMode(QToolButton::InstantPopup);
        m_menu = new QMenu(m_output);
        m_output->setMenu(m_menu);
        row->addWidget(m_output);

        connect(m_slider, &QSlider::valueChanged, this, [this](int v) {
            if (!m_updating)
                m_mixer.setLevel(DialKnobMath::gainForPercent(v), m_app);
        });
        connect(m_star, &QToolButton::clicked, this, [this] { m_mixer.toggleFavorite(m_app); });
        connect(m_menu, &QMenu::aboutToShow, this, [this] { fillMenu(); });
        // The buttons' symbols are drawn in the island's colours of the time.
        ContentStyle::onPaletteChange(this, [this] { update(); });
        update();
    }

    void update()
    {
        const float level = m_mixer.levels().value(m_app.id, 1.0f);
        m_updating = true;
        if (!m_slider->isSliderDown())
            m_slider->setValue(DialKnobMath::mixerPercent(level));
        m_updating = false;
        m_figure->setText(DialKnobMath::levelText(level));
        const bool favourite = m_app.appId && m_prefs.mixerMemory().favorites.contains(*m_app.appId);
        Symbols::setIcon(m_star, favourite ? QStringLiteral("star.fill") : QStringLiteral("star"),
                         Symbols::Ink::island(&IslandPalette::primaryText));
        m_star->setAccessibleName(favourite ? QStringLiteral("Favorit entfernen") : QStringLiteral("Als Favorit merken"));
        m_star->setToolTip(m_star->accessibleName());
        const bool routed = m_mixer.output(m_app).has_value();
        Symbols::setIcon(m_output, routed ? QStringLiteral("hifispeaker.fill") : QStringLiteral("hifispeaker"),
                         Symbols::Ink::island(routed ? &IslandPalette::accentText : &IslandPalette::primaryText));
        m_output->setProperty("routed", routed);
    }

    void fillMenu()
    {
        m_menu->clear();
        m_menu->addAction(QStringLiteral("Systemstandard"), this, [this] { m_mixer.setOutput(std::nullopt, m_app); });
        for (const AudioDevices::Device& d : m_devices.devices()) {
            if (!d.output)
                continue;
            const std::optional<QString> uid = d.uid;
            m_menu->addAction(PlainText::withoutMnemonics(d.name), this, [this, uid] { m_mixer.setOutput(uid, m_app); });
        }
    }

    QSlider* slider() const { return m_slider; }

private:
    AudioApp m_app;
    AppMixer& m_mixer;
    AudioDevices& m_devices;
    Prefs& m_prefs;
    QSlider* m_slider = nullptr;
    QLabel* m_figure = nullptr;
    QToolButton* m_star = nullptr;
    QToolButton* m_output = nullptr;
    QMenu* m_menu = nullptr;
    bool m_updating = false;
};

} // namespace

QString DialPanel::brightnessNote()
{
    return QStringLiteral("Bildschirm- und Tastaturhelligkeit: Der Desktop bietet dafür keine gemeinsame Schnittstelle.");
}

DialPanel::DialPanel(DialState& state, AppMixer& mixer, AudioDevices& devices, Prefs& prefs,
                     DialTimer* timer, std::function<void()> openSoundSettings, QWidget* parent)
    : QWidget(parent), m_state(state), m_mixer(mixer), m_devices(devices), m_prefs(prefs), m_timerSource(timer)
{
    setAttribute(Qt::WA_TranslucentBackground);
    QVBoxLayout* stack = buildFace();
    stack->addLayout(buildKnobs());
    QFrame* divider = buildMixer(stack);
    buildFooter(stack, std::move(openSoundSettings));
    followStyle(divider);
    followStores();
    updateVolume();
    updateTimer();
    rebuildRows();
    updateError();
}

QVBoxLayout* DialPanel::buildFace()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addStretch(1);
    m_content = new QWidget(this);
    m_content->setFixedWidth(300);
    m_content->installEventFilter(this);
    outer->addWidget(m_content, 0, Qt::AlignHCenter);
    outer->addStretch(1);
    auto* stack = new QVBoxLayout(m_content);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(12);
    return stack;
}

QHBoxLayout* DialPanel::buildKnobs()
{
    auto* knobs = new QHBoxLayout;
    knobs->setSpacing(16);
    knobs->addStretch(1);
    m_volume = new DialKnob([this] { return m_state.volume(); }, [this](double v) { m_state.setVolume(v); },
                            [this] { m_state.toggleMute(); }, m_content);
    m_volume->setLabel(QStringLiteral("Lautstärke"));
    knobs->addWidget(m_volume);
    if (m_timerSource)
        knobs->addWidget(buildTimerKnob());
    knobs->addStretch(1);
    return knobs;
}

DialKnob* DialPanel::buildTimerKnob()
{
    m_timer = new DialKnob(
        [this] {
            if (m_timerSource->running())
                return timerRemaining() / std::max(m_timerSource->length(), 1.0);
            return m_state.timerMinutes() / 60.0;
        },
        [this](double v) {
            if (!m_timerSource->running())
                m_state.setTimerMinutes(DialKnobMath::timerMinutes(v));
        },
        [this] {
            if (m_timerSource->running())
                m_timerSource->cancel();
            else
                m_timerSource->start(m_state.timerMinutes());
            updateTimer();
        },
        m_content);
    m_timer->setLabel(QStringLiteral("Timer"));
    m_tick = new QTimer(this);
    m_tick->setInterval(1000);
    connect(m_tick, &QTimer::timeout, this, &DialPanel::updateTimer);
    m_tick->start();
    connect(&m_state, &DialState::timerMinutesChanged, this, &DialPanel::updateTimer);
    return m_timer;
}

double DialPanel::timerRemaining() const
{
    const auto end = m_timerSource->end();
    return end ? std::max(0.0, QDateTime::currentDateTimeUtc().msecsTo(*end) / 1000.0) : 0.0;
}

QFrame* DialPanel::buildMixer(QVBoxLayout* stack)
{
    auto* divider = new QFrame(m_content);
    divider->setFixedHeight(1);
    stack->addWidget(divider);
    stack->addWidget(ContentStyle::text(QStringLiteral("Mixer"), TypeStyle::islandLabel(), Role::secondary, m_content));
    m_empty = ContentStyle::text(QStringLiteral("Gerade spielt keine App Ton."), TypeStyle::islandCaption(), Role::tertiary, m_content);
    stack->addWidget(m_empty);
    m_rows = new QWidget(m_content);
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(8);
    stack->addWidget(m_rows);
    m_error = ContentStyle::text({}, TypeStyle::islandMicro(), Role::warm, m_content);
    m_error->setWordWrap(true);
    stack->addWidget(m_error);
    return divider;
}

void DialPanel::buildFooter(QVBoxLayout* stack, std::function<void()> openSoundSettings)
{
    if (openSoundSettings) {
        m_settings = new QPushButton(QStringLiteral("Systemeinstellungen öffnen"), m_content);
        m_settings->setFlat(true);
        m_settings->setFont(TypeStyle::islandLabel());
        m_settings->setCursor(Qt::PointingHandCursor);
        connect(m_settings, &QPushButton::clicked, this, std::move(openSoundSettings));
        stack->addWidget(m_settings, 0, Qt::AlignLeft);
    }
    auto* note = ContentStyle::text(brightnessNote(), TypeStyle::islandMicro(), Role::tertiary, m_content);
    note->setWordWrap(true);
    stack->addWidget(note);
}

void DialPanel::followStyle(QFrame* divider)
{
    // The face, the divider and the link follow the island's style when it
    // changes.
    const auto restyle = [this, divider] {
        update();
        const IslandPalette pal = islandPalette();
        divider->setStyleSheet(QStringLiteral("background: %1;").arg(pal.separator.name(QColor::HexArgb)));
        if (m_settings)
            m_settings->setStyleSheet(QStringLiteral("QPushButton { border: none; text-align: left; color: %1; padding: 0; }")
                                          .arg(pal.accentText.name()));
    };
    ContentStyle::onPaletteChange(this, restyle);
    restyle();
}

void DialPanel::followStores()
{
    connect(&m_state, &DialState::volumeChanged, this, &DialPanel::updateVolume);
    connect(&m_state, &DialState::mutedChanged, this, &DialPanel::updateVolume);
    connect(&m_mixer, &AppMixer::appsChanged, this, &DialPanel::rebuildRows);
    connect(&m_mixer, &AppMixer::levelsChanged, this, &DialPanel::updateRows);
    connect(&m_mixer, &AppMixer::outputsChanged, this, &DialPanel::updateRows);
    connect(&m_mixer, &AppMixer::errorChanged, this, &DialPanel::updateError);
    connect(&m_prefs, &Prefs::mixerMemoryChanged, this, &DialPanel::updateRows);
}

void DialPanel::rebuildRows()
{
    while (QLayoutItem* item = m_rowsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const AudioApp& app : m_mixer.apps())
        m_rowsLayout->addWidget(new MixerRow(app, m_mixer, m_devices, m_prefs, m_rows));
    m_empty->setVisible(m_mixer.apps().isEmpty());
    m_rows->setVisible(!m_mixer.apps().isEmpty());
    m_content->adjustSize();
    update();
}

void DialPanel::updateRows()
{
    const auto rows = m_rows->findChildren<QWidget*>(QStringLiteral("mixerRow"), Qt::FindDirectChildrenOnly);
    for (QWidget* w : rows)
        static_cast<MixerRow*>(w)->update();
}

void DialPanel::updateVolume()
{
    m_volume->setSymbol(m_state.muted() ? QStringLiteral("speaker.slash.fill") : QStringLiteral("speaker.wave.2.fill"));
    m_volume->setText(DialKnobMath::volumeText(m_state.volume()));
    m_volume->refresh();
}

void DialPanel::updateTimer()
{
    if (!m_timer)
        return;
    if (m_timerSource->running()) {
        m_timer->setSymbol(QStringLiteral("stop.fill"));
        m_timer->setText(Clock::format(timerRemaining()));
    } else {
        m_timer->setSymbol(QStringLiteral("play.fill"));
        m_timer->setText(DialKnobMath::minutesText(m_state.timerMinutes()));
    }
    m_timer->refresh();
}

void DialPanel::updateError()
{
    const auto error = m_mixer.error();
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
    if (m_settings)
        m_settings->setVisible(error.has_value());
    m_content->adjustSize();
    update();
}

void DialPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_mixer.setFollowing(true);
}

void DialPanel::hideEvent(QHideEvent* event)
{
    m_mixer.setFollowing(false);
    QWidget::hideEvent(event);
}

QRect DialPanel::face() const
{
    if (layout())
        layout()->activate();
    return m_content->geometry();
}

bool DialPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_content && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        Q_EMIT faceChanged();
    return QWidget::eventFilter(watched, event);
}

void DialPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(rect(), Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QRectF frame = QRectF(m_content->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(frame, 24, 24);
    IslandBackground::paint(p, shape, true, IslandBackground::currentLook());
    p.setPen(QPen(islandPalette().separator, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
}
