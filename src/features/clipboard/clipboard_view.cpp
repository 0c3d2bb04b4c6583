#include "features/clipboard/clipboard_view.h"

#include "kit/count_text.h"
#include "core/prefs.h"
#include "features/clipboard/clipboard_history.h"
#include "features/clipboard/rules/relative_date.h"
#include "kit/plain_text.h"
#include "ui/content_style.h"
#include "ui/empty_state.h"
#include "ui/form_text.h"
#include "ui/symbols.h"

#include "platform/clipboard_watch.h"
#include "platform/clipboard_access.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QFrame* divider()
{
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

/// A picture clipped to a rounded rectangle, fitted into its box.
class Thumbnail final : public QWidget {
public:
    explicit Thumbnail(QImage image) : m_image(std::move(image)) { setFixedSize(56, 40); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_image.isNull())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QSize fitted = m_image.size().scaled(size(), Qt::KeepAspectRatio);
        const QRectF box(QPointF((width() - fitted.width()) / 2.0, (height() - fitted.height()) / 2.0), fitted);
        QPainterPath clip;
        clip.addRoundedRect(box, 6, 6);
        painter.setClipPath(clip);
        painter.drawImage(box, m_image);
    }

private:
    QImage m_image;
};

/// One entry of the list: the whole row takes the click, its buttons aside.
class ClipRow final : public QFrame {
public:
    explicit ClipRow(std::function<void()> use) : m_use(std::move(use))
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover);
        setAutoFillBackground(false);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_use();
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
            m_use();
            return;
        }
        QFrame::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent* event) override
    {
        if (underMouse() || hasFocus()) {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(palette().color(QPalette::Highlight).lighter(hasFocus() ? 100 : 160));
            painter.setOpacity(hasFocus() ? 0.25 : 0.15);
            painter.drawRoundedRect(QRectF(rect()).adjusted(2, 1, -2, -1), 6, 6);
        }
        QFrame::paintEvent(event);
    }

private:
    std::function<void()> m_use;
};

QToolButton* iconButton(const QString& symbol, const QString& help, QWidget* parent, bool on = false)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    // A pinned entry's pin is drawn in the highlight colour.
    Symbols::setIcon(button, symbol, Symbols::Ink::role(on ? QPalette::Highlight : QPalette::ButtonText));
    button->setToolTip(help);
    button->setAccessibleName(help);
    button->setCursor(Qt::ArrowCursor);
    return button;
}

} // namespace

ClipboardView::ClipboardView(ClipboardHistory& history, Prefs& prefs, Actions actions, QWidget* parent)
    : QWidget(parent), m_history(history), m_prefs(prefs), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("clipboardView"));
    setMinimumSize(420, 440);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(12, 12, 12, 12);
    m_query = new QLineEdit;
    m_query->setObjectName(QStringLiteral("search"));
    m_query->setPlaceholderText(QStringLiteral("Suchen"));
    m_query->setClearButtonEnabled(true);
    top->addWidget(m_query);
    column->addLayout(top);
    column->addWidget(divider());

    m_stack = new QStackedWidget;
    m_scroll = new QScrollArea;
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_rowsHost = new QWidget;
    m_rows = new QVBoxLayout(m_rowsHost);
    m_rows->setContentsMargins(8, 4, 8, 4);
    m_rows->setSpacing(0);
    m_rows->addStretch(1);
    m_scroll->setWidget(m_rowsHost);
    m_stack->addWidget(m_scroll);

    m_empty = new EmptyState(QStringLiteral("doc.on.clipboard"), QString(), QString());
    m_stack->addWidget(m_empty);
    column->addWidget(m_stack, 1);
    column->addWidget(divider());

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(12, 12, 12, 12);
    m_count = FormText::caption(QString());
    m_count->setObjectName(QStringLiteral("count"));
    footer->addWidget(m_count, 0, Qt::AlignVCenter);
    footer->addStretch(1);
    m_clear = new QPushButton(QStringLiteral("Nicht Angeheftetes löschen"));
    m_clear->setObjectName(QStringLiteral("clearUnpinned"));
    // A destructive action: drawn in the desktop's warning colour.
    QPalette warning = m_clear->palette();
    warning.setColor(QPalette::ButtonText, QColor(0xc0, 0x1c, 0x28));
    m_clear->setPalette(warning);
    footer->addWidget(m_clear, 0, Qt::AlignVCenter);
    column->addLayout(footer);

    connect(m_query, &QLineEdit::textChanged, this, &ClipboardView::refresh);
    connect(m_query, &QLineEdit::returnPressed, this, [this] {
        const QList<ClipItem> visible = m_history.list().visible(m_query->text());
        if (!visible.isEmpty())
            use(visible.first());
    });
    connect(m_clear, &QPushButton::clicked, this, [this] { m_history.clearUnpinned(); });
    connect(&m_history, &ClipboardHistory::listChanged, this, &ClipboardView::refresh);
    connect(&m_history, &ClipboardHistory::imagesChanged, this, &ClipboardView::refresh);
    connect(&m_prefs, &Prefs::clipboardDirectPasteChanged, this, &ClipboardView::refresh);
    refresh();
}

