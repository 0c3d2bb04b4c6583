#include "features/capture/views/color_picker_tile.h"

#include "core/prefs.h"
#include "features/capture/color_samples.h"
#include "features/capture/rules/color_formats.h"
#include "features/island/tiles/tile_card.h"
#include "ui/content_style.h"
#include "kit/raw_enum.h"
#include "ui/card_header.h"
#include "ui/control_action.h"
#include "ui/island_pill_button.h"
#include "ui/island_press_style.h"
#include "ui/island_theme.h"
#include "ui/type_style.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

/// A 20-point round swatch of one colour with a hairline edge.
class Swatch final : public IslandButton {
public:
    Swatch(const QString& hex, QWidget* parent) : IslandButton(parent), m_color(QColor::fromString(hex))
    {
        setObjectName(QStringLiteral("swatch:") + hex);
        setFixedSize(20, 20);
        setToolTip(hex + QStringLiteral(" kopieren"));
        setAccessibleName(QStringLiteral("Farbe ") + hex + QStringLiteral(" kopieren"));
        if (hex.size() != 7)
            m_color = Qt::transparent;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        beginFace(p);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(IslandTheme::shared().palette().separator, 1));
        p.setBrush(m_color);
        p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }

private:
    QColor m_color;
};

} // namespace

ColorPickerTile::ColorPickerTile(ColorSamples& colors, Prefs& prefs, QWidget* parent)
    : QWidget(parent), m_colors(colors), m_prefs(prefs)
{
    setObjectName(QStringLiteral("colorPickerTile"));
    QVBoxLayout* column = TileCard::make(this, width, 4);
    QWidget* content = column->parentWidget();
    column->addWidget(new CardHeader(QStringLiteral("Farbpipette"), QStringLiteral("eyedropper"), content));
    m_swatches = new QWidget(content);
    m_swatchRow = new QHBoxLayout(m_swatches);
    m_swatchRow->setContentsMargins(0, 0, 0, 0);
    m_swatchRow->setSpacing(4);
    column->addWidget(m_swatches);
    m_text = ContentStyle::text(QString(), TypeStyle::islandCode(), ContentStyle::Role::secondary, content);
    m_text->setObjectName(QStringLiteral("colorText"));
    column->addWidget(m_text);
    m_hint = ContentStyle::elided(QStringLiteral("Farbe vom Bildschirm aufnehmen. Das Format steht unter den letzten Farben."),
                                  TypeStyle::islandCaption(), ContentStyle::Role::secondary, 4, content);
    m_hint->setObjectName(QStringLiteral("colorHint"));
    column->addWidget(m_hint);

    m_format = new QComboBox(content);
    m_format->setObjectName(QStringLiteral("colorFormat"));
    m_format->setAccessibleName(QStringLiteral("Format"));
    m_format->setFont(TypeStyle::islandCaption());
    ContentStyle::choice(m_format);
    for (ColorHex::CopyFormat f : RawEnum::allCases<ColorHex::CopyFormat>())
        m_format->addItem(ColorHex::title(f), RawEnum::rawValue(f));
    connect(m_format, &QComboBox::activated, this, [this](int index) {
        if (const auto f = RawEnum::fromRawValue<ColorHex::CopyFormat>(m_format->itemData(index).toString()))
            m_prefs.setColorCopyFormat(*f);
    });
    column->addWidget(m_format);
    column->addStretch(1);

    auto* pick = new IslandPillButton(QStringLiteral("Aufnehmen"), IslandPillButton::Kind::primary, content);
    pick->setObjectName(QStringLiteral("pickColor"));
    ControlAction::onClick(pick, [this] { m_colors.pick(); });
    column->addWidget(pick, 0, Qt::AlignLeft);

    connect(&m_colors, &ColorSamples::recentChanged, this, &ColorPickerTile::refresh);
    connect(&m_prefs, &Prefs::colorCopyFormatChanged, this, &ColorPickerTile::refresh);
    ContentStyle::onPaletteChange(this, [this] { refresh(); });
    refresh();
}

void ColorPickerTile::refresh()
{
    m_format->setCurrentIndex(static_cast<int>(m_prefs.colorCopyFormat()));
    TileCard::clear(m_swatchRow);
    const QStringList recent = m_colors.recent();
    m_hint->setVisible(recent.isEmpty());
    // The choice joins the first colour, under it, as the hint says: until
    // then the card's height goes to the hint's four lines.
    m_format->setVisible(!recent.isEmpty());
    m_text->setVisible(!recent.isEmpty());
    if (recent.isEmpty()) {
        m_swatches->hide();
        return;
    }
    for (const QString& hex : recent) {
        auto* swatch = new Swatch(hex, m_swatches);
        ControlAction::onClick(swatch, [this, hex] { m_colors.copy(hex); });
        m_swatchRow->addWidget(swatch);
    }
    m_swatchRow->addStretch(1);
    m_swatches->show();
    m_text->setText(ColorHex::copyString(recent.first(), m_prefs.colorCopyFormat()));
}
