#include "ui/empty_state.h"

#include "ui/form_text.h"
#include "ui/symbols.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

EmptyState::EmptyState(const QString& symbol, const QString& title, const QString& text, QWidget* parent)
    : QWidget(parent), m_symbolName(symbol)
{
    setObjectName(QStringLiteral("emptyState"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(6);
    column->addStretch(1);
    m_symbol = new QLabel(this);
    m_symbol->setAlignment(Qt::AlignCenter);
    column->addWidget(m_symbol);
    m_title = FormText::weighted(title, QFont::DemiBold, 1.2);
    m_title->setObjectName(QStringLiteral("emptyTitle"));
    m_text = FormText::note(text);
    m_text->setObjectName(QStringLiteral("emptyText"));
    // Centred by their own alignment across the whole width: a label placed
    // centred by the layout gets its one-line width and loses its second
    // line's height.
    for (QLabel* label : {m_title, m_text}) {
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        column->addWidget(label);
        label->setHidden(label->text().isEmpty());
    }
    column->addStretch(1);
    paintSymbol();
}

void EmptyState::setSymbol(const QString& symbol)
{
    m_symbolName = symbol;
    paintSymbol();
}

void EmptyState::setTitle(const QString& title)
{
    m_title->setText(title);
    m_title->setHidden(title.isEmpty());
}

void EmptyState::setText(const QString& text)
{
    m_text->setText(text);
    m_text->setHidden(text.isEmpty());
}

void EmptyState::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        paintSymbol();
}

void EmptyState::paintSymbol()
{
    m_symbol->setHidden(m_symbolName.isEmpty());
    if (!m_symbolName.isEmpty())
        m_symbol->setPixmap(Symbols::pixmap(m_symbolName, 40, palette().color(QPalette::PlaceholderText), devicePixelRatioF()));
}
