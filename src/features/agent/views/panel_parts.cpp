#include "features/agent/views/panel_parts.h"

#include "ui/symbols.h"

#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>

namespace PanelParts {

QLabel* label(const QString& text, Style style, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    QFont font = l->font();
    QPalette palette = l->palette();
    const QColor secondary = palette.color(QPalette::PlaceholderText);
    switch (style) {
    case Style::headline:
        font.setBold(true);
        break;
    case Style::caption:
        font.setPointSizeF(font.pointSizeF() * 0.85);
        break;
    case Style::captionSecondary:
        font.setPointSizeF(font.pointSizeF() * 0.85);
        palette.setColor(QPalette::WindowText, secondary);
        break;
    case Style::secondary:
        palette.setColor(QPalette::WindowText, secondary);
        break;
    case Style::body:
        break;
    }
    l->setFont(font);
    l->setPalette(palette);
    return l;
}

QWidget* placeholder(const QString& title, const QString& symbol, const QString& description)
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("placeholder"));
    auto* column = new QVBoxLayout(box);
    column->addStretch(1);
    auto* icon = new QLabel;
    Symbols::setPixmap(icon, symbol, 32, Symbols::Ink::role(QPalette::PlaceholderText));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    QLabel* head = label(title, Style::headline);
    head->setObjectName(QStringLiteral("placeholderTitle"));
    head->setAlignment(Qt::AlignCenter);
    column->addWidget(head);
    if (!description.isEmpty()) {
        QLabel* text = label(description, Style::secondary);
        text->setObjectName(QStringLiteral("placeholderText"));
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        column->addWidget(text);
    }
    column->addStretch(1);
    return box;
}

} // namespace PanelParts
