#include "features/input/keys_settings.h"

#include "core/prefs.h"
#include "settings/permission_row.h"
#include "ui/form_text.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

KeysSettings::KeysSettings(Prefs& prefs, QWidget* parent) : QWidget(parent), m_prefs(prefs)
{
    auto* layout = new QVBoxLayout(this);
    auto* permission = new QGroupBox(QStringLiteral("Berechtigung"));
    (new QVBoxLayout(permission))->addWidget(new PermissionRow(Permission::accessibility));
    layout->addWidget(permission);

    auto* show = new QGroupBox(QStringLiteral("Tasten anzeigen"));
    auto* inner = new QVBoxLayout(show);
    m_show = new QCheckBox(QStringLiteral("Gedrückte Tasten anzeigen"));
    m_showAll = new QCheckBox(QStringLiteral("Auch normale Tasten (nicht nur Kurzbefehle)"));
    inner->addWidget(m_show);
    inner->addWidget(m_showAll);
    inner->addWidget(FormText::caption(QStringLiteral(
        "Für Präsentationen und Aufnahmen. Tasten werden nie gespeichert. Beides braucht die Bedienungshilfen-Berechtigung.")));
    layout->addWidget(show);
    layout->addStretch(1);

    connect(m_show, &QCheckBox::toggled, this, [this](bool on) { m_prefs.setShowKeys(on); });
    connect(m_showAll, &QCheckBox::toggled, this, [this](bool on) { m_prefs.setShowAllKeys(on); });
    connect(&m_prefs, &Prefs::showKeysChanged, this, &KeysSettings::refresh);
    connect(&m_prefs, &Prefs::showAllKeysChanged, this, &KeysSettings::refresh);
    refresh();
}

void KeysSettings::refresh()
{
    m_show->setChecked(m_prefs.showKeys());
    m_showAll->setChecked(m_prefs.showAllKeys());
    m_showAll->setEnabled(m_prefs.showKeys());
}
