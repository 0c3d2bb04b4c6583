#include "features/systemtools/keep_awake_rules_settings.h"

#include "features/systemtools/keep_awake_rules_service.h"
#include "features/systemtools/system_tool_preferences.h"
#include "platform/desktop_entries.h"
#include "ui/control_action.h"
#include "ui/form_text.h"
#include "ui/layouts.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using P = SystemToolPreferences;

struct Rule {
    const char* label;
    bool (P::*get)() const;
    void (P::*set)(bool);
    void (P::*changed)();
};

const Rule kRules[] = {
    {"Solange der Computer am Netzteil hängt", &P::awakeOnPower, &P::setAwakeOnPower, &P::awakeOnPowerChanged},
    {"Solange ein externer Bildschirm verbunden ist", &P::awakeOnDisplay, &P::setAwakeOnDisplay, &P::awakeOnDisplayChanged},
    {"Auch den Bildschirm wach halten", &P::preventDisplaySleep, &P::setPreventDisplaySleep, &P::preventDisplaySleepChanged},
};

} // namespace

KeepAwakeRulesSettings::KeepAwakeRulesSettings(Prefs&, QWidget* parent)
    : KeepAwakeRulesSettings(KeepAwakeRulesService::shared(), SystemToolPreferences::shared(),
                             &KeepAwakeRulesSettings::chooseInstalledApp, parent)
{
}