void ClipboardView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Typing goes to the search field as soon as the window is there, also
    // after the window registry's own handling of the first activation.
    if (window() != this && !m_watchingWindow) {
        m_watchingWindow = true;
        window()->installEventFilter(this);
    }
    focusSearch();
}

bool ClipboardView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window() && event->type() == QEvent::WindowActivate)
        focusSearch();
    return QWidget::eventFilter(watched, event);
}

void ClipboardView::focusSearch()
{
    // The registry clears the first control's focus on the turn after
    // showing and activating; the search field takes it one turn later.
    QTimer::singleShot(0, m_query, [this] {
        QTimer::singleShot(0, m_query, [this] { m_query->setFocus(Qt::OtherFocusReason); });
    });
}

void ClipboardView::use(const ClipItem& item)
{
    // The paste follows the closing, and only once the clipboard holds the
    // entry: at once in an X11 session, later where the desktop answers.
    const auto pasteBack = m_prefs.clipboardDirectPaste() ? m_actions.pasteBack : std::function<void()>();
    auto closed = std::make_shared<bool>(false);
    auto heldBeforeClosed = std::make_shared<bool>(false);
    m_history.copy(item, [pasteBack, closed, heldBeforeClosed](ClipboardHistory::CopyResult result) {
        const bool held = result == ClipboardHistory::CopyResult::copied || result == ClipboardHistory::CopyResult::partly;
        if (result == ClipboardHistory::CopyResult::refused)
            ClipboardAccess::sayIfRefused()(false);
        if (!*closed)
            *heldBeforeClosed = held;
        else if (held && pasteBack)
            pasteBack();
    });
    if (m_actions.close)
        m_actions.close();
    *closed = true;
    if (*heldBeforeClosed && pasteBack)
        pasteBack();
}

QList<QWidget*> ClipboardView::rows() const
{
    QList<QWidget*> out;
    for (int i = 0; i < m_rows->count(); ++i) {
        if (QWidget* w = m_rows->itemAt(i)->widget())
            out.append(w);
    }
    return out;
}

