#include "features/usage/agent_usage_extras_settings.h"

#include "features/island/tiles/tile_card.h"
#include "features/usage/rules/usage_extras_rules.h"
#include "features/usage/service/agent_usage_extras_preferences.h"
#include "features/usage/service/usage_files.h"
#include "features/usage/service/usage_scan.h"
#include "features/usage/service/usage_store.h"
#include "kit/plain_text.h"
#include "ui/form_text.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

std::optional<QString> environmentCodexHome()
{
    if (!qEnvironmentVariableIsSet("CODEX_HOME"))
        return std::nullopt;
    return qEnvironmentVariable("CODEX_HOME");
}

std::optional<QString> askForFolder(QWidget* parent)
{
    QFileDialog dialog(parent, QStringLiteral("CODEX_HOME oder sessions wählen; Zugangsdaten werden nicht gelesen."));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

} // namespace

AgentUsageExtrasSettings::AgentUsageExtrasSettings(AgentUsageExtrasPreferences& prefs, UsageStore& usage, QWidget* parent)
    : AgentUsageExtrasSettings(prefs, usage, &askForFolder, parent)
{
}

AgentUsageExtrasSettings::AgentUsageExtrasSettings(AgentUsageExtrasPreferences& prefs, UsageStore& usage, PickFolder pick,
                                                   QWidget* parent)
    : QWidget(parent), m_prefs(prefs), m_usage(usage), m_pick(std::move(pick))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    auto* copilot = new QGroupBox(QStringLiteral("GitHub Copilot"));
    auto* copilotColumn = new QVBoxLayout(copilot);
    m_copilot = new QCheckBox(QStringLiteral("Lokale Copilot-Sitzungen auswerten"));
    m_copilot->setObjectName(QStringLiteral("copilot"));
    m_copilot->setChecked(m_prefs.copilotEnabled());
    copilotColumn->addWidget(m_copilot);
    copilotColumn->addWidget(FormText::caption(QStringLiteral(
        "Liest ausschliesslich Ereignisse unter ~/.copilot/session-state. Token stehen erst fest, wenn Copilot seine "
        "kumulierten Modellmetriken schreibt, normalerweise beim Sitzungsende. Keine Anmeldung, keine Zugangstoken und "
        "keine Netzabfrage; das ist kein Nachweis des verbleibenden Copilot-Kontingents.")));
    outer->addWidget(copilot);
    connect(m_copilot, &QCheckBox::toggled, this, [this](bool on) {
        m_prefs.setCopilotEnabled(on);
        m_usage.refresh();
    });

    auto* homes = new QGroupBox(QStringLiteral("Weitere CODEX_HOME-Ordner"));
    auto* homesColumn = new QVBoxLayout(homes);
    auto* standard = new QFormLayout;
    standard->addRow(QStringLiteral("Standard"), FormText::plain(QStringLiteral("~/.codex")));
    homesColumn->addLayout(standard);
    m_homes = new QVBoxLayout;
    homesColumn->addLayout(m_homes);
    auto* nameForm = new QFormLayout;
    m_name = new QLineEdit;
    m_name->setObjectName(QStringLiteral("accountName"));
    nameForm->addRow(QStringLiteral("Name des Kontos (noch nicht vergeben)"), m_name);
    homesColumn->addLayout(nameForm);
    auto* add = new QPushButton(QStringLiteral("Codex-Datenordner hinzufügen…"));
    add->setObjectName(QStringLiteral("addHome"));
    connect(add, &QPushButton::clicked, this, &AgentUsageExtrasSettings::addHome);
    auto* addRow = new QHBoxLayout;
    addRow->addWidget(add);
    addRow->addStretch(1);
    homesColumn->addLayout(addRow);
    m_message = FormText::note(QString());
    m_message->setObjectName(QStringLiteral("message"));
    m_message->hide();
    homesColumn->addWidget(m_message);
    outer->addWidget(homes);
    outer->addWidget(FormText::caption(QStringLiteral(
        "Wähle den gewünschten CODEX_HOME-Ordner oder direkt dessen sessions-Ordner. Nur die Sitzungsdateien werden "
        "gelesen, keine auth.json. Ein Ordner, der auf zwei Wegen gewählt ist (etwa über einen Link), zählt nur einmal. Ist die "
        "Umgebungsvariable CODEX_HOME gesetzt, zählt auch ihr Ordner.")));

    m_quotaBox = new QGroupBox(QStringLiteral("Lokal gemeldete Codex-Limits"));
    m_quotaBox->setObjectName(QStringLiteral("quotas"));
    auto* quotaColumn = new QVBoxLayout(m_quotaBox);
    m_quotas = new QVBoxLayout;
    quotaColumn->addLayout(m_quotas);
    quotaColumn->addWidget(FormText::caption(QStringLiteral(
        "Die Werte stammen aus dem jeweils neuesten lokalen Codex-Ereignis und können veraltet sein. Quellix ruft keine "
        "Kontoseite ab und löst keinen Kontingent-Reset aus.")));
    outer->addWidget(m_quotaBox);

    connect(&m_prefs, &AgentUsageExtrasPreferences::codexHomesChanged, this, &AgentUsageExtrasSettings::rebuildHomes);
    connect(&m_usage, &UsageStore::reportChanged, this, &AgentUsageExtrasSettings::rebuildQuotas);
    rebuildHomes();
    rebuildQuotas();
}

