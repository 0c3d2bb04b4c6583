#include "features/utilities/audio_device_settings.h"

#include "core/prefs.h"
#include "features/utilities/audio_devices.h"
#include "ui/form_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

AudioDeviceSettings::AudioDeviceSettings(Prefs& prefs, QWidget* parent)
    : AudioDeviceSettings(prefs, AudioDevices::shared(), parent)
{
}

AudioDeviceSettings::AudioDeviceSettings(Prefs& prefs, AudioDevices& devices, QWidget* parent)
    : QWidget(parent), m_prefs(prefs), m_devices(devices)
{
    auto* page = new QVBoxLayout(this);
    m_outputBox = new QGroupBox(QStringLiteral("Ausgang"), this);
    auto* outForm = new QFormLayout(m_outputBox);
    m_output = new QComboBox(m_outputBox);
    outForm->addRow(QStringLiteral("Ton wiedergeben über"), m_output);
    page->addWidget(m_outputBox);

    m_inputBox = new QGroupBox(QStringLiteral("Mikrofon"), this);
    auto* inForm = new QFormLayout(m_inputBox);
    m_input = new QComboBox(m_inputBox);
    inForm->addRow(QStringLiteral("Eingang"), m_input);
    m_level = new QSlider(Qt::Horizontal, m_inputBox);
    m_level->setRange(0, 1000);
    m_level->setAccessibleName(QStringLiteral("Eingangspegel"));
    inForm->addRow(QStringLiteral("Eingangspegel"), m_level);
    m_mute = new QCheckBox(QStringLiteral("Mikrofon am Gerät stummschalten"), m_inputBox);
    inForm->addRow(m_mute);
    inForm->addRow(FormText::caption(note()));
    page->addWidget(m_inputBox);

    m_refresh = new QPushButton(QStringLiteral("Geräte aktualisieren"), this);
    page->addWidget(m_refresh, 0, Qt::AlignLeft);
    m_message = FormText::note({});
    page->addWidget(m_message);
    m_noServer = FormText::note(QStringLiteral("Kein Tondienst antwortet (PulseAudio oder PipeWire)."));
    page->addWidget(m_noServer);
    page->addStretch(1);

    connect(m_output, &QComboBox::activated, this, [this](int i) {
        m_devices.select(m_output->itemData(i).toUInt(), AudioDevices::Selector::output);
    });
    connect(m_input, &QComboBox::activated, this, [this](int i) {
        m_devices.select(m_input->itemData(i).toUInt(), AudioDevices::Selector::input);
    });
    connect(m_level, &QSlider::valueChanged, this, [this](int v) {
        if (!m_filling)
            m_devices.writeInput(AudioDevices::InputProperty::volume, static_cast<float>(v) / 1000.0f);
    });
    // One refresh when a drag ends; the store reads the lists afresh after
    // its last write anyway.
    connect(m_level, &QSlider::sliderReleased, this, [this] { fill(); });
    connect(m_mute, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_filling)
            m_devices.writeInput(AudioDevices::InputProperty::mute, on ? 1.0f : 0.0f);
    });
    connect(m_refresh, &QPushButton::clicked, &m_devices, &AudioDevices::refresh);
    for (auto signal : {&AudioDevices::devicesChanged, &AudioDevices::messageChanged, &AudioDevices::inputLevelChanged,
                        &AudioDevices::inputMutedChanged, &AudioDevices::selectedInputChanged,
                        &AudioDevices::selectedOutputChanged})
        connect(&m_devices, signal, this, &AudioDeviceSettings::fill);
    connect(&m_prefs, &Prefs::modulesChanged, this, &AudioDeviceSettings::fill);
    fill();
}

QString AudioDeviceSettings::note()
{
    return QStringLiteral("Nicht jedes Gerät bietet diese Regler. Hardware-Stummschaltung ist keine Datenschutzsperre "
                          "für alle Apps oder andere Mikrofone.");
}

bool AudioDeviceSettings::moduleOn() const
{
    return m_prefs.modules().contains(Module::audioDevices);
}

void AudioDeviceSettings::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (moduleOn())
        m_devices.refresh();
}

void AudioDeviceSettings::fill()
{
    m_filling = true;
    auto picker = [this](QComboBox* box, bool output, quint32 selected) {
        box->clear();
        box->addItem(QStringLiteral("Kein Gerät"), 0U);
        for (const AudioDevices::Device& d : m_devices.devices())
            if (output ? d.output : d.input)
                box->addItem(d.name, d.id);
        box->setCurrentIndex(std::max(box->findData(selected), 0));
    };
    picker(m_output, true, m_devices.selectedOutput());
    picker(m_input, false, m_devices.selectedInput());
    if (!m_level->isSliderDown())
        m_level->setValue(static_cast<int>(std::lround(m_devices.inputLevel() * 1000.0f)));
    m_mute->setChecked(m_devices.inputMuted());
    const bool on = moduleOn();
    m_outputBox->setEnabled(on);
    m_inputBox->setEnabled(on);
    m_refresh->setEnabled(on);
    m_level->setEnabled(m_devices.canSetInput(AudioDevices::InputProperty::volume));
    m_mute->setEnabled(m_devices.canSetInput(AudioDevices::InputProperty::mute));
    m_message->setText(m_devices.message().value_or(QString()));
    m_message->setVisible(m_devices.message().has_value());
    m_noServer->setVisible(!m_devices.available());
    m_filling = false;
}