KeepAwakeRulesSettings::KeepAwakeRulesSettings(KeepAwakeRulesService& service, SystemToolPreferences& prefs,
                                               AppChooser chooser, QWidget* parent)
    : QWidget(parent), m_service(service), m_prefs(prefs), m_chooser(std::move(chooser))
{
    setObjectName(QStringLiteral("keepAwakeRulesSettings"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildTimerBox());
    layout->addWidget(buildRulesBox());
    layout->addStretch(1);

    for (auto signal : {&KeepAwakeRulesService::runningChanged, &KeepAwakeRulesService::activeChanged,
                        &KeepAwakeRulesService::manualUntilChanged, &KeepAwakeRulesService::reasonChanged,
                        &KeepAwakeRulesService::errorChanged})
        connect(&m_service, signal, this, &KeepAwakeRulesSettings::refreshTimer);
    connect(&m_prefs, &P::awakeAppsChanged, this, &KeepAwakeRulesSettings::rebuildApps);
    refreshTimer();
    rebuildApps();
}

QGroupBox* KeepAwakeRulesSettings::buildTimerBox()
{
    auto* timer = new QGroupBox(QStringLiteral("Timer"));
    auto* timerLayout = new QVBoxLayout(timer);
    auto* form = new QFormLayout;
    m_status = FormText::plain(QString());
    m_status->setObjectName(QStringLiteral("status"));
    form->addRow(QStringLiteral("Status"), m_status);
    timerLayout->addLayout(form);

    m_minutes = new QSpinBox;
    m_minutes->setObjectName(QStringLiteral("minutes"));
    m_minutes->setRange(minMinutes, maxMinutes);
    m_minutes->setSingleStep(5);
    m_minutes->setValue(defaultMinutes);
    m_minutes->setSuffix(QStringLiteral(" Minuten"));
    timerLayout->addWidget(m_minutes, 0, Qt::AlignLeft);
    timerLayout->addLayout(buildTimerButtons());

    auto* untilForm = new QFormLayout;
    m_untilLabel = FormText::plain(QStringLiteral("Bis"));
    m_until = FormText::plain(QString());
    m_until->setObjectName(QStringLiteral("until"));
    untilForm->addRow(m_untilLabel, m_until);
    timerLayout->addLayout(untilForm);
    m_error = FormText::failure(QString());
    m_error->setObjectName(QStringLiteral("error"));
    timerLayout->addWidget(m_error);
    return timer;
}

QHBoxLayout* KeepAwakeRulesSettings::buildTimerButtons()
{
    auto* buttons = new QHBoxLayout;
    m_start = new QPushButton(QStringLiteral("Wachhalten starten"));
    m_stop = new QPushButton(QStringLiteral("Timer stoppen"));
    buttons->addWidget(m_start);
    buttons->addWidget(m_stop);
    buttons->addStretch(1);
    ControlAction::onClick(m_start, [this] {
        if (!m_service.running())
            return;
        const int minutes = std::clamp(m_minutes->value(), minMinutes, maxMinutes);
        m_service.setManualUntil(QDateTime::currentDateTime().addSecs(qint64(minutes) * 60));
        m_service.refresh();
    });
    ControlAction::onClick(m_stop, [this] {
        m_service.setManualUntil(std::nullopt);
        m_service.refresh();
    });
    return buttons;
}

QGroupBox* KeepAwakeRulesSettings::buildRulesBox()
{
    auto* rules = new QGroupBox(QStringLiteral("Automatische Regeln"));
    auto* rulesLayout = new QVBoxLayout(rules);
    for (const Rule& r : kRules) {
        auto* box = new QCheckBox(QString::fromUtf8(r.label));
        box->setChecked((m_prefs.*r.get)());
        rulesLayout->addWidget(box);
        ControlAction::onToggle(box, [this, set = r.set](bool on) { (m_prefs.*set)(on); });
        connect(&m_prefs, r.changed, box, [this, box, get = r.get] {
            const QSignalBlocker quiet(box);
            box->setChecked((m_prefs.*get)());
        });
    }
    m_apps = new QVBoxLayout;
    rulesLayout->addLayout(m_apps);
    auto* add = new QPushButton(QStringLiteral("App-Regel hinzufügen…"));
    add->setObjectName(QStringLiteral("addApp"));
    rulesLayout->addWidget(add, 0, Qt::AlignLeft);
    ControlAction::onClick(add, [this] {
        const std::optional<QString> id = m_chooser(this);
        if (!id || id->isEmpty())
            return;
        QSet<QString> apps = m_prefs.awakeApps();
        apps.insert(*id);
        m_prefs.setAwakeApps(apps);
    });
    rulesLayout->addWidget(FormText::caption(QStringLiteral(
        "Eine passende Regel genügt. Beim Ausschalten wird nur die eigene Wachhalte-Sperre freigegeben. "
        "Geschlossener Deckel, manueller Ruhezustand und kritischer Akkustand werden nicht umgangen.")));
    return rules;
}

void KeepAwakeRulesSettings::refreshTimer()
{
    m_status->setText(m_service.active() ? m_service.reason() : QStringLiteral("Nicht aktiv"));
    m_start->setEnabled(m_service.running());
    const std::optional<QDateTime> until = m_service.manualUntil();
    m_stop->setEnabled(until.has_value());
    m_untilLabel->setVisible(until.has_value());
    m_until->setVisible(until.has_value());
    if (until)
        m_until->setText(QLocale().toString(until->time(), QLocale::ShortFormat));
    const std::optional<QString> error = m_service.error();
    m_error->setVisible(error.has_value());
    m_error->setText(error.value_or(QString()));
}

void KeepAwakeRulesSettings::rebuildApps()
{
    Layouts::clear(m_apps);
    QStringList ids = m_prefs.awakeApps().values();
    // By character codes, as the ids are written: not by the user's collation.
    std::sort(ids.begin(), ids.end());
    for (const QString& id : std::as_const(ids)) {
        auto* row = new QHBoxLayout;
        auto* name = FormText::plain(id);
        name->setObjectName(QStringLiteral("app:") + id);
        row->addWidget(name);
        row->addStretch(1);
        auto* remove = new QPushButton(QStringLiteral("Entfernen"));
        remove->setObjectName(QStringLiteral("remove:") + id);
        ControlAction::onClick(remove, [this, id] {
            QSet<QString> apps = m_prefs.awakeApps();
            apps.remove(id);
            m_prefs.setAwakeApps(apps);
        });
        row->addWidget(remove);
        m_apps->addLayout(row);
    }
}

std::optional<QString> KeepAwakeRulesSettings::chooseInstalledApp(QWidget* parent)
{
    const QStringList folders = QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    const QString path = QFileDialog::getOpenFileName(parent, QStringLiteral("App auswählen"),
                                                      folders.isEmpty() ? QString() : folders.constLast(),
                                                      QStringLiteral("Programme (*.desktop)"));
    if (path.isEmpty())
        return std::nullopt;
    // Only an entry of an installed application has an id the rules can match.
    const std::optional<DesktopEntry> entry = DesktopEntries::shared().byFilePath(path);
    if (!entry)
        return std::nullopt;
    return entry->id;
}
