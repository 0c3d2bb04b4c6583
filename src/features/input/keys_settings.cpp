#include "features/input/keys_settings.h"

#include "core/prefs.h"
#include "platform/key_watch.h"
#include "ui/permission_row.h"
#include "ui/form_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QSlider>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

KeysSettings::KeysSettings(Prefs& prefs, QWidget* parent) : QWidget(parent), m_prefs(prefs)
{
    auto* layout = new QVBoxLayout(this);
    auto* permission = new QGroupBox(QStringLiteral("Berechtigung"));
    (new QVBoxLayout(permission))->addWidget(new PermissionRow(Permission::accessibility));
    layout->addWidget(permission);
    // Both follow the keys typed in every program, which a Wayland session
    // shows no program.
    const QString notice = KeyWatch::sessionNotice();
    if (!notice.isEmpty())
        layout->addWidget(FormText::failure(notice));

    auto* sounds = new QGroupBox(QStringLiteral("Tastengeräusche"));
    sounds->setEnabled(notice.isEmpty());
    auto* soundLayout = new QFormLayout(sounds);
    m_sounds = new QCheckBox(QStringLiteral("Geräusch bei jedem Tastendruck"));
    soundLayout->addRow(m_sounds);
    m_profile = new QComboBox;
    // All nine: the three recorded sets ship rendered in the package.
    for (const KeySoundProfile p : RawEnum::allCases<KeySoundProfile>())
        m_profile->addItem(KeySoundProfiles::title(p), int(p));
    soundLayout->addRow(QStringLiteral("Klang"), m_profile);
    m_volume = new QSlider(Qt::Horizontal);
    m_volume->setRange(0, 100);
    soundLayout->addRow(QStringLiteral("Lautstärke"), m_volume);
    layout->addWidget(sounds);

    auto* show = new QGroupBox(QStringLiteral("Tasten anzeigen"));
    show->setEnabled(notice.isEmpty());
    auto* inner = new QVBoxLayout(show);
    m_show = new QCheckBox(QStringLiteral("Gedrückte Tasten anzeigen"));
    m_showAll = new QCheckBox(QStringLiteral("Auch normale Tasten (nicht nur Kurzbefehle)"));
    inner->addWidget(m_show);
    inner->addWidget(m_showAll);
    inner->addWidget(FormText::caption(QStringLiteral(
        "Für Präsentationen und Aufnahmen. Tasten werden nie gespeichert. Beides braucht eine X11-Sitzung.")));
    layout->addWidget(show);
    layout->addStretch(1);

    connect(m_sounds, &QCheckBox::toggled, this, [this](bool on) { m_prefs.setKeySounds(on); });
    connect(m_profile, &QComboBox::activated, this, [this](int index) {
        m_prefs.setKeySoundProfile(KeySoundProfile(m_profile->itemData(index).toInt()));
    });
    connect(m_volume, &QSlider::valueChanged, this, [this](int v) { m_prefs.setKeySoundVolume(v / 100.0); });
    connect(&m_prefs, &Prefs::keySoundsChanged, this, &KeysSettings::refresh);
    connect(&m_prefs, &Prefs::keySoundProfileChanged, this, &KeysSettings::refresh);
    connect(m_show, &QCheckBox::toggled, this, [this](bool on) { m_prefs.setShowKeys(on); });
    connect(m_showAll, &QCheckBox::toggled, this, [this](bool on) { m_prefs.setShowAllKeys(on); });
    connect(&m_prefs, &Prefs::showKeysChanged, this, &KeysSettings::refresh);
    connect(&m_prefs, &Prefs::showAllKeysChanged, this, &KeysSettings::refresh);
    refresh();
}

void KeysSettings::refresh()
{
    m_sounds->setChecked(m_prefs.keySounds());
    const int profile = m_profile->findData(int(m_prefs.keySoundProfile()));
    m_profile->setCurrentIndex(profile >= 0 ? profile : m_profile->findData(int(KeySoundProfile::click)));
    {
        const QSignalBlocker block(m_volume);
        m_volume->setValue(int(std::lround(std::clamp(m_prefs.keySoundVolume(), 0.0, 1.0) * 100)));
    }
    m_show->setChecked(m_prefs.showKeys());
    m_showAll->setChecked(m_prefs.showAllKeys());
    m_showAll->setEnabled(m_prefs.showKeys());
}
