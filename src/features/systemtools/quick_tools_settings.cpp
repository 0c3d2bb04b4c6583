#include "features/systemtools/quick_tools_settings.h"

#include "features/island/tiles/shortcut_runner.h"
#include "features/systemtools/quick_tools_controller.h"
#include "features/systemtools/quick_tools_store.h"
#include "ui/form_text.h"
#include "ui/symbols.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

QuickToolsSettings::QuickToolsSettings(QWidget* parent)
    : QuickToolsSettings(QuickToolsStore::shared(), ShortcutRunner::available(), parent)
{
}

QuickToolsSettings::QuickToolsSettings(QuickToolsStore& store, QStringList shortcuts, QWidget* parent)
    : QWidget(parent), m_store(store)
{
    using Mode = QuickToolsController::Mode;
    auto* layout = new QVBoxLayout(this);

    auto* openBox = new QGroupBox(QStringLiteral("Öffnen"));
    auto* openLayout = new QVBoxLayout(openBox);
    auto* buttons = new QHBoxLayout;
    for (const Mode mode : RawEnum::allCases<Mode>()) {
        auto* button = new QPushButton(QuickToolsController::title(mode));
        connect(button, &QPushButton::clicked, this, [mode] { QuickToolsController::shared().open(mode); });
        buttons->addWidget(button);
        m_open << button;
    }
    buttons->addStretch(1);
    openLayout->addLayout(buttons);
    openLayout->addWidget(FormText::caption(QStringLiteral(
        "Die Befehlsleiste sucht Apps, Dateien, Fenster, Menüs, Zwischenablage und Textbausteine, rechnet lokal und "
        "wandelt Einheiten wie «5 km in mi» um. Schnellpalette und Radialmenü öffnen am Zeiger. Das Radialmenü zeigt "
        "die ersten acht Favoriten.")));
    layout->addWidget(openBox);

    auto* favoritesBox = new QGroupBox(QStringLiteral("Favoriten"));
    favoritesBox->setObjectName(QLatin1String(favoritesField));
    auto* favoritesLayout = new QVBoxLayout(favoritesBox);
    m_rows = new QVBoxLayout;
    favoritesLayout->addLayout(m_rows);
    auto* add = new QHBoxLayout;
    auto* addApp = new QPushButton(QStringLiteral("App hinzufügen…"));
    auto* addFile = new QPushButton(QStringLiteral("Datei oder Ordner…"));
    connect(addApp, &QPushButton::clicked, this, [this] { m_store.add(FavoriteToolAction::Kind::application); });
    connect(addFile, &QPushButton::clicked, this, [this] { m_store.add(FavoriteToolAction::Kind::file); });
    add->addWidget(addApp);
    add->addWidget(addFile);
    add->addStretch(1);
    favoritesLayout->addLayout(add);
    auto* shortcutRow = new QHBoxLayout;
    m_shortcutName = new QLineEdit;
    m_shortcutName->setPlaceholderText(QStringLiteral("Name eines Kurzbefehls aus dem Ordner «Kurzbefehle»"));
    m_shortcutName->setAccessibleName(QStringLiteral("Name des Kurzbefehls"));
    // The scripts that are there now; a name typed for one added later is
    // taken all the same and runs once the script exists.
    auto* completer = new QCompleter(shortcuts, m_shortcutName);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    // Completed in the field itself: no list pops up over "Hinzufügen".
    completer->setCompletionMode(QCompleter::InlineCompletion);
    m_shortcutName->setCompleter(completer);
    m_addShortcut = new QPushButton(QStringLiteral("Hinzufügen"));
    m_addShortcut->setAutoDefault(false);
    m_addShortcut->setEnabled(false);
    connect(m_shortcutName, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_addShortcut->setEnabled(!text.trimmed().isEmpty()); });
    connect(m_addShortcut, &QPushButton::clicked, this, [this] {
        m_store.addShortcut(m_shortcutName->text());
        m_shortcutName->clear();
    });
    shortcutRow->addWidget(m_shortcutName, 1);
    shortcutRow->addWidget(m_addShortcut);
    favoritesLayout->addLayout(shortcutRow);
    m_message = FormText::note(QString());
    favoritesLayout->addWidget(m_message);
    favoritesLayout->addWidget(FormText::caption(
        QStringLiteral("Bis zu 16 Favoriten. Nur ausgewählte Dateien/Apps und benannte Kurzbefehle (eigene Skripte im Ordner "
                       "«Kurzbefehle» des Datenordners); keine Shell-Kommandos.")));
    layout->addWidget(favoritesBox);
    layout->addStretch(1);

    connect(&m_store, &QuickToolsStore::favoritesChanged, this, &QuickToolsSettings::rebuild);
    connect(&m_store, &QuickToolsStore::messageChanged, this, &QuickToolsSettings::rebuild);
    rebuild();
    refreshOpen();
}

void QuickToolsSettings::showEvent(QShowEvent* event)
{
    refreshOpen();
    QWidget::showEvent(event);
}

void QuickToolsSettings::refreshOpen()
{
    const bool on = QuickToolsController::shared().enabled();
    for (QPushButton* b : std::as_const(m_open))
        b->setEnabled(on);
}

void QuickToolsSettings::rebuild()
{
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // A row may be rebuilt while its own button's click runs.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    m_rowButtons.clear();
    const QList<FavoriteToolAction> favorites = m_store.favorites();
    for (const FavoriteToolAction& f : favorites) {
        auto* rowWidget = new QWidget;
        auto* row = new QHBoxLayout(rowWidget);
        row->setContentsMargins(0, 0, 0, 0);
        auto* title = new QLabel(f.title);
        title->setTextFormat(Qt::PlainText);
        row->addWidget(title, 1);
        auto* up = new QPushButton;
        Symbols::setIcon(up, QStringLiteral("chevron.up"), Symbols::Ink::role(QPalette::ButtonText));
        up->setToolTip(QStringLiteral("Nach vorne"));
        up->setAccessibleName(QStringLiteral("Nach vorne"));
        up->setEnabled(f.id != favorites.constFirst().id);
        auto* down = new QPushButton;
        Symbols::setIcon(down, QStringLiteral("chevron.down"), Symbols::Ink::role(QPalette::ButtonText));
        down->setToolTip(QStringLiteral("Nach hinten"));
        down->setAccessibleName(QStringLiteral("Nach hinten"));
        down->setEnabled(f.id != favorites.constLast().id);
        auto* remove = new QPushButton(QStringLiteral("Entfernen"));
        connect(up, &QPushButton::clicked, this, [this, f] { m_store.move(f, -1); });
        connect(down, &QPushButton::clicked, this, [this, f] { m_store.move(f, 1); });
        connect(remove, &QPushButton::clicked, this, [this, f] { m_store.remove(f); });
        row->addWidget(up);
        row->addWidget(down);
        row->addWidget(remove);
        m_rows->addWidget(rowWidget);
        m_rowButtons << QList<QPushButton*>{up, down, remove};
    }
    m_message->setText(m_store.message());
    m_message->setVisible(!m_store.message().isEmpty());
}
