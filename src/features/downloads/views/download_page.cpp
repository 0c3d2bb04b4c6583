#include "features/downloads/views/download_page.h"

#include "core/toasts.h"
#include "platform/clipboard_access.h"
#include "core/prefs.h"
#include "features/downloads/downloads.h"
#include "features/downloads/instagram_login.h"
#include "features/downloads/views/download_row.h"
#include "features/downloads/views/format_chip.h"
#include "platform/desktop_open.h"
#include "ui/content_style.h"
#include "features/today/shelf.h"
#include "platform/file_manager.h"
#include "ui/card_header.h"
#include "ui/control_action.h"
#include "ui/island_card.h"
#include "ui/island_icon_button.h"
#include "ui/island_pill_button.h"
#include "ui/island_theme.h"
#include "ui/type_style.h"

#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using ContentStyle::Role;

namespace {

QPushButton* textButton(const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(ContentStyle::plainButtonText(text), parent);
    b->setObjectName(text);
    b->setFlat(true);
    b->setFont(TypeStyle::islandLabel());
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: transparent; padding: 0; }")
                         .arg(ContentStyle::color(Role::accentText).name(QColor::HexArgb)));
    return b;
}

/// A card's column: a widget filling the card, its items `spacing` apart.
QVBoxLayout* cardColumn(int spacing)
{
    auto* content = new QWidget;
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* c = new QVBoxLayout(content);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(spacing);
    return c;
}

QString folderName()
{
    return QFileInfo(QDir::cleanPath(Downloads::folder())).fileName();
}

} // namespace

DownloadPage::DownloadPage(Downloads& downloads, Prefs& prefs, QWidget* parent)
    : QWidget(parent), m_downloads(downloads), m_prefs(prefs)
{
    setObjectName(QStringLiteral("downloadPage"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    row->addWidget(buildInputCard());
    row->addWidget(buildListCard());

    connect(&m_downloads, &Downloads::itemsChanged, this, &DownloadPage::rebuildList);
    connect(&m_downloads, &Downloads::toolsChanged, this, &DownloadPage::refreshInput);
    connect(&InstagramLogin::shared(), &InstagramLogin::changed, this, &DownloadPage::refreshInput);
    connect(&m_prefs, &Prefs::downloadAudioChanged, this, &DownloadPage::rebuildChips);
    rebuildChips();
    rebuildList();
}

IslandCard* DownloadPage::buildInputCard()
{
    auto* input = new IslandCard(inputWidth, cardHeight, this);
    input->setObjectName(QStringLiteral("inputCard"));
    QVBoxLayout* c = cardColumn(8);
    QWidget* content = c->parentWidget();
    c->addWidget(new CardHeader(QStringLiteral("Aus Link laden"), QStringLiteral("arrow.down.circle"), content));
    c->addLayout(buildLinkRow(content));
    m_chips = new QHBoxLayout;
    m_chips->setSpacing(4);
    c->addLayout(m_chips);
    m_hint = ContentStyle::text(QString(), TypeStyle::islandMicro(), Role::tertiary, content);
    m_hint->setObjectName(QStringLiteral("hint"));
    m_hint->setWordWrap(true);
    c->addWidget(m_hint);
    c->addStretch(1);
    auto* note = ContentStyle::text(
        QStringLiteral("Nur eigene oder freigegebene Inhalte laden. Kopiergeschütztes (DRM) lädt Quellix nicht."),
        TypeStyle::islandMicro(), Role::tertiary, content);
    note->setWordWrap(true);
    c->addWidget(note);
    input->setContent(content);
    return input;
}

QHBoxLayout* DownloadPage::buildLinkRow(QWidget* content)
{
    auto* fieldRow = new QHBoxLayout;
    fieldRow->setSpacing(4);
    m_field = new QLineEdit(content);
    m_field->setObjectName(QStringLiteral("linkField"));
    m_field->setPlaceholderText(QStringLiteral("Link einfügen"));
    m_field->setAccessibleName(QStringLiteral("Link"));
    m_field->setFont(TypeStyle::islandBody());
    m_field->setFrame(false);
    m_field->setTextMargins(8, 4, 8, 4);
    const IslandPalette palette = islandPalette();
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border-radius: 6px; }")
                               .arg(palette.field.name(QColor::HexArgb), palette.primaryText.name(QColor::HexArgb)));
    connect(m_field, &QLineEdit::returnPressed, this, &DownloadPage::load);
    connect(m_field, &QLineEdit::textChanged, this, &DownloadPage::refreshInput);
    fieldRow->addWidget(m_field, 1);
    auto* paste = new IslandIconButton(QStringLiteral("doc.on.clipboard"),
                                       QStringLiteral("Link aus der Zwischenablage einfügen"), 24, false, content);
    paste->setObjectName(QStringLiteral("paste"));
    paste->setToolTip(paste->label());
    ControlAction::onClick(paste, [this] {
        Downloads::readClipboardLink(this, [this](const std::optional<QUrl>& link, const QString& why) {
            if (link)
                m_field->setText(link->toString());
            else
                Toasts::show(Toast(QStringLiteral("link"), why, true), 5);
        });
    });
    fieldRow->addWidget(paste);
    return fieldRow;
}

