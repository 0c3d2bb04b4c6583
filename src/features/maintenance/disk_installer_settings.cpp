#include "features/maintenance/disk_installer_settings.h"

#include "core/prefs.h"
#include "features/maintenance/disk_image_installer.h"
#include "features/maintenance/maintenance_rows.h"
#include "features/maintenance/rules/disk_image_rules.h"
#include "ui/form_text.h"
#include "ui/layouts.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

DiskInstallerSettings::DiskInstallerSettings(Prefs& prefs, QWidget* parent)
    : DiskInstallerSettings(prefs, DiskImageInstaller::shared(), parent)
{
}

DiskInstallerSettings::DiskInstallerSettings(Prefs& prefs, DiskImageInstaller& installer, QWidget* parent)
    : QWidget(parent), m_prefs(prefs), m_installer(installer)
{
    auto* page = new QVBoxLayout(this);

    m_image = new QGroupBox(QStringLiteral("App aus Disk-Image"));
    auto* image = new QVBoxLayout(m_image);
    m_forMe = new QCheckBox(QStringLiteral("Nur für meinen Benutzer installieren (~/Applications)"));
    m_forMe->setObjectName(QStringLiteral("forCurrentUser"));
    connect(m_forMe, &QCheckBox::toggled, this, [this](bool on) { m_installer.setInstallForCurrentUser(on); });
    image->addWidget(m_forMe);
    m_choose = new QPushButton(QStringLiteral("Disk-Image auswählen…"));
    connect(m_choose, &QPushButton::clicked, this, [this] { m_installer.chooseDiskImage(); });
    image->addWidget(m_choose, 0, Qt::AlignLeft);
    image->addWidget(FormText::caption(QStringLiteral(
        "Das Image (ISO oder IMG) wird schreibgeschützt geöffnet. Nur AppImages im obersten Ordner werden angeboten. "
        "Kein Ausführen von Installern oder Skripten, kein Überschreiben vorhandener Apps und kein automatischer Start.")));
    m_progress = MaintenanceRows::progress(QStringLiteral("Arbeitet…"));
    image->addWidget(m_progress);
    m_message = FormText::caption({});
    m_message->setObjectName(QStringLiteral("message"));
    image->addWidget(m_message);
    page->addWidget(m_image);

    m_appsBox = new QGroupBox(QStringLiteral("Apps im Image"));
    m_rows = new QVBoxLayout(m_appsBox);
    page->addWidget(m_appsBox);

    m_ejectBox = new QGroupBox;
    auto* eject = new QVBoxLayout(m_ejectBox);
    m_eject = new QPushButton(QStringLiteral("Von Quellix geöffnetes Image auswerfen"));
    connect(m_eject, &QPushButton::clicked, this, [this] { m_installer.eject(); });
    eject->addWidget(m_eject, 0, Qt::AlignLeft);
    page->addWidget(m_ejectBox);

    m_revealBox = new QGroupBox;
    auto* reveal = new QVBoxLayout(m_revealBox);
    m_reveal = new QPushButton(QStringLiteral("Installierte App im Dateimanager zeigen"));
    connect(m_reveal, &QPushButton::clicked, this, [this] { m_installer.revealInstalled(); });
    reveal->addWidget(m_reveal, 0, Qt::AlignLeft);
    page->addWidget(m_revealBox);
    page->addStretch(1);

    connect(&m_installer, &DiskImageInstaller::changed, this, &DiskInstallerSettings::refresh);
    connect(&m_prefs, &Prefs::modulesChanged, this, &DiskInstallerSettings::refresh);
    refresh();
}

void DiskInstallerSettings::refresh()
{
    const bool on = m_prefs.modules().contains(Module::diskInstaller);
    const bool busy = m_installer.busy();
    m_image->setEnabled(on);
    {
        const QSignalBlocker quiet(m_forMe);
        m_forMe->setChecked(m_installer.installForCurrentUser());
    }
    m_choose->setEnabled(!busy && m_installer.ownedMounts().isEmpty());
    m_progress->setVisible(busy);
    m_message->setVisible(m_installer.message().has_value());
    m_message->setText(m_installer.message().value_or(QString()));

    const QStringList& apps = m_installer.apps();
    if (apps != m_shown) {
        Layouts::clear(m_rows);
        for (const QString& app : apps) {
            auto* row = new QHBoxLayout;
            row->addWidget(new QLabel(DiskImageRules::displayName(QFileInfo(app).fileName())));
            row->addStretch(1);
            auto* install = new QPushButton(QStringLiteral("Installieren…"));
            install->setObjectName(QStringLiteral("install"));
            connect(install, &QPushButton::clicked, this, [this, app] { m_installer.install(app); });
            row->addWidget(install);
            m_rows->addLayout(row);
        }
        m_shown = apps;
    }
    m_appsBox->setVisible(!apps.isEmpty());
    m_appsBox->setEnabled(on && !busy);
    m_ejectBox->setVisible(!m_installer.ownedMounts().isEmpty());
    m_eject->setEnabled(!busy);
    m_revealBox->setVisible(m_installer.installedApp().has_value());
}