QWidget* ClipboardView::makeRow(const ClipItem& item)
{
    auto* row = new ClipRow([this, item] { use(item); });
    row->setObjectName(QStringLiteral("clip:") + item.id.toString(QUuid::WithoutBraces));
    const QString preview = PlainText::visible(item.rowText());
    const bool direct = m_prefs.clipboardDirectPaste();
    row->setAccessibleName(preview);
    row->setAccessibleDescription(direct ? QStringLiteral("Einfügen") : QStringLiteral("Kopieren"));
    row->setToolTip(direct ? QStringLiteral("Einfügen") : QStringLiteral("Kopieren"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 6, 4, 6);
    layout->setSpacing(12);
    if (item.kind == ClipItem::Kind::file) {
        auto* doc = new QLabel(row);
        Symbols::setPixmap(doc, QStringLiteral("doc"), 20, Symbols::Ink::role(QPalette::Text));
        doc->setFixedWidth(24);
        doc->setAlignment(Qt::AlignCenter);
        layout->addWidget(doc);
    } else if (item.kind == ClipItem::Kind::image) {
        const auto it = m_history.images().constFind(item.id);
        if (it != m_history.images().constEnd() && !it->thumbnail.isNull())
            layout->addWidget(new Thumbnail(it->thumbnail));
    }
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    // Two lines at most, ended with "…" rather than cut through the letters
    // of a third; in the window's own colours.
    QLabel* title = ContentStyle::elided(preview, font(), ContentStyle::Role::primary, 2, row);
    title->setPalette(QPalette());
    title->setObjectName(QStringLiteral("preview"));
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    text->addWidget(title);
    auto* date = FormText::caption(RelativeDate::named(item.date, QDateTime::currentDateTimeUtc()));
    date->setObjectName(QStringLiteral("date"));
    text->addWidget(date);
    layout->addLayout(text, 1);
    if (item.kind == ClipItem::Kind::text) {
        auto* pin = iconButton(item.pinned ? QStringLiteral("pin.fill") : QStringLiteral("pin"),
                               item.pinned ? QStringLiteral("Lösen") : QStringLiteral("Anheften und speichern"), row,
                               item.pinned);
        pin->setObjectName(QStringLiteral("pin"));
        pin->setProperty("symbol", item.pinned ? QStringLiteral("pin.fill") : QStringLiteral("pin"));
        connect(pin, &QToolButton::clicked, this, [this, item] { m_history.togglePin(item); });
        layout->addWidget(pin);
    }
    auto* remove = iconButton(QStringLiteral("xmark"), QStringLiteral("Entfernen"), row);
    remove->setObjectName(QStringLiteral("remove"));
    connect(remove, &QToolButton::clicked, this, [this, item] { m_history.remove(item); });
    layout->addWidget(remove);
    return row;
}

void ClipboardView::refresh()
{
    while (m_rows->count() > 1) {
        QLayoutItem* entry = m_rows->takeAt(0);
        if (QWidget* w = entry->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete entry;
    }
    const QString query = m_query->text();
    const QList<ClipItem> visible = m_history.list().visible(query);
    for (const ClipItem& item : visible)
        m_rows->insertWidget(m_rows->count() - 1, makeRow(item));
    const bool none = visible.isEmpty();
    m_stack->setCurrentWidget(none ? m_empty : static_cast<QWidget*>(m_scroll));
    // Where the session shows the history nothing of what is copied, an
    // empty list says why, not that nothing was copied.
    const ClipboardWatch& watch = m_history.watch();
    const QString unseen = watch.available() ? QString() : watch.notice();
    if (!query.isEmpty()) {
        m_empty->setTitle(QStringLiteral("Nichts gefunden"));
        m_empty->setText(QStringLiteral("Andere Suchbegriffe probieren."));
    } else if (!unseen.isEmpty()) {
        m_empty->setTitle(QStringLiteral("Der Verlauf sieht nichts"));
        m_empty->setText(unseen);
    } else {
        m_empty->setTitle(QStringLiteral("Noch nichts kopiert"));
        m_empty->setText(QStringLiteral("Kopiere etwas, es erscheint hier. Angeheftetes bleibt gespeichert."));
    }
    const QList<ClipItem>& all = m_history.list().items;
    m_count->setText(CountText::of(all.size(), QStringLiteral("Eintrag"), QStringLiteral("Einträge")));
    m_clear->setEnabled(std::any_of(all.begin(), all.end(), [](const ClipItem& i) { return !i.pinned; }));
}
