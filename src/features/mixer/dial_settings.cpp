#include "features/mixer/dial_settings.h"

#include "core/prefs.h"
#include "features/mixer/rules/mixer_plan.h"
#include "features/utilities/audio_devices.h"
#include "features/mixer/app_mixer.h"
#include "features/mixer/dial_controller.h"
#include "ui/form_text.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

DialSettings::DialSettings(Prefs& prefs, QWidget* parent) : DialSettings(prefs, AudioDevices::shared(), parent) {}

DialSettings::DialSettings(Prefs& prefs, AudioDevices& devices, QWidget* parent)
    : QWidget(parent), m_prefs(prefs), m_devices(devices)
{
    auto* page = new QVBoxLayout(this);
    // Without the pointer at the edge the dial never opens: its edge and the
    // favourites' outputs, which only the running dial applies, would
    // change nothing.
    const QString notice = DialController::sessionNotice();
    if (!notice.isEmpty())
        page->addWidget(FormText::failure(notice));
    auto* edgeBox = new QGroupBox(this);
    edgeBox->setEnabled(notice.isEmpty());
    auto* edgeLayout = new QVBoxLayout(edgeBox);
    auto* row = new QHBoxLayout;
    row->addWidget(FormText::plain(QStringLiteral("Bildschirmrand")));
    row->addStretch(1);
    m_edge = new QButtonGroup(this);
    for (const auto& [title, left] : {std::pair{QStringLiteral("Links"), true}, std::pair{QStringLiteral("Rechts"), false}}) {
        auto* b = new QPushButton(title, edgeBox);
        b->setCheckable(true);
        b->setChecked(m_prefs.dialLeftEdge() == left);
        m_edge->addButton(b, left ? 1 : 0);
        row->addWidget(b);
    }
    m_edge->setExclusive(true);
    connect(m_edge, &QButtonGroup::idClicked, this, [this](int id) { m_prefs.setDialLeftEdge(id == 1); });
    connect(&m_prefs, &Prefs::dialLeftEdgeChanged, this, [this] {
        m_edge->button(m_prefs.dialLeftEdge() ? 1 : 0)->setChecked(true);
    });
    edgeLayout->addLayout(row);
    page->addWidget(edgeBox);
    if (notice.isEmpty())
        page->addWidget(FormText::caption(footer()));

    auto* favBox = new QGroupBox(QStringLiteral("Favoriten und Ausgang"), this);
    favBox->setEnabled(notice.isEmpty());
    m_favourites = new QVBoxLayout(favBox);
    page->addWidget(favBox);
    page->addStretch(1);

    connect(&m_prefs, &Prefs::mixerMemoryChanged, this, &DialSettings::rebuild);
    connect(&m_devices, &AudioDevices::devicesChanged, this, &DialSettings::rebuild);
    rebuild();
}

QString DialSettings::footer()
{
    return QStringLiteral(
        "Führe die Maus an den Rand, auf Höhe der Lasche. Lautstärke und Ausgang pro App brauchen einen laufenden "
        "Tondienst (PulseAudio oder PipeWire); es wird nichts aufgenommen. Bildschirm- und "
        "Tastaturhelligkeit regelt er nicht: Der Desktop bietet dafür keine gemeinsame Schnittstelle.");
}

QString DialSettings::appName(const QString& appId)
{
    const auto entry = AppMixer::entryOf(appId);
    return entry && !entry->name.isEmpty() ? entry->name : appId;
}

void DialSettings::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_devices.refresh();
}

void DialSettings::chooseOutput(const QString& appId, const QString& uid)
{
    MixerMemory memory = m_prefs.mixerMemory();
    if (const auto s = MixerPlan::storedOutput(uid))
        memory.outputs.insert(appId, *s);
    else
        memory.outputs.remove(appId);
    m_prefs.setMixerMemory(memory);
}

void DialSettings::remove(const QString& appId)
{
    MixerMemory memory = m_prefs.mixerMemory();
    memory.favorites.removeAll(appId);
    m_prefs.setMixerMemory(memory);
}

void DialSettings::rebuild()
{
    while (QLayoutItem* item = m_favourites->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    const MixerMemory memory = m_prefs.mixerMemory();
    if (memory.favorites.isEmpty()) {
        m_favourites->addWidget(FormText::note(QStringLiteral("Im Rand-Regler mit dem Stern merken.")));
        return;
    }
    for (const QString& id : memory.favorites) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("favourite"));
        row->setProperty("appId", id);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(FormText::plain(appName(id)), 1);
        auto* picker = new QComboBox(row);
        picker->setAccessibleName(QStringLiteral("Ausgang"));
        picker->addItem(QStringLiteral("Systemstandard"), QString());
        for (const AudioDevices::Device& d : m_devices.devices())
            if (d.output && d.uid)
                picker->addItem(d.name, *d.uid);
        const QString current = memory.outputs.value(id);
        int index = picker->findData(current);
        if (index < 0 && !current.isEmpty()) {
            // A device that is not connected now keeps its place in the memory.
            picker->addItem(current, current);
            index = picker->count() - 1;
        }
        picker->setCurrentIndex(std::max(index, 0));
        connect(picker, &QComboBox::activated, this,
                [this, id, picker](int i) { chooseOutput(id, picker->itemData(i).toString()); });
        h->addWidget(picker);
        auto* remove = new QPushButton(QStringLiteral("Entfernen"), row);
        connect(remove, &QPushButton::clicked, this, [this, id] { this->remove(id); });
        h->addWidget(remove);
        m_favourites->addWidget(row);
    }
}
