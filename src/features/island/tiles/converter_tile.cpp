#include "features/island/tiles/converter_tile.h"

#include "platform/clipboard_access.h"
#include "core/prefs.h"
#include "features/island/island_model.h"
#include "features/island/tiles/currency_rates.h"
#include "features/island/tiles/rules/converter_answer.h"
#include "features/island/tiles/tile_card.h"
#include "ui/content_style.h"
#include "ui/card_header.h"
#include "ui/type_style.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

ConverterTile::ConverterTile(CurrencyRates& rates, Prefs& prefs, IslandModel& model, Now now, QWidget* parent)
    : QWidget(parent), m_rates(rates), m_prefs(prefs), m_model(model), m_now(std::move(now))
{
    setObjectName(QStringLiteral("converterTile"));
    QVBoxLayout* column = TileCard::make(this, width, 4);
    QWidget* content = column->parentWidget();
    column->addWidget(new CardHeader(QStringLiteral("Umrechner"), QStringLiteral("arrow.left.arrow.right"), content));

    m_field = new QLineEdit(content);
    m_field->setObjectName(QStringLiteral("converterInput"));
    m_field->setPlaceholderText(QStringLiteral("100 chf in eur"));
    m_field->setAccessibleName(QStringLiteral("Umrechner"));
    m_field->setFrame(false);
    ContentStyle::field(m_field);
    m_field->setText(m_prefs.converterDraft());
    column->addWidget(m_field);
    column->addStretch(1);

    m_result = new QPushButton(content);
    m_result->setObjectName(QStringLiteral("converterResult"));
    m_result->setToolTip(QStringLiteral("Kopieren"));
    m_result->setFocusPolicy(Qt::NoFocus);
    column->addWidget(m_result);
    // Two lines at most, ended with "…" (whole in its tooltip) rather than
    // cut through the letters of a third.
    m_detail = ContentStyle::elided(QString(), TypeStyle::islandCaption(), ContentStyle::Role::secondary, 2, content);
    m_detail->setObjectName(QStringLiteral("converterDetail"));
    column->addWidget(m_detail);

    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) { m_prefs.setConverterDraft(text); });
    connect(m_field, &QLineEdit::returnPressed, this, [this] { copy(result()); });
    connect(m_result, &QPushButton::clicked, this, [this] { copy(result()); });
    connect(&m_prefs, &Prefs::converterDraftChanged, this, [this] {
        if (m_field->text() != m_prefs.converterDraft())
            m_field->setText(m_prefs.converterDraft());
        refresh();
    });
    connect(&m_rates, &CurrencyRates::changed, this, &ConverterTile::refresh);
    ContentStyle::onPaletteChange(this, [this] { refresh(); });
    refresh();
}

QString ConverterTile::result() const { return m_value; }

QString ConverterTile::detail() const { return m_detail->text(); }

void ConverterTile::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_rates.refreshIfNeeded();
}

void ConverterTile::refresh()
{
    const QString line = m_prefs.converterDraft();
    const auto answer = ConverterAnswer::answer(line, {m_rates.rates(), m_rates.day(), m_rates.failed()}, m_now());
    ContentStyle::textButton(m_result, ContentStyle::color(ContentStyle::Role::primary));
    m_result->setFont(TypeStyle::islandTimer());
    m_value = answer ? answer->value : QString();
    if (answer) {
        m_result->setText(ContentStyle::plainButtonText(answer->value));
        m_result->setAccessibleName(QStringLiteral("Ergebnis ") + answer->value + QStringLiteral(", kopieren"));
        m_result->setHidden(false);
        ContentStyle::setElidedText(m_detail, answer->detail);
    } else {
        m_result->setText(QString());
        m_result->setHidden(true);
        ContentStyle::setElidedText(m_detail, ConverterAnswer::hint(line));
    }
}

void ConverterTile::copy(const QString& text)
{
    if (text.isEmpty() || text == QStringLiteral("–"))
        return;
    ClipboardAccess::shared().writeText(text, this, [this, text](bool copied) {
        if (copied)
            m_model.show(Toast(QStringLiteral("doc.on.doc"), QStringLiteral("Kopiert: ") + text), 4);
        else
            m_model.show(Toast(QStringLiteral("exclamationmark.triangle"), ClipboardAccess::refusedWriteText(), true), 6);
    });
}
