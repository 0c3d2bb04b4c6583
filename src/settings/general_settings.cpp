#include "settings/general_settings.h"

#include "core/paths.h"
#include "core/prefs.h"
#include "core/shown_path.h"
#include "settings/backup_ui.h"
#include "settings/settings_panes.h"
#include "ui/form_text.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

GeneralSettings::GeneralSettings(Prefs& prefs, SettingsShell& shell, QWidget* parent)
    : GeneralSettings(prefs, shell, BackupUI::shared(), parent)
{
}

GeneralSettings::GeneralSettings(Prefs& prefs, SettingsShell& shell, BackupUI& backup, QWidget* parent)
    : QWidget(parent), m_prefs(prefs), m_shell(shell), m_backup(backup)
{
    auto* outer = new QVBoxLayout(this);

    auto* start = new QGroupBox(QStringLiteral("Start"));
    auto* startLayout = new QVBoxLayout(start);
    m_login = new QCheckBox(QStringLiteral("Beim Anmelden öffnen"));
    m_login->setChecked(m_shell.launchAtLogin());
    m_loginError = FormText::failure(QString());
    m_loginError->setObjectName(QStringLiteral("loginError"));
    m_loginError->hide();
    // Only a change by the user touches the autostart entry, never showing the pane.
    connect(m_login, &QCheckBox::toggled, this, [this](bool on) {
        const std::optional<QString> error = m_shell.setLaunchAtLogin(on);
        m_loginError->setText(error.value_or(QString()));
        m_loginError->setVisible(error.has_value());
    });
    startLayout->addWidget(m_login);
    startLayout->addWidget(m_loginError);
    outer->addWidget(start);

    auto* tools = new QGroupBox(QStringLiteral("Werkzeuge"));
    auto* toolsLayout = new QVBoxLayout(tools);
    auto* manage = new QPushButton(QStringLiteral("Funktionen verwalten…"));
    connect(manage, &QPushButton::clicked, this, [this] { m_shell.openSettings(SettingsPage::features); });
    auto* setup = new QPushButton(QStringLiteral("Ersteinrichtung erneut öffnen…"));
    setup->setObjectName(QStringLiteral("reopenSetup"));
    connect(setup, &QPushButton::clicked, this, &GeneralSettings::reopenSetup);
    auto* toolButtons = new QHBoxLayout;
    toolButtons->addWidget(manage);
    toolButtons->addWidget(setup);
    toolButtons->addStretch(1);
    toolsLayout->addLayout(toolButtons);
    toolsLayout->addWidget(
        FormText::note(QStringLiteral("Suche Werkzeuge, wähle ein Profil oder schalte einzelne Module ein und aus.")));
    outer->addWidget(tools);

    auto* backupBox = new QGroupBox(QStringLiteral("Sicherung"));
    auto* backupLayout = new QVBoxLayout(backupBox);
    auto* backupButtons = new QHBoxLayout;
    auto* exportButton = new QPushButton(QStringLiteral("Sicherung exportieren…"));
    exportButton->setObjectName(QStringLiteral("export"));
    auto* importButton = new QPushButton(QStringLiteral("Sicherung importieren…"));
    importButton->setObjectName(QStringLiteral("import"));
    connect(exportButton, &QPushButton::clicked, this, [this] { m_backup.exportBackup(window()); });
    connect(importButton, &QPushButton::clicked, this, [this] { m_backup.importBackup(window()); });
    backupButtons->addWidget(exportButton);
    backupButtons->addWidget(importButton);
    backupButtons->addStretch(1);
    backupLayout->addLayout(backupButtons);
    m_backupMessage = FormText::note(m_backup.message());
    m_backupMessage->setObjectName(QStringLiteral("backupMessage"));
    m_backupMessage->setVisible(!m_backup.message().isEmpty());
    connect(&m_backup, &BackupUI::messageChanged, this, [this] {
        m_backupMessage->setText(m_backup.message());
        m_backupMessage->setVisible(!m_backup.message().isEmpty());
    });
    backupLayout->addWidget(m_backupMessage);
    outer->addWidget(backupBox);
    outer->addWidget(FormText::caption(QStringLiteral(
        "Eine Datei mit Aufgaben, Notiz, Textbausteinen, angehefteten Texten, Fensteranordnungen, Claude-Verlauf und "
        "allen Einstellungen. Der Notion-Schlüssel ist nicht enthalten. Beim Importieren landet der alte Stand in "
        "«Quellix-vor-Import» neben dem Datenordner.")));

    auto* privacy = new QGroupBox(QStringLiteral("Datenschutz"));
    auto* privacyForm = new QFormLayout(privacy);
    const std::pair<const char*, const char*> rows[] = {
        {"Konto, Analyse, Tracking", "Keine"},
        {"Internet", "Wetter (Open-Meteo), Spotify-Cover, Liedtexte (LRCLIB), Notion nur auf Wunsch"},
    };
    for (const auto& [label, value] : rows)
        privacyForm->addRow(QString::fromUtf8(label), FormText::plain(QString::fromUtf8(value)));
    // The folder this copy really uses ($APP_DATA or $XDG_DATA_HOME).
    QLabel* data = FormText::plain(Paths::shown(Paths::dataDirectory()));
    data->setObjectName(QStringLiteral("dataFolder"));
    data->setTextInteractionFlags(Qt::TextSelectableByMouse);
    privacyForm->addRow(QStringLiteral("Daten"), data);
    outer->addWidget(privacy);
}

void GeneralSettings::reopenSetup()
{
    m_prefs.setSetupSelection(m_prefs.modules());
    m_prefs.setSetupStep(0);
    m_shell.openWelcome();
}
