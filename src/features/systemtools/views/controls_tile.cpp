#include "features/systemtools/views/controls_tile.h"

#include "features/island/tiles/tile_card.h"
#include "features/capture/screen_recorder.h"
#include "ui/content_style.h"
#include "features/systemtools/system_controls.h"
#include "ui/card_header.h"
#include "ui/control_action.h"
#include "ui/island_icon_button.h"
#include "ui/island_theme.h"
#include "ui/symbols.h"
#include "ui/text_fit.h"
#include "ui/type_style.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

ControlButton::ControlButton(const QString& symbol, const QString& label, const QString& full, QWidget* parent)
    : IslandButton(parent), m_symbol(symbol), m_label(label)
{
    setObjectName(label);
    setCursor(Qt::PointingHandCursor);
    setFull(full);
    setOn(false);
}

void ControlButton::setOn(bool on)
{
    m_on = on;
    setAccessibleDescription(on ? QStringLiteral("Ein") : QStringLiteral("Aus"));
    update();
}

void ControlButton::setFull(const QString& full)
{
    setToolTip(full);
    setAccessibleName(full);
}

QSize ControlButton::sizeHint() const
{
    const int label = QFontMetrics(TypeStyle::islandMicro()).horizontalAdvance(m_label) + 2;
    return {std::max(36, label), 40};
}

void ControlButton::paintEvent(QPaintEvent*)
{
    TextFit::restart(this);
    QPainter painter(this);
    beginFace(painter);
    painter.setRenderHint(QPainter::Antialiasing);
    const IslandPalette p = islandPalette();
    const QRectF box((width() - 32) / 2.0, 0, 32, 24);
    QPainterPath shape;
    shape.addRoundedRect(box, 6, 6);
    painter.fillPath(shape, IslandPressStyle::adjust(m_on ? p.accent : p.cardHover, pressProgress()));
    const int glyph = 14;
    const QPixmap icon = Symbols::pixmap(m_symbol, glyph, m_on ? p.onAccent : p.primaryText, devicePixelRatioF());
    painter.drawPixmap(QPointF(box.center().x() - glyph / 2.0, box.center().y() - glyph / 2.0), icon);
    painter.setFont(TypeStyle::islandMicro());
    painter.setPen(p.secondaryText);
    const QRectF text(0, box.bottom() + 2, width(), height() - box.bottom() - 2);
    painter.drawText(text, Qt::AlignHCenter | Qt::AlignTop,
                     TextFit::elided(this, m_label, painter.fontMetrics(), width()));
}

