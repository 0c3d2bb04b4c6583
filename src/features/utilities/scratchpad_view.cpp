#include "features/utilities/scratchpad_view.h"

#include "features/utilities/rules/inline_markdown.h"
#include "features/utilities/scratchpad.h"
#include "ui/empty_state.h"
#include "ui/form_text.h"
#include "ui/symbols.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

/// Shows links and loads nothing: no images, no style sheets, no page a
/// link names.
class Preview final : public QTextBrowser {
public:
    explicit Preview(QWidget* parent) : QTextBrowser(parent)
    {
        setOpenLinks(false);
        setOpenExternalLinks(false);
        setReadOnly(true);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

} // namespace

ScratchpadView::ScratchpadView(Scratchpad& store, QWidget* parent) : QWidget(parent), m_store(store)
{
    setFixedSize(640, 480);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(20, 20, 20, 20);
    page->setSpacing(8);

    auto* row = new QHBoxLayout;
    m_picker = new QComboBox(this);
    m_picker->setAccessibleName(QStringLiteral("Notiz"));
    m_picker->setMinimumWidth(200);
    row->addWidget(m_picker);
    const Symbols::Ink ink = Symbols::Ink::role(QPalette::ButtonText);
    m_add = new QToolButton(this);
    Symbols::setIcon(m_add, QStringLiteral("plus"), ink);
    m_add->setAccessibleName(QStringLiteral("Neue Notiz"));
    m_add->setToolTip(QStringLiteral("Neue Notiz"));
    row->addWidget(m_add);
    m_preview = new QPushButton(QStringLiteral("Vorschau"), this);
    m_preview->setCheckable(true);
    row->addWidget(m_preview);
    m_export = new QPushButton(QStringLiteral("Exportieren…"), this);
    row->addWidget(m_export);
    m_delete = new QToolButton(this);
    Symbols::setIcon(m_delete, QStringLiteral("trash"), ink);
    m_delete->setAccessibleName(QStringLiteral("Löschen…"));
    m_delete->setToolTip(QStringLiteral("Löschen…"));
    row->addWidget(m_delete);
    row->addStretch(1);
    page->addLayout(row);

    m_title = new QLineEdit(this);
    m_title->setPlaceholderText(QStringLiteral("Titel"));
    page->addWidget(m_title);
    m_editor = new QPlainTextEdit(this);
    page->addWidget(m_editor, 1);
    m_rendered = new Preview(this);
    page->addWidget(m_rendered, 1);

    m_unsaved = FormText::failure(QString());
    m_unsaved->setObjectName(QStringLiteral("unsaved"));
    m_unsaved->setParent(this);
    page->addWidget(m_unsaved);

    m_empty = new EmptyState(QStringLiteral("note.text"), QStringLiteral("Dein Notizblock"),
                             QStringLiteral("Lege deine erste Notiz an."), this);
    page->addWidget(m_empty, 1);

    connect(m_add, &QToolButton::clicked, &m_store, &Scratchpad::add);
    connect(m_export, &QPushButton::clicked, &m_store, &Scratchpad::exportCurrent);
    connect(m_delete, &QToolButton::clicked, &m_store, &Scratchpad::removeCurrent);
    connect(m_preview, &QPushButton::toggled, this, &ScratchpadView::showCurrent);
    connect(m_picker, &QComboBox::activated, this, [this](int index) {
        m_store.setSelected(m_picker->itemData(index).toUuid());
    });
    connect(m_title, &QLineEdit::textEdited, this, [this](const QString& title) { m_store.update(title, std::nullopt); });
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_filling)
            m_store.update(std::nullopt, m_editor->toPlainText());
    });
    connect(&m_store, &Scratchpad::notesChanged, this, [this] {
        fillPicker();
        showCurrent();
    });
    connect(&m_store, &Scratchpad::selectedChanged, this, [this] {
        fillPicker();
        showCurrent();
    });
    connect(&m_store, &Scratchpad::unsavedChanged, this, &ScratchpadView::showUnsaved);
    fillPicker();
    showCurrent();
    showUnsaved();
}

void ScratchpadView::showUnsaved()
{
    m_unsaved->setText(QStringLiteral("Nicht gespeichert: ") + m_store.unsavedReason());
    m_unsaved->setVisible(m_store.unsaved());
}

void ScratchpadView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    (void)m_store.save();
}

void ScratchpadView::fillPicker()
{
    const QSignalBlocker block(m_picker);
    m_picker->clear();
    for (const ScratchNote& note : m_store.notes())
        m_picker->addItem(note.title.isEmpty() ? QStringLiteral("Notiz") : note.title, note.id);
    if (const ScratchNote* note = m_store.current())
        m_picker->setCurrentIndex(m_picker->findData(note->id));
}

void ScratchpadView::showCurrent()
{
    const ScratchNote* note = m_store.current();
    const bool present = note != nullptr;
    const bool preview = m_preview->isChecked();
    m_export->setEnabled(present);
    m_delete->setEnabled(present);
    m_title->setVisible(present);
    m_editor->setVisible(present && !preview);
    m_rendered->setVisible(present && preview);
    m_empty->setVisible(!present);
    if (!present)
        return;
    m_filling = true;
    if (m_title->text() != note->title)
        m_title->setText(note->title);
    if (m_editor->toPlainText() != note->text)
        m_editor->setPlainText(note->text);
    m_filling = false;
    if (preview)
        m_rendered->setHtml(InlineMarkdown::toHtml(note->text));
}
