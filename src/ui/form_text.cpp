#include "ui/form_text.h"

#include "ui/theme.h"

#include <QLabel>

namespace FormText {

QLabel* plain(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QLabel* note(const QString& text)
{
    QLabel* label = plain(text);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QLabel* caption(const QString& text)
{
    QLabel* label = note(text);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    return label;
}

QLabel* failure(const QString& text)
{
    QLabel* label = caption(text);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, Palette::danger());
    label->setPalette(p);
    return label;
}

QLabel* weighted(const QString& text, QFont::Weight weight, double scale)
{
    QLabel* label = plain(text);
    QFont font = label->font();
    font.setWeight(weight);
    font.setPointSizeF(font.pointSizeF() * scale);
    label->setFont(font);
    return label;
}

} // namespace FormText