IslandCard* DownloadPage::buildListCard()
{
    auto* list = new IslandCard(pageWidth - inputWidth - 8, cardHeight, this);
    list->setObjectName(QStringLiteral("listCard"));
    QVBoxLayout* c = cardColumn(4);
    QWidget* content = c->parentWidget();
    auto* header = new QHBoxLayout;
    header->addWidget(new CardHeader(QStringLiteral("Zuletzt"), QStringLiteral("clock.arrow.circlepath"), content));
    header->addStretch(1);
    auto* open = textButton(QStringLiteral("Ordner"), content);
    ControlAction::onClick(open, [] { DesktopOpen::open(QUrl::fromLocalFile(Downloads::folder())); });
    header->addWidget(open);
    m_clear = textButton(QStringLiteral("Leeren"), content);
    ControlAction::onClick(m_clear, [this] { m_downloads.clearFinished(); });
    header->addWidget(m_clear);
    c->addLayout(header);
    m_listBody = new QWidget(content);
    m_list = new QVBoxLayout(m_listBody);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(4);
    c->addWidget(m_listBody, 1);
    list->setContent(content);
    // The folder button names the folder as it is when the pointer is there.
    open->setToolTip(QStringLiteral("«") + Downloads::folder() + QStringLiteral("» im Dateimanager öffnen"));
    return list;
}

void DownloadPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_downloads.findTools();
    if (InstagramLogin::shared().maySignIn())
        InstagramLogin::shared().refresh();
    // Unasked: only the text, and only where it can be read without taking
    // the keyboard.
    if (m_field->text().isEmpty()) {
        ClipboardAccess::shared().peekText(this, [this](const ClipboardRead& read) {
            if (!m_field->text().isEmpty())
                return;
            if (const auto link = Downloads::linkIn(read)) {
                m_field->setText(link->toString());
                refreshInput();
            }
        });
    }
    refreshInput();
}

DownloadPlan::Hint DownloadPage::hint() const
{
    return DownloadPlan::hint(m_field->text(), m_format, m_downloads.ytDlp().has_value(),
                              m_downloads.ffmpeg().has_value(), InstagramLogin::shared().signedIn(), folderName());
}

void DownloadPage::load()
{
    const auto link = DownloadPlan::link(m_field->text());
    if (!link)
        return;
    if (m_downloads.start(*link, m_format))
        m_field->clear();
}

