#include "features/today/views/today_style.h"

#include "ui/content_style.h"
#include "ui/island_theme.h"
#include "ui/symbols.h"
#include "ui/type_style.h"

#include <QToolButton>

namespace TodayStyle {

namespace {
QString rgba(const QColor& c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
}

void styleField(QWidget* input)
{
    const IslandPalette p = islandPalette();
    const QString cls = QString::fromLatin1(input->metaObject()->className());
    input->setStyleSheet(cls + QStringLiteral(" { background: %1; color: %2; border: none; border-radius: 6px;"
                                              " padding: 4px 8px; selection-background-color: %3; }")
                                   .arg(rgba(p.field), rgba(p.primaryText), rgba(p.accent)));
}
} // namespace

void field(QWidget* input)
{
    input->setFont(TypeStyle::islandBody());
    styleField(input);
    ContentStyle::onPaletteChange(input, [input] { styleField(input); });
}

void setSymbol(QToolButton* button, const QString& symbol, const QColor& color, const QString& label)
{
    button->setIcon(Symbols::icon(symbol, color));
    button->setAccessibleName(label);
    button->setToolTip(ContentStyle::plainToolTip(label));
    button->setProperty("symbol", symbol);
}

QToolButton* symbolButton(const QString& symbol, const QColor& color, const QString& label, int size, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIconSize(QSize(size, size));
    button->setFixedSize(size + 4, size + 4);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 0; }"
                                         "QToolButton::menu-indicator { image: none; width: 0; }"));
    setSymbol(button, symbol, color, label);
    return button;
}

void textButton(QWidget* button, const QColor& color)
{
    button->setFont(TypeStyle::islandLabel());
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; padding: 0; color: %1; }")
                              .arg(rgba(color)));
}

} // namespace TodayStyle
