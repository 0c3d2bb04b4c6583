#include "features/island/views/content_style.h"

#include "ui/island_theme.h"
#include "ui/symbols.h"

#include <QFontMetrics>
#include <QTextDocument>

namespace ContentStyle {

QColor color(Role role)
{
    const IslandPalette p = IslandTheme::shared().palette();
    switch (role) {
    case Role::primary:
        return p.primaryText;
    case Role::secondary:
        return p.secondaryText;
    case Role::tertiary:
        return p.tertiaryText;
    case Role::warm:
        return p.warm;
    case Role::accentText:
        return p.accentText;
    case Role::onAccent:
        return p.onAccent;
    case Role::danger:
        return p.danger;
    }
    return p.primaryText;
}

void tint(QLabel* label, Role role)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color(role));
    pal.setColor(QPalette::Text, color(role));
    label->setPalette(pal);
}

QLabel* text(const QString& value, const QFont& font, Role role, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(value);
    label->setFont(font);
    tint(label, role);
    return label;
}

void setSymbol(QLabel* label, const QString& name, int size, Role role)
{
    label->setPixmap(Symbols::pixmap(name, size, color(role), label->devicePixelRatioF()));
    label->setFixedSize(size, size);
}

QLabel* symbol(const QString& name, int size, Role role, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    setSymbol(label, name, size, role);
    return label;
}

QString plainToolTip(const QString& text)
{
    return text.isEmpty() ? QString() : Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

QString plainButtonText(const QString& text)
{
    QString out = text;
    return out.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QFont weighted(QFont font, QFont::Weight weight)
{
    font.setWeight(weight);
    return font;
}

void limitLines(QLabel* label, int lines)
{
    label->setWordWrap(true);
    label->setMaximumHeight(QFontMetrics(label->font()).lineSpacing() * lines + 2);
}

void onPaletteChange(QObject* receiver, const std::function<void()>& refresh)
{
    QObject::connect(&IslandTheme::shared(), &IslandTheme::paletteChanged, receiver, refresh);
}

} // namespace ContentStyle