QString AgentUsageExtrasSettings::message() const { return m_message->text(); }

void AgentUsageExtrasSettings::addHome()
{
    const auto picked = m_pick(this);
    if (!picked)
        return;
    const QString folder = QDir::cleanPath(*picked);
    const QString sessions = CodexHomes::sessionsFolder(folder);
    const QList<CodexHome>& homes = m_prefs.codexHomes();
    QStringList resolved;
    QStringList labels;
    for (const auto& entry : UsageScan::resolvedCodexHomes(QDir::homePath(), environmentCodexHome(), homes))
        resolved.append(entry.sessions);
    for (const CodexHome& home : homes)
        labels.append(home.label);
    const auto outcome = UsageExtrasRules::check(QFileInfo(sessions).isDir(), UsageFiles::canonical(sessions), resolved,
                                                 labels, m_name->text());
    if (outcome.refusal) {
        m_message->setText(UsageExtrasRules::description(*outcome.refusal));
        m_message->show();
        return;
    }
    QList<CodexHome> next = homes;
    next.append({QUuid::createUuid(), outcome.label, folder});
    m_prefs.setCodexHomes(next);
    m_name->clear();
    m_message->clear();
    m_message->hide();
    m_usage.refresh();
}

void AgentUsageExtrasSettings::rebuildHomes()
{
    TileCard::clear(m_homes);
    for (const CodexHome& home : m_prefs.codexHomes()) {
        auto* entry = new QWidget;
        entry->setObjectName(QStringLiteral("home"));
        auto* column = new QVBoxLayout(entry);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        auto* row = new QHBoxLayout;
        QLabel* label = FormText::plain(PlainText::visible(home.label));
        label->setObjectName(QStringLiteral("homeLabel"));
        row->addWidget(label);
        row->addStretch(1);
        auto* remove = new QPushButton(QStringLiteral("Entfernen"));
        remove->setObjectName(QStringLiteral("remove"));
        const QUuid id = home.id;
        connect(remove, &QPushButton::clicked, this, [this, id] {
            QList<CodexHome> next = m_prefs.codexHomes();
            next.removeIf([&](const CodexHome& h) { return h.id == id; });
            m_prefs.setCodexHomes(next);
            m_usage.refresh();
        });
        row->addWidget(remove);
        column->addLayout(row);
        QLabel* path = FormText::caption(PlainText::visible(home.path));
        path->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(path);
        m_homes->addWidget(entry);
    }
}

void AgentUsageExtrasSettings::rebuildQuotas()
{
    TileCard::clear(m_quotas);
    const QList<UsageQuota>& quotas = m_usage.report().quotas;
    m_quotaBox->setVisible(!quotas.isEmpty());
    const QLocale locale;
    for (const UsageQuota& quota : quotas) {
        auto* entry = new QWidget;
        auto* form = new QFormLayout(entry);
        form->setContentsMargins(0, 0, 0, 0);
        const QString value = std::isfinite(quota.usedPercent)
            ? locale.toString(quota.usedPercent, 'f', 0) + QStringLiteral(" %")
            : QStringLiteral("– %");
        form->addRow(PlainText::visible(quota.account.value_or(QStringLiteral("Standard"))) + QStringLiteral(" · ")
                         + quota.window,
                     FormText::plain(value));
        if (quota.resets)
            form->addRow(FormText::caption(QStringLiteral("Zurücksetzung: ")
                                           + locale.toString(quota.resets->toLocalTime(), QStringLiteral("d. MMM yyyy, HH:mm"))));
        m_quotas->addWidget(entry);
    }
}