ControlsTile::ControlsTile(SystemControls& controls, ScreenRecorder* recorder, QWidget* parent)
    : QWidget(parent), m_controls(controls), m_recorder(recorder)
{
    setObjectName(QStringLiteral("controlsTile"));
    QVBoxLayout* column = TileCard::make(this, width, 4);
    QWidget* content = column->parentWidget();
    column->addWidget(new CardHeader(QStringLiteral("Steuerungen"), QStringLiteral("switch.2"), content));
    m_grid = new QGridLayout;
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(4);
    m_grid->setVerticalSpacing(4);
    column->addLayout(m_grid);
    // The message stays until the user lets it go (or its cause ends): a
    // failure seen later, after a focus session, must be dismissable.
    auto* messageRow = new QHBoxLayout;
    messageRow->setContentsMargins(0, 0, 0, 0);
    messageRow->setSpacing(4);
    m_message = ContentStyle::elided(QString(), TypeStyle::islandMicro(), ContentStyle::Role::warm, 2, content);
    m_message->setObjectName(QStringLiteral("message"));
    messageRow->addWidget(m_message, 1);
    m_dismiss = new IslandIconButton(QStringLiteral("xmark"), QStringLiteral("Hinweis ausblenden"), 16, false, content);
    m_dismiss->setObjectName(QStringLiteral("dismissMessage"));
    ControlAction::onClick(m_dismiss, [this] { m_controls.dismissMessage(); });
    messageRow->addWidget(m_dismiss, 0, Qt::AlignTop);
    column->addLayout(messageRow);
    column->addStretch(1);

    SystemControls& c = m_controls;
    const auto always = [] { return true; };
    const auto never = [] { return false; };
    add(QStringLiteral("circle.lefthalf.filled"), QStringLiteral("Dunkel"), QStringLiteral("Dunkelmodus"),
        [&c] { return c.canSetDarkMode(); }, [&c] { return c.darkMode(); }, [&c] { c.setDarkMode(!c.darkMode()); });
    add(QStringLiteral("menubar.dock.rectangle"), QStringLiteral("Desktop"),
        QStringLiteral("Symbole auf dem Schreibtisch ausblenden"), [&c] { return c.canHideDesktopIcons(); },
        [&c] { return c.desktopIconsHidden(); }, [&c] { c.setDesktopIconsHidden(!c.desktopIconsHidden()); });
    add(QStringLiteral("eye"), QStringLiteral("Versteckt"), QStringLiteral("Versteckte Dateien im Dateimanager zeigen"),
        [&c] { return c.canShowHiddenFiles(); }, [&c] { return c.hiddenFilesShown(); },
        [&c] { c.setHiddenFilesShown(!c.hiddenFilesShown()); });
    add(QStringLiteral("cup.and.saucer.fill"), QStringLiteral("Wach"), QStringLiteral("Computer wach halten"),
        [&c] { return c.canKeepAwake(); }, [&c] { return c.keepAwake(); }, [&c] { c.setKeepAwake(!c.keepAwake()); });
    if (m_recorder) {
        ScreenRecorder* r = m_recorder;
        connect(r, &ScreenRecorder::isRecordingChanged, this, &ControlsTile::refresh);
        connect(r, &ScreenRecorder::startingChanged, this, &ControlsTile::refresh);
        add(QStringLiteral("record.circle"), QStringLiteral("Aufnahme"), QStringLiteral("Bildschirm aufnehmen"), always,
            [r] { return r->isRecording(); }, [this, r] {
                r->toggle();
                refresh();
            });
    }
    add(QStringLiteral("moon.fill"), QStringLiteral("Fokus"), QStringLiteral("Nicht stören umschalten"),
        [&c] { return c.canToggleFocus(); }, never, [&c] { c.toggleFocus(); });
    add(QStringLiteral("trash"), QStringLiteral("Leeren"), QStringLiteral("Papierkorb leeren"),
        [&c] { return c.canEmptyTrash(); }, never, [&c] { c.emptyTrash(); });
    add(QStringLiteral("lock.fill"), QStringLiteral("Sperren"), QStringLiteral("Bildschirm sperren"),
        [&c] { return c.canLock(); }, never, [&c] { c.lockScreen(); });
    add(QStringLiteral("display"), QStringLiteral("Display"), QStringLiteral("Display ausschalten"),
        [&c] { return c.canDisplaySleep(); }, never, [&c] { c.displaySleep(); });
    add(QStringLiteral("zzz"), QStringLiteral("Ruhe"), QStringLiteral("Ruhezustand"), [&c] { return c.canSleep(); }, never,
        [&c] { c.sleepNow(); });

    for (auto signal : {&SystemControls::darkModeChanged, &SystemControls::desktopIconsHiddenChanged,
                        &SystemControls::hiddenFilesShownChanged, &SystemControls::keepAwakeChanged,
                        &SystemControls::messageChanged})
        connect(&m_controls, signal, this, &ControlsTile::refresh);
    connect(&m_controls, &SystemControls::capabilitiesChanged, this, &ControlsTile::relayout);
    ContentStyle::onPaletteChange(this, [this] { refresh(); });
    relayout();
}

void ControlsTile::add(const QString& symbol, const QString& label, const QString& full, std::function<bool()> available,
                       std::function<bool()> on, std::function<void()> action)
{
    auto* button = new ControlButton(symbol, label, full, this);
    // The flag is read at the press, so a press asks for the opposite of what shows.
    ControlAction::onClick(button, std::move(action));
    m_entries.append({button, std::move(available), std::move(on)});
}

void ControlsTile::relayout()
{
    while (QLayoutItem* item = m_grid->takeAt(0))
        delete item;
    int index = 0;
    for (const Entry& e : std::as_const(m_entries)) {
        const bool shown = e.available();
        e.button->setVisible(shown);
        if (!shown)
            continue;
        // The whole cell: the button centres its face itself.
        m_grid->addWidget(e.button, index / columns, index % columns, Qt::AlignTop);
        ++index;
    }
    for (int col = 0; col < columns; ++col)
        m_grid->setColumnStretch(col, 1);
    refresh();
}

void ControlsTile::refresh()
{
    for (const Entry& e : std::as_const(m_entries))
        e.button->setOn(e.on());
    if (m_recorder) {
        if (ControlButton* record = control(QStringLiteral("Aufnahme")))
            record->setFull(m_recorder->isRecording()            ? QStringLiteral("Bildschirmaufnahme beenden")
                            : m_recorder->isWaitingForDesktop() ? QStringLiteral("Bildschirmaufnahme wird vorbereitet – abbrechen")
                                                                : QStringLiteral("Bildschirm aufnehmen"));
    }
    const auto message = m_controls.message();
    ContentStyle::setElidedText(m_message, message.value_or(QString()));
    m_message->setVisible(message.has_value());
    m_dismiss->setVisible(message.has_value());
    // A report of what went well is no warning.
    ContentStyle::tint(m_message, m_controls.messageWarns() ? ContentStyle::Role::warm : ContentStyle::Role::secondary);
}

void ControlsTile::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_controls.refresh();
}

ControlButton* ControlsTile::control(const QString& label) const
{
    for (const Entry& e : m_entries) {
        if (e.button->label() == label && !e.button->isHidden())
            return e.button;
    }
    return nullptr;
}

QStringList ControlsTile::shownLabels() const
{
    QStringList labels;
    for (const Entry& e : m_entries) {
        if (!e.button->isHidden())
            labels << e.button->label();
    }
    return labels;
}
