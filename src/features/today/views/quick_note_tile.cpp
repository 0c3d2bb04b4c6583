#include "features/today/views/quick_note_tile.h"

#include "core/prefs.h"
#include "features/island/tiles/tile_card.h"
#include "ui/content_style.h"
#include "features/today/today_store.h"
#include "ui/card_header.h"
#include "ui/control_action.h"
#include "ui/island_pill_button.h"
#include "ui/type_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

QuickNoteTile::QuickNoteTile(TodayStore& today, Prefs& prefs, QWidget* parent)
    : QWidget(parent), m_today(today), m_prefs(prefs)
{
    setObjectName(QStringLiteral("quickNoteTile"));
    QVBoxLayout* column = TileCard::make(this, width, 4);
    QWidget* content = column->parentWidget();
    column->addWidget(new CardHeader(QStringLiteral("Schnellnotiz"), QStringLiteral("square.and.pencil"), content));
    m_field = new QLineEdit(content);
    m_field->setObjectName(QStringLiteral("noteInput"));
    m_field->setPlaceholderText(QStringLiteral("Gedanke festhalten"));
    m_field->setAccessibleName(QStringLiteral("Schnellnotiz"));
    m_field->setFrame(false);
    ContentStyle::field(m_field);
    m_field->setText(m_prefs.noteDraft());
    column->addWidget(m_field);
    m_line = ContentStyle::text(QStringLiteral("↩ legt es in die Notiz von Heute."), TypeStyle::islandCaption(),
                                ContentStyle::Role::tertiary, content);
    m_line->setObjectName(QStringLiteral("noteLine"));
    // A reason why the line was not saved is read whole.
    m_line->setWordWrap(true);
    column->addWidget(m_line);
    column->addStretch(1);

    m_buttons = new QWidget(content);
    auto* row = new QHBoxLayout(m_buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto* note = new IslandPillButton(QStringLiteral("Zur Notiz"), IslandPillButton::Kind::primary, m_buttons);
    note->setObjectName(QStringLiteral("toNote"));
    ControlAction::onClick(note, [this] { saveNote(); });
    auto* task = new IslandPillButton(QStringLiteral("Als Aufgabe"), IslandPillButton::Kind::secondary, m_buttons);
    task->setObjectName(QStringLiteral("asTask"));
    ControlAction::onClick(task, [this] { saveTask(); });
    row->addWidget(note);
    row->addWidget(task);
    row->addStretch(1);
    column->addWidget(m_buttons);

    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) { m_prefs.setNoteDraft(text); });
    connect(m_field, &QLineEdit::returnPressed, this, &QuickNoteTile::saveNote);
    connect(&m_prefs, &Prefs::noteDraftChanged, this, [this] {
        if (m_field->text() != m_prefs.noteDraft())
            m_field->setText(m_prefs.noteDraft());
        updateButtons();
    });
    updateButtons();
}

void QuickNoteTile::updateButtons() { m_buttons->setEnabled(!m_prefs.noteDraft().trimmed().isEmpty()); }

void QuickNoteTile::saveNote()
{
    const QString text = m_prefs.noteDraft().trimmed();
    if (text.isEmpty())
        return;
    const SaveResult saved = m_today.appendToNote(text);
    if (saved.kept())
        showSaved(QStringLiteral("In der Notiz: ") + text);
    else
        showNotSaved(saved.reason);
}

void QuickNoteTile::saveTask()
{
    const QString text = m_prefs.noteDraft().trimmed();
    if (text.isEmpty())
        return;
    const TodayStore::TaskAdd add = m_today.addTask(text);
    if (add.added())
        showSaved(QStringLiteral("Aufgabe: ") + text);
    else if (add.task)
        showNotSaved(add.saved.reason);
}

void QuickNoteTile::showSaved(const QString& text)
{
    m_line->setText(text);
    ContentStyle::tint(m_line, ContentStyle::Role::accentText);
    m_prefs.setNoteDraft(QString());
}

void QuickNoteTile::showNotSaved(const QString& reason)
{
    // The line stays in the field: nothing of it reached the disk.
    m_line->setText(QStringLiteral("Nicht gespeichert: ") + reason);
    ContentStyle::tint(m_line, ContentStyle::Role::warm);
}
