#include "features/island/views/files_page.h"

#include "core/prefs.h"
#include "features/island/rules/island_content.h"
#include "ui/content_style.h"
#include "kit/plain_text.h"
#include "platform/clipboard_access.h"
#include "ui/card_header.h"
#include "ui/control_action.h"
#include "ui/island_card.h"
#include "ui/island_pill_button.h"
#include "ui/island_theme.h"
#include "ui/symbols.h"
#include "ui/text_fit.h"
#include "ui/type_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using ContentStyle::Role;

namespace {

struct Mode {
    const char* mode;
    const char* title;
    IslandPillButton::Kind kind;
    const char* action;
};
const Mode modes[] = {
    {"screen", "Ganzer Bildschirm", IslandPillButton::Kind::secondary, "captureScreen"},
    {"window", "Fenster", IslandPillButton::Kind::secondary, "captureWindow"},
    {"area", "Ausschnitt", IslandPillButton::Kind::primary, "captureArea"},
};

QPushButton* plainButton(const QString& text, const QFont& font, Role role, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setFlat(true);
    b->setFont(font);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: transparent; padding: 0; text-align: left; }")
                         .arg(ContentStyle::color(role).name(QColor::HexArgb)));
    return b;
}

} // namespace

CaptureStrip::CaptureStrip(IslandCapture& capture, QWidget* parent) : QWidget(parent), m_capture(capture)
{
    setObjectName(QStringLiteral("captureStrip"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(4);
    row->addWidget(ContentStyle::symbol(QStringLiteral("camera.viewfinder"), 11, Role::secondary, this));
    row->addWidget(ContentStyle::text(QStringLiteral("Bildschirmfoto"),
                                      ContentStyle::weighted(TypeStyle::islandCaption(), QFont::DemiBold), Role::secondary, this));
    row->addStretch(1);
    for (const Mode& m : modes) {
        auto* b = new IslandPillButton(QString::fromUtf8(m.title), m.kind, this);
        const QString mode = QString::fromLatin1(m.mode);
        // The capture service closes the island and reports the result.
        ControlAction::onClick(b, [this, mode] { m_capture.capture(mode); });
        row->addWidget(b);
        m_modes.append(b);
    }
    m_record = new IslandPillButton(QStringLiteral("Aufnehmen"), IslandPillButton::Kind::secondary, this);
    ControlAction::onClick(m_record, [this] {
        m_capture.toggleRecording();
        refresh();
    });
    row->addWidget(m_record);
    m_capture.watch(this, [this] { refresh(); });
    refresh();
}

void CaptureStrip::refresh()
{
    for (qsizetype i = 0; i < m_modes.size(); ++i) {
        const Mode& m = modes[i];
        const std::optional<QString> shortcut = m_capture.shortcut(QString::fromLatin1(m.action));
        m_modes.at(i)->setToolTip(IslandContent::captureHelp(QString::fromUtf8(m.title), shortcut));
    }
    const bool recording = m_capture.recording();
    const bool waiting = !recording && m_capture.waitingForDesktop();
    m_record->setTitle(recording ? QStringLiteral("Aufnahme beenden")
                       : waiting ? QStringLiteral("Wird vorbereitet – abbrechen")
                                 : QStringLiteral("Aufnehmen"));
    m_record->setKind(recording || waiting ? IslandPillButton::Kind::warm : IslandPillButton::Kind::secondary);
}

IslandPillButton* CaptureStrip::button(const QString& title) const
{
    for (IslandPillButton* b : m_modes) {
        if (b->title() == title)
            return b;
    }
    return m_record->title() == title ? m_record : nullptr;
}

FilesPage::FilesPage(IslandParts& parts, Prefs& prefs,
                     std::function<void(const QString& symbol, const QString& text)> toast, QWidget* parent)
    : QWidget(parent), m_parts(parts), m_prefs(prefs), m_toast(std::move(toast))
{
    setObjectName(QStringLiteral("filesPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_strip = new CaptureStrip(parts.capture, this);
    column->addWidget(m_strip);

    auto* files = new QHBoxLayout;
    files->setSpacing(8);
    files->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    // The shelf is the tile's own view: its files as icons, dragged out,
    // opened, taken off, shared, and "Am Zeiger"; it follows the shelf
    // while the page shows.
    if (parts.tiles.builds(TileKind::shelf)) {
        if (QWidget* shelf = parts.tiles.view(TileKind::shelf, this)) {
            m_shelf = shelf;
            files->addWidget(shelf, 0, Qt::AlignTop);
        }
    }

    {
        auto* clip = new IslandCard(376, 128, this);
        clip->setObjectName(QStringLiteral("clipboardCard"));
        auto* content = new QWidget;
        content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding); // fills its card
        auto* c = new QVBoxLayout(content);
        c->setContentsMargins(0, 0, 0, 0);
        c->setSpacing(4);
        auto* header = new QHBoxLayout;
        header->addWidget(new CardHeader(QStringLiteral("Zwischenablage"), QStringLiteral("doc.on.clipboard"), content));
        header->addStretch(1);
        auto* all = plainButton(QStringLiteral("Alle"), TypeStyle::islandLabel(), Role::accentText, content);
        ControlAction::onClick(all, [this] { m_parts.clipboard.openWindow(); });
        header->addWidget(all);
        c->addLayout(header);
        m_query = new QLineEdit(content);
        m_query->setPlaceholderText(QStringLiteral("Suchen"));
        m_query->setAccessibleName(QStringLiteral("Zwischenablage durchsuchen"));
        m_query->setFont(TypeStyle::islandCaption());
        m_query->setFrame(false);
        m_query->setTextMargins(8, 4, 8, 4);
        const IslandPalette p = IslandTheme::shared().palette();
        m_query->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border-radius: 6px; }")
                                   .arg(p.field.name(QColor::HexArgb), p.primaryText.name(QColor::HexArgb)));
        connect(m_query, &QLineEdit::textChanged, this, &FilesPage::refreshClips);
        c->addWidget(m_query);
        m_rows = new QVBoxLayout;
        m_rows->setSpacing(2);
        c->addLayout(m_rows);
        c->addStretch(1);
        clip->setContent(content);
        files->addWidget(clip);
    }
    files->addStretch(1);
    column->addLayout(files);

    connect(&prefs, &Prefs::modulesChanged, this, &FilesPage::refresh);
    // The clipboard rows follow the history while the page shows.
    parts.clipboard.watch(this, [this] { refreshClips(); });
    refresh();
}

void FilesPage::refresh()
{
    m_strip->setVisible(m_prefs.modules().contains(Module::screenshots));
    m_strip->refresh();
    refreshClips();
}

void FilesPage::refreshClips()
{
    if (!m_rows)
        return;
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    const QString query = m_query->text();
    const QList<IslandClipboard::Clip> clips = m_parts.clipboard.clips(query);
    if (clips.isEmpty()) {
        auto* empty = ContentStyle::text(IslandContent::clipboardEmptyText(query, m_parts.clipboard.notice()), TypeStyle::islandCaption(), Role::secondary);
        empty->setObjectName(QStringLiteral("clipsEmpty"));
        empty->setWordWrap(true);
        m_rows->addWidget(empty);
        return;
    }
    for (const IslandClipboard::Clip& clip : clips.mid(0, IslandContent::clipboardRows)) {
        auto* rowWidget = new QWidget;
        rowWidget->setObjectName(QStringLiteral("clip:") + clip.id);
        auto* row = new QHBoxLayout(rowWidget);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        const QString symbol = clip.kind == IslandClipboard::Clip::Kind::image ? QStringLiteral("photo")
                               : clip.kind == IslandClipboard::Clip::Kind::file ? QStringLiteral("doc")
                                                                            : QStringLiteral("text.alignleft");
        row->addWidget(ContentStyle::symbol(symbol, 11, Role::secondary, rowWidget));
        const QString preview = PlainText::visible(clip.preview).replace(QLatin1Char('\n'), QLatin1Char(' '));
        auto* copy = plainButton(QString(), TypeStyle::islandBody(), Role::primary, rowWidget);
        TextFit::fitButton(copy, ContentStyle::plainButtonText(preview));
        copy->setObjectName(QStringLiteral("copy"));
        copy->setToolTip(ContentStyle::plainToolTip(preview));
        const QString id = clip.id;
        // "Kopiert" only once the clipboard took it.
        ControlAction::onClick(copy, [this, id] {
            m_parts.clipboard.copy(id, [page = QPointer<FilesPage>(this)](bool copied) {
                if (!page || !page->m_toast)
                    return;
                if (!copied)
                    page->m_toast(QStringLiteral("exclamationmark.triangle"), ClipboardAccess::refusedWriteText());
                else
                    page->m_toast(QStringLiteral("doc.on.doc"), ClipboardAccess::shared().confirmsWrites()
                                                                    ? QStringLiteral("Kopiert")
                                                                    : QStringLiteral("Vielleicht nicht kopiert"));
            });
        });
        row->addWidget(copy, 1);
        if (clip.kind == IslandClipboard::Clip::Kind::text) {
            auto* pin = new QPushButton(rowWidget);
            pin->setObjectName(QStringLiteral("pin"));
            pin->setFlat(true);
            Symbols::setIcon(pin, clip.pinned ? QStringLiteral("pin.fill") : QStringLiteral("pin"),
                             Symbols::Ink::island(clip.pinned ? &IslandPalette::accentText : &IslandPalette::tertiaryText));
            pin->setToolTip(clip.pinned ? QStringLiteral("Lösen") : QStringLiteral("Anheften"));
            pin->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
            ControlAction::onClick(pin, [this, id] {
                m_parts.clipboard.togglePin(id);
                refreshClips();
            });
            row->addWidget(pin);
        }
        m_rows->addWidget(rowWidget);
    }
}
