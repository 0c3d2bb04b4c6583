#include "features/maintenance/app_update_settings.h"

#include "core/prefs.h"
#include "features/maintenance/homebrew_settings.h"
#include "features/maintenance/homebrew_store.h"
#include "features/maintenance/maintenance_rows.h"
#include "ui/form_text.h"
#include "ui/layouts.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

std::optional<AppUpdateSettings::SoftwareCentre> AppUpdateSettings::softwareCentre()
{
    if (const QString gnome = QStandardPaths::findExecutable(QStringLiteral("gnome-software")); !gnome.isEmpty())
        return SoftwareCentre{gnome, {QStringLiteral("--mode=updates")}};
    if (const QString discover = QStandardPaths::findExecutable(QStringLiteral("plasma-discover")); !discover.isEmpty())
        return SoftwareCentre{discover, {QStringLiteral("--mode"), QStringLiteral("update")}};
    return std::nullopt;
}

AppUpdateSettings::AppUpdateSettings(Prefs& prefs, QWidget* parent)
    : AppUpdateSettings(prefs, HomebrewStore::shared(), softwareCentre(), [] { return HomebrewStore::executable().has_value(); },
                        parent)
{
}

AppUpdateSettings::AppUpdateSettings(Prefs& prefs, HomebrewStore& store, std::optional<SoftwareCentre> centre,
                                     std::function<bool()> brewPresent, QWidget* parent)
    : QWidget(parent), m_prefs(prefs), m_store(store), m_softwareCentre(std::move(centre)), m_brewPresent(std::move(brewPresent))
{
    auto* page = new QVBoxLayout(this);

    m_updates = new QGroupBox(QStringLiteral("Updates"));
    auto* updates = new QVBoxLayout(m_updates);
    m_check = new QPushButton(QStringLiteral("Homebrew-Updates prüfen"));
    connect(m_check, &QPushButton::clicked, this, [this] { m_store.checkUpdates(); });
    updates->addWidget(m_check, 0, Qt::AlignLeft);
    // Updates of packaged applications are the software centre's work.
    m_centre = new QPushButton(QStringLiteral("Softwareverwaltung öffnen"));
    m_centre->setObjectName(QStringLiteral("softwareCentre"));
    m_centre->setVisible(m_softwareCentre.has_value());
    connect(m_centre, &QPushButton::clicked, this, [this] {
        if (m_softwareCentre)
            QProcess::startDetached(m_softwareCentre->program, m_softwareCentre->arguments);
    });
    updates->addWidget(m_centre, 0, Qt::AlignLeft);
    // What the page cannot offer on this computer, and what would bring it.
    m_missing = FormText::note(QString());
    m_missing->setObjectName(QStringLiteral("missing"));
    updates->addWidget(m_missing);
    updates->addWidget(FormText::caption(QStringLiteral(
        "Homebrew-Pakete lassen sich hier aktualisieren. Updates der Pakete deines Systems führt die Softwareverwaltung "
        "aus. Andere Apps bringen ihre eigene Aktualisierung mit.")));
    m_progress = MaintenanceRows::progress(QStringLiteral("Homebrew arbeitet…"));
    updates->addWidget(m_progress);
    m_message = FormText::caption({});
    m_message->setObjectName(QStringLiteral("message"));
    updates->addWidget(m_message);
    page->addWidget(m_updates);

    m_list = new QGroupBox(QStringLiteral("Verfügbare Homebrew-Updates"));
    auto* list = new QVBoxLayout(m_list);
    m_rows = new QVBoxLayout;
    list->addLayout(m_rows);
    m_all = new QPushButton(QStringLiteral("Alle angezeigten aktualisieren…"));
    connect(m_all, &QPushButton::clicked, this, [this] { m_store.upgradeListed(); });
    list->addWidget(m_all, 0, Qt::AlignLeft);
    page->addWidget(m_list);

    m_log = new BrewLogView;
    page->addWidget(m_log);
    page->addStretch(1);

    connect(&m_store, &HomebrewStore::changed, this, &AppUpdateSettings::refresh);
    connect(&m_prefs, &Prefs::modulesChanged, this, &AppUpdateSettings::refresh);
    refresh();
}

void AppUpdateSettings::refresh()
{
    const bool on = m_prefs.modules().contains(Module::appUpdates);
    const bool busy = m_store.busy();
    m_updates->setEnabled(on);
    const bool brew = m_brewPresent && m_brewPresent();
    // Without Homebrew the check has nothing to run; the note says why.
    m_check->setEnabled(!busy && brew);
    QStringList missing;
    if (!m_softwareCentre)
        missing << QStringLiteral("Keine Softwareverwaltung gefunden: Die Updates der Systempakete zeigen GNOME Software "
                                  "oder KDE Discover, sobald eines davon installiert ist.");
    if (!brew)
        missing << QStringLiteral("Homebrew ist nicht installiert, hier gibt es also keine Homebrew-Pakete zu prüfen.");
    m_missing->setText(missing.join(QLatin1Char(' ')));
    m_missing->setHidden(missing.isEmpty());
    m_progress->setVisible(busy);
    m_message->setVisible(m_store.message().has_value());
    m_message->setText(m_store.message().value_or(QString()));

    const QList<BrewPackage>& outdated = m_store.outdated();
    QStringList ids;
    for (const BrewPackage& p : outdated)
        ids << p.id() + QLatin1Char('\n') + p.installed + QLatin1Char('\n') + p.available.value_or(QString());
    if (ids != m_shown) {
        Layouts::clear(m_rows);
        for (const BrewPackage& package : outdated) {
            auto* row = new QHBoxLayout;
            auto* column = new QVBoxLayout;
            column->setSpacing(4);
            column->addWidget(new QLabel(package.name));
            column->addWidget(
                FormText::caption(package.installed + QStringLiteral(" → ") + package.available.value_or(QStringLiteral("neu"))));
            row->addLayout(column);
            row->addStretch(1);
            auto* upgrade = new QPushButton(QStringLiteral("Aktualisieren…"));
            upgrade->setObjectName(QStringLiteral("upgrade"));
            connect(upgrade, &QPushButton::clicked, this, [this, package] { m_store.change(package, QStringLiteral("upgrade")); });
            row->addWidget(upgrade);
            m_rows->addLayout(row);
        }
        m_shown = ids;
    }
    m_list->setVisible(!outdated.isEmpty());
    m_list->setEnabled(on && !busy);
    m_log->setLog(m_store.log());
}
