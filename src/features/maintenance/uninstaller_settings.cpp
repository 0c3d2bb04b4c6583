#include "features/maintenance/uninstaller_settings.h"

#include "core/prefs.h"
#include "features/maintenance/maintenance_rows.h"
#include "features/maintenance/uninstaller_store.h"
#include "ui/form_text.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

UninstallerSettings::UninstallerSettings(Prefs& prefs, QWidget* parent)
    : UninstallerSettings(prefs, UninstallerStore::shared(), parent)
{
}

UninstallerSettings::UninstallerSettings(Prefs& prefs, UninstallerStore& store, QWidget* parent)
    : QWidget(parent), m_prefs(prefs), m_store(store)
{
    auto* page = new QVBoxLayout(this);
    m_check = new QGroupBox(QStringLiteral("App prüfen"));
    auto* check = new QVBoxLayout(m_check);
    m_choose = new QPushButton(QStringLiteral("App auswählen…"));
    connect(m_choose, &QPushButton::clicked, this, [this] { m_store.chooseApp(); });
    check->addWidget(m_choose, 0, Qt::AlignLeft);
    m_app = FormText::caption({});
    m_app->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    check->addWidget(m_app);
    m_message = FormText::caption({});
    m_message->setObjectName(QStringLiteral("message"));
    check->addWidget(m_message);
    m_progress = MaintenanceRows::progress(QStringLiteral("Arbeitet…"));
    check->addWidget(m_progress);
    page->addWidget(m_check);

    m_itemsBox = new QGroupBox(QStringLiteral("Einzeln auswählbare Bestandteile"));
    m_rows = new QVBoxLayout(m_itemsBox);
    m_trash = new QPushButton(QStringLiteral("Auswahl in den Papierkorb…"));
    connect(m_trash, &QPushButton::clicked, this, [this] { m_store.trashSelected(); });
    m_rows->addWidget(m_trash, 0, Qt::AlignLeft);
    page->addWidget(m_itemsBox);
    QLabel* footer = FormText::caption(QStringLiteral(
        "Keine Hersteller-Suche und keine pauschale Löschung von ~/.local/share. Nicht eindeutig zuordenbare Reste "
        "bleiben erhalten. Laufende Apps zuerst beenden. App-Daten können persönliche Dokumente enthalten."));
    footer->setObjectName(QStringLiteral("itemsFooter"));
    page->addWidget(footer);
    page->addStretch(1);

    connect(&m_store, &UninstallerStore::changed, this, &UninstallerSettings::refresh);
    connect(&m_prefs, &Prefs::modulesChanged, this, &UninstallerSettings::refresh);
    refresh();
}

void UninstallerSettings::refresh()
{
    const bool on = m_prefs.modules().contains(Module::uninstaller);
    const bool busy = m_store.busy();
    m_check->setEnabled(on);
    m_itemsBox->setEnabled(on);
    m_choose->setEnabled(!busy);
    m_app->setVisible(m_store.app().has_value());
    m_app->setText(m_store.app().value_or(QString()));
    m_message->setVisible(m_store.message().has_value());
    m_message->setText(m_store.message().value_or(QString()));
    m_progress->setVisible(busy);

    MaintenanceRows::sync(m_itemsBox, m_rows, m_store.items(), m_store.selected(), true, m_shown,
                          [this](const QString& path, bool checked) { m_store.setSelected(path, checked); });
    const bool listed = !m_store.items().isEmpty();
    m_itemsBox->setVisible(listed);
    findChild<QLabel*>(QStringLiteral("itemsFooter"))->setVisible(listed);
    m_trash->setEnabled(!busy && !m_store.selected().isEmpty());
}
