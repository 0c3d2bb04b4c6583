#include "features/input/input_tools_settings.h"

#include "core/prefs.h"
#include "ui/form_text.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

InputToolsSettings::InputToolsSettings(Prefs& prefs, QWidget* parent) : QWidget(parent), m_prefs(prefs)
{
    auto* layout = new QVBoxLayout(this);
    m_behaviour = new QGroupBox(QStringLiteral("Verhalten"));
    auto* inner = new QVBoxLayout(m_behaviour);
    m_acceleration = new QCheckBox(QStringLiteral("Mausbeschleunigung aus, bisheriger Wert beim Ausschalten zurück"));
    inner->addWidget(m_acceleration);
    inner->addWidget(FormText::caption(QStringLiteral(
        "Die Mausbeschleunigung nutzt das flache Profil von libinput für jedes Zeigegerät; das bisherige Profil wird "
        "gesichert und beim Ausschalten zurückgegeben, auch nach einem Absturz beim nächsten Start.")));
    layout->addWidget(m_behaviour);
    layout->addStretch(1);

    connect(m_acceleration, &QCheckBox::toggled, this, [this](bool on) {
        m_prefs.updateInputRules([on](InputRules& rules) { rules.disableMouseAcceleration = on; });
    });
    connect(&m_prefs, &Prefs::inputRulesChanged, this, &InputToolsSettings::refresh);
    connect(&m_prefs, &Prefs::modulesChanged, this, &InputToolsSettings::refresh);
    refresh();
}

void InputToolsSettings::refresh()
{
    m_behaviour->setEnabled(m_prefs.modules().contains(Module::mouse));
    m_acceleration->setChecked(m_prefs.inputRules().disableMouseAcceleration);
}
