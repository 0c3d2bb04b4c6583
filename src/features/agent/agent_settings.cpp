#include "features/agent/agent_settings.h"

#include "core/prefs.h"
#include "core/system_sound.h"
#include "features/agent/agent_store.h"
#include "features/agent/rules/agent_settings_rules.h"
#include "features/usage/service/usage_store.h"
#include "ui/form_text.h"
#include "ui/status_label.h"
#include "ui/theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using AgentSettingsRules::Tone;

namespace {

Symbols::Ink toneInk(Tone tone)
{
    switch (tone) {
    case Tone::accent: return Symbols::Ink::accentText();
    case Tone::caution: return Symbols::Ink::fixed(Palette::caution());
    case Tone::secondary: break;
    }
    return Symbols::Ink::role(QPalette::PlaceholderText);
}

} // namespace

bool AgentSettings::installed(AIProvider provider)
{
    const QStringList candidates = AgentSettingsRules::toolCandidates(
        AIProviders::binaryName(provider), QDir::homePath(), qEnvironmentVariable("PATH"));
    for (const QString& path : candidates) {
        const QFileInfo file(path);
        if (file.isFile() && file.isExecutable())
            return true;
    }
    return false;
}

AgentSettings::AgentSettings(Prefs& prefs, QWidget* usageSection, QWidget* parent)
    : AgentSettings(prefs, usageSection, &SystemSound::play, parent)
{
}

AgentSettings::AgentSettings(Prefs& prefs, QWidget* usageSection, SoundPlayer play, QWidget* parent)
    : QWidget(parent), m_prefs(prefs), m_play(std::move(play))
{
    AgentStore& store = AgentStore::shared();
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(buildConnectionBox());
    outer->addWidget(FormText::caption(QStringLiteral(
        "Trägt Quellix als Hook in ~/.claude/settings.json ein (eine Sicherung des Originals liegt daneben). Andere "
        "Einträge bleiben unverändert. Ist Quellix beendet oder antwortest du nicht rechtzeitig, fragt Claude Code wie "
        "gewohnt im Terminal.")));
    outer->addWidget(buildToolsBox());
    outer->addWidget(FormText::caption(QStringLiteral(
        "Codex und OpenCode werden nur aus ihren eigenen Dateien auf diesem Computer gelesen (Verbrauch, Modell, letzte "
        "Sitzung); es wird nichts eingetragen oder installiert. Eine Live-Anzeige laufender Sitzungen gibt es nur für "
        "Claude Code. Codex kann auf Wunsch über `notify` in ~/.codex/config.toml ein Programm aufrufen, OpenCode über "
        "ein Plugin (session.idle): beides richtest du selbst ein.")));
    if (usageSection)
        outer->addWidget(usageSection);
    outer->addWidget(buildSoundBox());

    followStores(store);
    // The store computes the flags when it starts; with the module off it
    // never did, and the file may have changed since.
    store.refreshHookStatus();
    refresh();
    refreshTools();
}

QGroupBox* AgentSettings::buildConnectionBox()
{
    auto* connection = new QGroupBox(QStringLiteral("Verbindung"));
    auto* connectionLayout = new QVBoxLayout(connection);
    auto* statusForm = new QFormLayout;
    m_status = new StatusLabel;
    m_status->setObjectName(QStringLiteral("status"));
    statusForm->addRow(QStringLiteral("Status"), m_status);
    connectionLayout->addLayout(statusForm);
    m_outdated = FormText::note(QStringLiteral(
        "Claude Code ruft eine andere Kopie von Quellix auf (verschoben oder aus einem anderen Ordner verbunden). "
        "«Verbindung erneuern» trägt diese Kopie ein."));
    connectionLayout->addWidget(m_outdated);
    auto* buttons = new QHBoxLayout;
    m_connect = new QPushButton;
    m_connect->setDefault(true);
    m_disconnect = new QPushButton(QStringLiteral("Trennen"));
    connect(m_connect, &QPushButton::clicked, this, [] { AgentStore::shared().installHooks(); });
    connect(m_disconnect, &QPushButton::clicked, this, [] { AgentStore::shared().removeHooks(); });
    buttons->addWidget(m_connect);
    buttons->addWidget(m_disconnect);
    buttons->addStretch(1);
    connectionLayout->addLayout(buttons);
    m_error = FormText::failure(QString());
    m_error->setObjectName(QStringLiteral("lastError"));
    connectionLayout->addWidget(m_error);
    m_serviceDown = FormText::failure(QString());
    m_serviceDown->setText(QStringLiteral("Der Agent-Dienst läuft nicht."));
    connectionLayout->addWidget(m_serviceDown);
    return connection;
}

