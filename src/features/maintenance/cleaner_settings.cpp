#include "features/maintenance/cleaner_settings.h"

#include "core/prefs.h"
#include "features/maintenance/cleaner_store.h"
#include "features/maintenance/maintenance_rows.h"
#include "ui/form_text.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

CleanerSettings::CleanerSettings(Prefs& prefs, QWidget* parent) : CleanerSettings(prefs, CleanerStore::shared(), parent) {}

CleanerSettings::CleanerSettings(Prefs& prefs, CleanerStore& store, QWidget* parent)
    : QWidget(parent), m_prefs(prefs), m_store(store)
{
    auto* page = new QVBoxLayout(this);

    m_search = new QGroupBox(QStringLiteral("Caches und Logs"));
    auto* search = new QVBoxLayout(m_search);
    m_days = new QSpinBox;
    m_days->setRange(1, 365);
    m_days->setPrefix(QStringLiteral("Älter als "));
    m_days->setSuffix(QStringLiteral(" Tage"));
    connect(m_days, &QSpinBox::valueChanged, this, [this](int days) { m_store.setOlderThanDays(days); });
    search->addWidget(m_days, 0, Qt::AlignLeft);
    m_scan = new QPushButton(QStringLiteral("Alte Ordner suchen"));
    connect(m_scan, &QPushButton::clicked, this, [this] { m_store.scan(); });
    search->addWidget(m_scan, 0, Qt::AlignLeft);
    m_progress = MaintenanceRows::progress(QStringLiteral("Arbeitet…"));
    search->addWidget(m_progress);
    m_message = FormText::caption({});
    m_message->setObjectName(QStringLiteral("message"));
    search->addWidget(m_message);
    search->addWidget(FormText::caption(QStringLiteral(
        "Nur vollständig lesbare Unterordner deiner Ordner ~/.cache und ~/.local/state. Keine Systemordner, keine "
        "symbolischen Links, keine automatische Auswahl.")));
    page->addWidget(m_search);

    m_found = new QGroupBox(QStringLiteral("Gefundene Ordner"));
    m_rows = new QVBoxLayout(m_found);
    m_trash = new QPushButton(QStringLiteral("Auswahl in den Papierkorb…"));
    connect(m_trash, &QPushButton::clicked, this, [this] { m_store.trashSelected(); });
    m_rows->addWidget(m_trash, 0, Qt::AlignLeft);
    page->addWidget(m_found);

    m_revealBox = new QGroupBox;
    auto* reveal = new QVBoxLayout(m_revealBox);
    m_reveal = new QPushButton(QStringLiteral("Im Papierkorb zeigen"));
    connect(m_reveal, &QPushButton::clicked, this, [this] { m_store.revealTrash(); });
    reveal->addWidget(m_reveal, 0, Qt::AlignLeft);
    page->addWidget(m_revealBox);
    page->addStretch(1);

    connect(&m_store, &CleanerStore::changed, this, &CleanerSettings::refresh);
    connect(&m_prefs, &Prefs::modulesChanged, this, &CleanerSettings::refresh);
    refresh();
}

void CleanerSettings::refresh()
{
    const bool on = m_prefs.modules().contains(Module::cleaner);
    const bool busy = m_store.busy();
    m_search->setEnabled(on);
    m_found->setEnabled(on);
    {
        const QSignalBlocker quiet(m_days);
        m_days->setValue(m_store.olderThanDays());
    }
    m_scan->setEnabled(!busy);
    m_progress->setVisible(busy);
    m_message->setVisible(m_store.message().has_value());
    m_message->setText(m_store.message().value_or(QString()));

    MaintenanceRows::sync(m_found, m_rows, m_store.items(), m_store.selected(), false, m_shown,
                          [this](const QString& path, bool checked) { m_store.setSelected(path, checked); });
    m_found->setVisible(!m_store.items().isEmpty());
    m_trash->setEnabled(!busy && !m_store.selected().isEmpty());
    m_revealBox->setVisible(!m_store.trashResults().isEmpty());
}
