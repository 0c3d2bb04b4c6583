#include "features/snippets/snippet_settings.h"

#include "features/snippets/snippet_service.h"
#include "ui/form_text.h"

#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

SnippetSettings::SnippetSettings(QWidget* parent) : SnippetSettings(SnippetService::shared(), parent) {}

SnippetSettings::SnippetSettings(SnippetService& service, QWidget* parent) : QWidget(parent), m_service(service)
{
    auto* layout = new QVBoxLayout(this);
    // Where keys cannot be watched (Wayland), the pane still edits the list.
    m_session = FormText::failure(m_service.notice());
    m_session->setVisible(!m_service.notice().isEmpty());
    layout->addWidget(m_session);

    auto* list = new QGroupBox(tr("Deine Textbausteine"));
    m_rows = new QVBoxLayout(list);
    layout->addWidget(list);

    auto* fresh = new QGroupBox(tr("Neu"));
    auto* form = new QVBoxLayout(fresh);
    m_trigger = new QLineEdit;
    m_trigger->setPlaceholderText(tr("Kürzel, z. B. ;adr"));
    m_text = new QPlainTextEdit;
    m_text->setPlaceholderText(tr("Text"));
    const int line = m_text->fontMetrics().lineSpacing();
    m_text->setMinimumHeight(2 * line + 12);
    m_text->setMaximumHeight(6 * line + 12);
    m_add = new QPushButton(tr("Hinzufügen"));
    m_add->setDefault(true);
    m_error = FormText::failure(QString());
    m_error->hide();
    auto* row = new QHBoxLayout;
    row->addWidget(m_add);
    row->addWidget(m_error, 1);
    form->addWidget(m_trigger);
    form->addWidget(m_text);
    form->addLayout(row);
    form->addWidget(FormText::caption(
        tr("Tippe das Kürzel in einer beliebigen App, es wird sofort durch den Text ersetzt. Platzhalter: {datum}, {zeit}, "
           "{wochentag}. Ein Kürzel darf nicht der Anfang eines anderen sein. Unter X11 sieht Quellix jede Taste, auch in "
           "Passwortfeldern: die letzten getippten Zeichen bleiben nur im Arbeitsspeicher, werden nirgends gespeichert und "
           "beim Wechsel des Fensters vergessen.")));
    layout->addWidget(fresh);
    layout->addStretch(1);

    connect(m_trigger, &QLineEdit::textChanged, this, &SnippetSettings::updateButton);
    connect(m_text, &QPlainTextEdit::textChanged, this, &SnippetSettings::updateButton);
    connect(m_add, &QPushButton::clicked, this, &SnippetSettings::add);
    connect(&m_service, &SnippetService::snippetsChanged, this, &SnippetSettings::rebuildList);
    rebuildList();
    updateButton();
}

QList<QPushButton*> SnippetSettings::removeButtons() const
{
    QList<QPushButton*> out;
    for (int i = 0; i < m_rows->count(); ++i) {
        if (QWidget* row = m_rows->itemAt(i)->widget()) {
            if (auto* button = row->findChild<QPushButton*>())
                out << button;
        }
    }
    return out;
}

void SnippetSettings::rebuildList()
{
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (m_service.snippets().isEmpty()) {
        m_rows->addWidget(FormText::note(tr("Noch keine Textbausteine.")));
        return;
    }
    const QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (const Snippet& snippet : m_service.snippets()) {
        auto* row = new QWidget;
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 2, 0, 2);
        auto* trigger = new QLabel(snippet.trigger);
        trigger->setFont(mono);
        trigger->setFixedWidth(110);
        trigger->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        trigger->setTextFormat(Qt::PlainText);
        // At most three lines of the text.
        const QStringList lines = snippet.text.split(QLatin1Char('\n'));
        QString shown = lines.mid(0, 3).join(QLatin1Char('\n'));
        if (lines.size() > 3)
            shown += QStringLiteral(" …");
        auto* text = FormText::note(shown);
        text->setTextFormat(Qt::PlainText);
        text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        auto* remove = new QPushButton;
        remove->setIcon(style()->standardIcon(QStyle::SP_DialogDiscardButton));
        remove->setFlat(true);
        remove->setToolTip(tr("Entfernen"));
        remove->setAccessibleName(tr("Entfernen"));
        const QUuid id = snippet.id;
        connect(remove, &QPushButton::clicked, this, [this, id] { m_service.remove(id); });
        h->addWidget(trigger, 0, Qt::AlignTop);
        h->addWidget(text, 1, Qt::AlignTop);
        h->addWidget(remove, 0, Qt::AlignTop);
        m_rows->addWidget(row);
    }
}

void SnippetSettings::updateButton()
{
    m_add->setEnabled(!m_trigger->text().isEmpty() && !m_text->toPlainText().isEmpty());
}

void SnippetSettings::add()
{
    const std::optional<QString> error = m_service.add(m_trigger->text(), m_text->toPlainText());
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
    if (!error) {
        m_trigger->clear();
        m_text->clear();
    }
}
