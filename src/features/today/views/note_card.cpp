#include "features/today/views/note_card.h"

#include "features/today/today_store.h"
#include "ui/content_style.h"
#include "ui/type_style.h"

#include <QEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

NoteCard::NoteCard(TodayStore& store, QWidget* parent) : TodayCard(TodayData::Card::note, parent), m_store(store)
{
    m_editor = new QPlainTextEdit(this);
    m_editor->setObjectName(QStringLiteral("noteEditor"));
    m_editor->setAccessibleName(QStringLiteral("Notiz"));
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setTabChangesFocus(true);
    m_editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ContentStyle::field(m_editor);
    content()->addWidget(m_editor, 1);
    m_unsaved = ContentStyle::text(QString(), TypeStyle::islandCaption(), ContentStyle::Role::warm, this);
    m_unsaved->setObjectName(QStringLiteral("unsaved"));
    m_unsaved->setWordWrap(true);
    content()->addWidget(m_unsaved);
    const auto showUnsaved = [this] {
        m_unsaved->setText(QStringLiteral("Nicht gespeichert: ") + m_store.noteUnsaved());
        m_unsaved->setVisible(!m_store.noteUnsaved().isEmpty());
    };
    showUnsaved();
    connect(&m_store, &TodayStore::unsavedChanged, this, showUnsaved);
    m_editor->installEventFilter(this);
    takeStoreNote();

    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_syncing)
            m_store.setNote(m_editor->toPlainText());
    });
    connect(&m_store, &TodayStore::dataChanged, this, [this] {
        if (!m_editor->hasFocus())
            takeStoreNote();
    });
}

bool NoteCard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editor && event->type() == QEvent::FocusOut)
        takeStoreNote();
    return TodayCard::eventFilter(watched, event);
}

void NoteCard::takeStoreNote()
{
    const QString note = m_store.data().note;
    if (m_editor->toPlainText() == note)
        return;
    m_syncing = true;
    m_editor->setPlainText(note);
    m_syncing = false;
}
