#include "features/voice/voice_settings.h"

#include "features/voice/voice_controller.h"
#include "platform/audio_server.h"
#include "ui/form_text.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

VoiceSettings::VoiceSettings(VoiceController& voice, AudioServer& sound, Recognizer& recognizer, QWidget* parent)
    : QWidget(parent), m_voice(voice), m_sound(sound), m_engine(recognizer)
{
    auto* layout = new QVBoxLayout(this);

    auto* how = new QGroupBox(QStringLiteral("So geht’s"), this);
    auto* howLayout = new QVBoxLayout(how);
    auto* chords = new QFormLayout;
    chords->addRow(QStringLiteral("Diktieren"), FormText::plain(QStringLiteral("Strg+Alt halten")));
    chords->addRow(QStringLiteral("Befehl"), FormText::plain(QStringLiteral("Strg+Super halten")));
    howLayout->addLayout(chords);
    howLayout->addWidget(FormText::note(QStringLiteral(
        "Befehle: «Öffne Firefox», «Suche auf YouTube nach …», «Suche nach …», «Füge zur Liste hinzu: …», "
        "«Fokus starten», «Dunkelmodus an/aus».")));
    howLayout->addWidget(FormText::caption(QStringLiteral(
        "Nutzt die Spracherkennung auf diesem Computer (die Adresse steht auf der Seite «Assistent»). Der Ton wird nie "
        "gespeichert. Füllwörter wie «ähm» werden entfernt. Diktierter Text wird über die Zwischenablage eingefügt; deren "
        "Inhalt wird danach wiederhergestellt. Eine andere Taste, bevor etwas erkannt wurde, bricht ab: so bleiben "
        "Kurzbefehle wie Strg+Alt+T frei.")));
    layout->addWidget(how);

    auto* needs = new QGroupBox(QStringLiteral("Berechtigungen"), this);
    auto* needsLayout = new QFormLayout(needs);
    m_microphone = FormText::plain(QString(), needs);
    m_microphone->setObjectName(QStringLiteral("microphone"));
    m_recognizer = FormText::plain(QString(), needs);
    m_recognizer->setObjectName(QStringLiteral("speech"));
    m_keys = FormText::plain(QString(), needs);
    m_keys->setObjectName(QStringLiteral("accessibility"));
    for (QLabel* label : {m_microphone, m_recognizer, m_keys})
        label->setWordWrap(true);
    needsLayout->addRow(QStringLiteral("Mikrofon"), m_microphone);
    needsLayout->addRow(QStringLiteral("Spracherkennung"), m_recognizer);
    needsLayout->addRow(QStringLiteral("Tasten"), m_keys);
    layout->addWidget(needs);
    layout->addStretch(1);

    connect(&m_sound, &AudioServer::changed, this, &VoiceSettings::refresh);
    connect(&m_sound, &AudioServer::connectedChanged, this, &VoiceSettings::refresh);
    m_engine.watch(this, [this] { refresh(); });
    m_engine.refresh();
    refresh();
}

void VoiceSettings::refresh()
{
    QString microphone;
    if (m_sound.connected()) {
        const QString chosen = m_sound.defaultSource();
        for (const AudioDevice& device : m_sound.devices()) {
            if (device.output || device.monitor)
                continue;
            if (microphone.isEmpty() || device.name == chosen)
                microphone = device.description.isEmpty() ? device.name : device.description;
        }
    }
    m_microphone->setText(!m_sound.connected() ? QStringLiteral("⚠ Der Tonserver antwortet nicht.")
                          : microphone.isEmpty() ? QStringLiteral("⚠ Kein Mikrofon gefunden.")
                                                 : QStringLiteral("✓ ") + microphone);
    m_recognizer->setText(m_engine.available() ? QStringLiteral("✓ Die Spracherkennung antwortet.")
                                               : QStringLiteral("⚠ ") + m_engine.reason());
    const QString notice = m_voice.notice();
    m_keys->setText(!notice.isEmpty()          ? QStringLiteral("⚠ ") + notice
                    : m_voice.isWatching() ? QStringLiteral("✓ Quellix sieht die Stimm-Tasten in allen Programmen (X11).")
                                           : QStringLiteral("Wirkt, sobald «Stimme» eingeschaltet ist."));
}
