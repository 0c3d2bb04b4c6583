#include "features/windowtools/views/window_tool_list_view.h"

#include "features/windowtools/window_tool_collection.h"
#include "features/windowtools/window_tool_preferences.h"
#include "kit/count_text.h"
#include "kit/plain_text.h"
#include "ui/form_text.h"
#include "ui/symbols.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using Snap = LinaraMath::Snap;

struct Command {
    const char* title;
    std::optional<Snap> snap;
};

// The context menu's window commands after "Öffnen", "Minimieren" and
// "Fenster schliessen"; the thirds are not offered here.
const Command kSnaps[] = {
    {"Links anordnen", Snap::left},          {"Rechts anordnen", Snap::right},
    {"Links zwei Drittel", Snap::leftTwoThirds}, {"Rechts zwei Drittel", Snap::rightTwoThirds},
    {"Bildschirm ausfüllen", Snap::full},    {"Zentrieren", Snap::center},
};

} // namespace

WindowToolListView::WindowToolListView(WindowToolCollection& collection, WindowToolPreferences& tools, bool compact,
                                       std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent), m_collection(collection), m_tools(tools), m_compact(compact), m_dismiss(std::move(dismiss))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    if (!m_compact)
        layout->addLayout(buildHeader());
    layout->addLayout(buildListAndPreview(), 1);
    m_empty = FormText::note(QStringLiteral("Keine passenden Apps oder Fenster."));
    layout->addWidget(m_empty);
    m_hint = FormText::caption(QStringLiteral("Fensterwerkzeuge brauchen eine X11-Sitzung."));
    layout->addWidget(m_hint);
    if (!m_compact)
        layout->addWidget(buildFooter());
    setFixedSize(formSize());

    followList();
    followCollection();
    rebuild();
    showPreview();
}

QHBoxLayout* WindowToolListView::buildHeader()
{
    auto* header = new QHBoxLayout;
    m_search = new QLineEdit;
    m_search->setPlaceholderText(QStringLiteral("Apps und Fenster suchen"));
    m_search->setAccessibleName(QStringLiteral("Apps und Fenster suchen"));
    m_search->installEventFilter(this);
    m_thisScreen = new QCheckBox(QStringLiteral("Dieser Bildschirm"));
    m_refresh = new QToolButton;
    Symbols::setIcon(m_refresh, QStringLiteral("arrow.clockwise"), Symbols::Ink::role(QPalette::WindowText));
    m_refresh->setToolTip(QStringLiteral("Aktualisieren"));
    m_refresh->setAccessibleName(QStringLiteral("Aktualisieren"));
    header->addWidget(m_search, 1);
    header->addWidget(m_thisScreen);
    header->addWidget(m_refresh);
    connect(m_search, &QLineEdit::textEdited, &m_collection, &WindowToolCollection::setQuery);
    connect(m_thisScreen, &QCheckBox::toggled, &m_collection, &WindowToolCollection::setCurrentDisplayOnly);
    connect(m_refresh, &QToolButton::clicked, this, [this] { m_collection.reload(); });
    return header;
}

QHBoxLayout* WindowToolListView::buildListAndPreview()
{
    auto* main = new QHBoxLayout;
    main->setSpacing(12);
    m_list = new QListWidget;
    m_list->setIconSize(QSize(24, 24));
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setUniformItemSizes(true);
    main->addWidget(m_list, 1);
    m_previewPane = new QWidget;
    m_previewPane->setFixedWidth(m_compact ? 240 : 320);
    auto* paneLayout = new QVBoxLayout(m_previewPane);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    m_preview = new QLabel;
    m_preview->setAlignment(Qt::AlignCenter);
    m_preview->setWordWrap(true);
    m_preview->setTextFormat(Qt::PlainText);
    paneLayout->addWidget(m_preview, 1);
    main->addWidget(m_previewPane);
    return main;
}

QWidget* WindowToolListView::buildFooter()
{
    m_footer = new QWidget;
    auto* footer = new QHBoxLayout(m_footer);
    footer->setContentsMargins(0, 0, 0, 0);
    m_count = FormText::caption(QString());
    m_open = new QPushButton(QStringLiteral("Öffnen"));
    m_open->setDefault(true);
    footer->addWidget(m_count);
    footer->addStretch(1);
    footer->addWidget(m_open);
    connect(m_open, &QPushButton::clicked, this, [this] {
        if (const auto item = m_collection.selected())
            openItem(*item);
    });
    return m_footer;
}

void WindowToolListView::followList()
{
    connect(m_list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* row) {
        if (m_rebuilding || !row)
            return;
        m_collection.setSelection(row->data(Qt::UserRole).toString());
    });
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* row) {
        const QString id = row->data(Qt::UserRole).toString();
        for (const WindowToolItem& item : m_collection.visible()) {
            if (item.id() == id)
                openItem(item);
        }
    });
    connect(m_list, &QListWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { showMenu(m_list->itemAt(at), m_list->viewport()->mapToGlobal(at)); });
}