QGroupBox* AgentSettings::buildToolsBox()
{
    auto* tools = new QGroupBox(QStringLiteral("KI-Werkzeuge"));
    auto* toolForm = new QFormLayout(tools);
    for (AIProvider provider : AIProviders::allCases()) {
        auto* row = new StatusLabel;
        row->setObjectName(AIProviders::rawValue(provider));
        toolForm->addRow(AIProviders::title(provider), row);
        m_tools.insert(provider, row);
    }
    return tools;
}

QGroupBox* AgentSettings::buildSoundBox()
{
    auto* sound = new QGroupBox(QStringLiteral("Ton"));
    auto* soundForm = new QFormLayout(sound);
    m_sound = new QCheckBox(QStringLiteral("Ton, wenn Claude fertig ist oder fragt"));
    m_sound->setChecked(m_prefs.agentSound());
    soundForm->addRow(m_sound);
    m_soundName = new QComboBox;
    for (const AgentSettingsRules::Sound& s : AgentSettingsRules::sounds())
        m_soundName->addItem(s.title, s.id);
    // A name of earlier versions shows as the sound it plays; one the list
    // does not offer is kept and shown as it is.
    const QString storedName = m_prefs.agentSoundName();
    int current = m_soundName->findData(SystemSound::freedesktopName(storedName));
    if (current < 0) {
        m_soundName->addItem(storedName, storedName);
        current = m_soundName->count() - 1;
    }
    m_soundName->setCurrentIndex(current);
    soundForm->addRow(QStringLiteral("Klang"), m_soundName);
    followSoundChoice();
    return sound;
}

void AgentSettings::followSoundChoice()
{
    connect(m_sound, &QCheckBox::toggled, this, [this](bool on) { m_prefs.setAgentSound(on); });
    connect(m_soundName, &QComboBox::activated, this, [this](int index) {
        const QString name = m_soundName->itemData(index).toString();
        // The chosen one again, also under its name of earlier versions.
        const QString stored = m_prefs.agentSoundName();
        if (name == stored || name == SystemSound::freedesktopName(stored))
            return;
        m_prefs.setAgentSoundName(name);
        m_play(name);
    });
}

void AgentSettings::followStores(AgentStore& store)
{
    for (auto signal : {&AgentStore::hooksInstalledChanged, &AgentStore::hooksOutdatedChanged,
                        &AgentStore::lastErrorChanged, &AgentStore::serverRunningChanged, &AgentStore::sessionsChanged})
        connect(&store, signal, this, &AgentSettings::refresh);
    connect(&m_prefs, &Prefs::modulesChanged, this, &AgentSettings::refresh);
    connect(&UsageStore::shared(), &UsageStore::presentChanged, this, &AgentSettings::refreshTools);
}

void AgentSettings::refresh()
{
    const AgentStore& store = AgentStore::shared();
    const auto status = AgentSettingsRules::connection(store.hooksInstalled(), store.hooksOutdated(),
                                                       !store.sortedSessions().isEmpty());
    m_status->setStatus(status.text, status.symbol, toneInk(status.tone));
    m_outdated->setVisible(store.hooksOutdated());
    m_connect->setText(AgentSettingsRules::connectTitle(store.hooksInstalled()));
    m_disconnect->setVisible(store.hooksInstalled());
    m_error->setText(store.lastErrorText());
    m_error->setVisible(store.lastError().has_value());
    m_serviceDown->setVisible(
        AgentSettingsRules::showsServiceDown(store.serverRunning(), m_prefs.modules().contains(Module::agent)));
}

void AgentSettings::refreshTools()
{
    for (AIProvider provider : AIProviders::allCases()) {
        const bool found = installed(provider);
        const bool hasData = UsageStore::shared().present().contains(provider);
        const auto status = AgentSettingsRules::tool(found, hasData);
        StatusLabel* row = m_tools.value(provider);
        row->setStatus(status.text, status.symbol, toneInk(status.tone));
        row->setToolTip(AIProviders::statusText(provider, found, hasData));
    }
}

void AgentSettings::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Whether each tool has data comes from a fresh scan.
    UsageStore::shared().refresh();
}