void DownloadPage::rebuildChips()
{
    while (QLayoutItem* old = m_chips->takeAt(0)) {
        if (old->widget()) {
            old->widget()->hide();
            old->widget()->deleteLater();
        }
        delete old;
    }
    const struct {
        DownloadFormat format;
        const char* symbol;
    } kinds[] = {{DownloadFormat::video, "film"}, {DownloadFormat::audio, "music.note"}, {DownloadFormat::image, "photo"}};
    // With the audio formats beside them the row is full: the kinds keep
    // their names and give up their symbols, so that every chip is read whole.
    const bool audioFormats = m_format == DownloadFormat::audio;
    for (const auto& k : kinds) {
        const DownloadFormat format = k.format;
        m_chips->addWidget(new FormatChip(DownloadPlan::formatName(format),
                                          audioFormats ? QString() : QString::fromLatin1(k.symbol),
                                          format == m_format, [this, format] {
                                              m_format = format;
                                              // The chips change after this click has been handled.
                                              QMetaObject::invokeMethod(this, &DownloadPage::rebuildChips,
                                                                        Qt::QueuedConnection);
                                          }));
    }
    if (audioFormats) {
        auto* divider = new QFrame;
        divider->setFrameShape(QFrame::VLine);
        divider->setFixedHeight(16);
        m_chips->addWidget(divider);
        for (const AudioFormat audio : RawEnum::allCases<AudioFormat>()) {
            m_chips->addWidget(new FormatChip(RawEnum::rawValue(audio).toUpper(), QString(),
                                              m_prefs.downloadAudio() == audio,
                                              [this, audio] { m_prefs.setDownloadAudio(audio); }));
        }
    }
    m_chips->addStretch(1);
    m_load = new IslandPillButton(QStringLiteral("Laden"), IslandPillButton::Kind::primary);
    m_load->setObjectName(QStringLiteral("load"));
    ControlAction::onClick(m_load, [this] { load(); });
    m_chips->addWidget(m_load);
    refreshInput();
}

void DownloadPage::refreshInput()
{
    const bool ok = DownloadPlan::link(m_field->text()).has_value();
    if (m_load) {
        m_load->setEnabled(ok);
        m_load->setToolTip(ok ? QStringLiteral("Nach «") + folderName() + QStringLiteral("» laden")
                              : QStringLiteral("Zuerst einen Link einfügen"));
    }
    const DownloadPlan::Hint h = hint();
    m_hint->setText(h.text);
    ContentStyle::tint(m_hint, h.warm ? Role::warm : Role::tertiary);
}

void DownloadPage::refreshClear()
{
    const QList<DownloadItem*>& items = m_downloads.items();
    m_clear->setVisible(std::any_of(items.cbegin(), items.cend(), [](const DownloadItem* i) { return !i->active(); }));
}

void DownloadPage::rebuildList()
{
    while (QLayoutItem* old = m_list->takeAt(0)) {
        if (old->widget()) {
            old->widget()->hide();
            old->widget()->deleteLater();
        }
        delete old;
    }
    const QList<DownloadItem*>& items = m_downloads.items();
    // "Leeren" follows every item of the list, also those not shown.
    for (DownloadItem* item : items)
        connect(item, &DownloadItem::stateChanged, this, &DownloadPage::refreshClear, Qt::UniqueConnection);
    refreshClear();
    if (items.isEmpty()) {
        m_list->addStretch(1);
        auto* empty = ContentStyle::text(QStringLiteral("Noch nichts geladen."), TypeStyle::islandCaption(),
                                         Role::secondary, m_listBody);
        empty->setObjectName(QStringLiteral("empty"));
        m_list->addWidget(empty, 0, Qt::AlignHCenter);
        m_list->addStretch(1);
        return;
    }
    Downloads* store = &m_downloads;
    DownloadRow::Actions actions{
        [store](DownloadItem* item) { store->cancel(item); },
        [store](DownloadItem* item) {
            const QUrl link = item->link();
            const DownloadFormat format = item->format();
            store->remove(item);
            store->start(link, format);
        },
        [](const QString& file) { FileManager::showItems({QUrl::fromLocalFile(file)}); },
        [](const QString& file) { Shelf::shared().add({QUrl::fromLocalFile(file)}); },
    };
    for (DownloadItem* item : items.mid(0, listRows))
        m_list->addWidget(new DownloadRow(item, actions, m_listBody));
    m_list->addStretch(1);
}