void WindowToolListView::followCollection()
{
    connect(&m_collection, &WindowToolCollection::itemsChanged, this, &WindowToolListView::rebuild);
    connect(&m_collection, &WindowToolCollection::filterChanged, this, &WindowToolListView::rebuild);
    connect(&m_collection, &WindowToolCollection::selectionChanged, this, [this] {
        m_rebuilding = true;
        const auto selection = m_collection.selection();
        for (int i = 0; i < m_list->count(); ++i) {
            if (selection && m_list->item(i)->data(Qt::UserRole).toString() == *selection)
                m_list->setCurrentRow(i);
        }
        m_rebuilding = false;
        refreshFooter();
        // A new selection reads its picture; a changed filter does not.
        m_collection.loadPreview();
    });
    connect(&m_collection, &WindowToolCollection::previewChanged, this, &WindowToolListView::showPreview);
    connect(&m_tools, &WindowToolPreferences::previewImagesEnabledChanged, this, [this] {
        setFixedSize(formSize());
        showPreview();
    });
}

QSize WindowToolListView::formSize() const
{
    if (!m_compact)
        return QSize(760, 440);
    return m_tools.previewImagesEnabled() ? QSize(600, 240) : QSize(360, 240);
}

void WindowToolListView::rebuild()
{
    m_rebuilding = true;
    const QList<WindowToolItem> shown = m_collection.visible();
    m_list->clear();
    const auto selection = m_collection.selection();
    for (const WindowToolItem& item : shown) {
        auto* row = new QListWidgetItem;
        const QString name = item.title.isEmpty() ? item.appName : item.title;
        row->setText(item.title.isEmpty() ? name : name + QLatin1Char('\n') + item.appName);
        row->setData(Qt::UserRole, item.id());
        row->setToolTip(QStringLiteral("Fenster öffnen"));
        QIcon icon = QIcon::fromTheme(item.iconName);
        row->setIcon(icon);
        m_list->addItem(row);
        if (selection && *selection == item.id())
            m_list->setCurrentItem(row);
    }
    if (m_search && m_search->text() != m_collection.query())
        m_search->setText(m_collection.query());
    m_empty->setVisible(shown.isEmpty());
    m_hint->setVisible(!m_collection.available());
    m_rebuilding = false;
    refreshFooter();
}

void WindowToolListView::refreshFooter()
{
    if (!m_footer)
        return;
    const auto selected = m_collection.selected();
    m_footer->setVisible(selected.has_value());
    m_count->setText(CountText::of(m_collection.visible().size(), QStringLiteral("Eintrag"), QStringLiteral("Einträge")));
}

void WindowToolListView::showPreview()
{
    m_previewPane->setVisible(m_tools.previewImagesEnabled());
    const QImage& image = m_collection.preview();
    if (!image.isNull()) {
        QPixmap pixmap = QPixmap::fromImage(image);
        const QSize room(m_previewPane->width(), std::max(120, height() - 120));
        m_preview->setPixmap(pixmap.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        return;
    }
    m_preview->setPixmap(QPixmap());
    m_preview->setText(m_collection.previewMessage().value_or(QStringLiteral("Keine Fenstervorschau")));
}

void WindowToolListView::openItem(const WindowToolItem& item)
{
    m_collection.open(item);
    if (m_dismiss)
        m_dismiss();
}

bool WindowToolListView::trigger(const QString& itemId, const QString& command)
{
    for (const WindowToolItem& item : m_collection.visible()) {
        if (item.id() != itemId)
            continue;
        const bool window = item.window.has_value();
        if (command == QLatin1String("Öffnen")) {
            openItem(item);
            return true;
        }
        if (!window)
            return false;
        if (command == QLatin1String("Minimieren"))
            m_collection.minimize(item);
        else if (command == QLatin1String("Fenster schliessen"))
            m_collection.close(item);
        else if (command == QLatin1String("Auf den nächsten Bildschirm"))
            m_collection.moveToNextDisplay(item);
        else if (command == QLatin1String("Vorherige Grösse"))
            m_collection.restore(item);
        else {
            for (const Command& c : kSnaps) {
                if (command == QString::fromUtf8(c.title)) {
                    m_collection.snap(item, *c.snap);
                    return true;
                }
            }
            return false;
        }
        return true;
    }
    return false;
}

void WindowToolListView::showMenu(QListWidgetItem* row, const QPoint& at)
{
    if (!row)
        return;
    const QString id = row->data(Qt::UserRole).toString();
    const bool window = !id.endsWith(QLatin1String(":0"));
    QMenu menu(this);
    auto add = [&](const QString& title, bool enabled) {
        QAction* a = menu.addAction(PlainText::withoutMnemonics(title), this, [this, id, title] { trigger(id, title); });
        a->setEnabled(enabled);
    };
    add(QStringLiteral("Öffnen"), true);
    add(QStringLiteral("Minimieren"), window);
    add(QStringLiteral("Fenster schliessen"), window);
    menu.addSeparator();
    for (const Command& c : kSnaps)
        add(QString::fromUtf8(c.title), window);
    add(QStringLiteral("Auf den nächsten Bildschirm"), window && m_collection.screenCount() >= 2);
    add(QStringLiteral("Vorherige Grösse"), window);
    menu.exec(at);
}

void WindowToolListView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        if (m_dismiss)
            m_dismiss();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_open && !m_footer->isHidden()) {
        m_open->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool WindowToolListView::eventFilter(QObject* watched, QEvent* event)
{
    // Up and Down in the search field move through the list, Return opens.
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            const int step = key->key() == Qt::Key_Down ? 1 : -1;
            const int next = std::clamp(m_list->currentRow() + step, 0, std::max(0, m_list->count() - 1));
            if (m_list->count() > 0)
                m_list->setCurrentRow(next);
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape) {
            keyPressEvent(key);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
