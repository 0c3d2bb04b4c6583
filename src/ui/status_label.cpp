#include "ui/status_label.h"

#include "ui/symbols.h"

#include <QHBoxLayout>
#include <QLabel>

StatusLabel::StatusLabel(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    m_icon = new QLabel;
    m_text = new QLabel;
    m_text->setTextFormat(Qt::PlainText);
    layout->addWidget(m_icon);
    layout->addWidget(m_text);
    layout->addStretch(1);
}

void StatusLabel::setStatus(const QString& text, const QString& symbol, const Symbols::Ink& ink)
{
    m_symbol = symbol;
    m_text->setText(text);
    Symbols::follow(this, this, ink, [this](const QColor& color) {
        m_color = color;
        m_icon->setPixmap(Symbols::pixmap(m_symbol, 16, color, devicePixelRatioF()));
        QPalette p = m_text->palette();
        p.setColor(QPalette::WindowText, color);
        m_text->setPalette(p);
    });
}

QString StatusLabel::text() const { return m_text->text(); }
