#include "features/capture/track_recorder_settings.h"

#include "features/capture/track_recorder.h"
#include "ui/control_action.h"
#include "ui/form_text.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TrackRecorderSettings::TrackRecorderSettings(TrackRecorder& recorder, bool enabled, QWidget* parent)
    : QWidget(parent), m_recorder(recorder), m_enabled(enabled)
{
    setObjectName(QStringLiteral("trackRecorderSettings"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* settings = new QGroupBox(QStringLiteral("Mehrspur-Aufnahme"));
    m_settings = settings;
    auto* s = new QVBoxLayout(settings);
    m_systemAudio = new QCheckBox(QStringLiteral("Systemton als eigene Audiospur"));
    m_microphone = new QCheckBox(QStringLiteral("Mikrofon als eigene Audiospur"));
    m_cursor = new QCheckBox(QStringLiteral("Mauszeiger aufnehmen"));
    ControlAction::onToggle(m_systemAudio, [this](bool on) { m_recorder.setSystemAudio(on); });
    ControlAction::onToggle(m_microphone, [this](bool on) { m_recorder.setMicrophone(on); });
    ControlAction::onToggle(m_cursor, [this](bool on) { m_recorder.setShowsCursor(on); });
    s->addWidget(m_systemAudio);
    s->addWidget(m_microphone);
    s->addWidget(m_cursor);
    s->addWidget(FormText::caption(QStringLiteral(
        "Nimmt den Bildschirm unter dem Mauszeiger mit 30 Bildern pro Sekunde auf. Die MOV-Datei enthält eine Videospur und "
        "bis zu zwei getrennte AAC-Audiospuren. Bei Stille kann eine Audiospur ohne Samples bleiben. Kein automatischer Upload.")));
    layout->addWidget(settings);

    auto* actions = new QGroupBox;
    auto* a = new QVBoxLayout(actions);
    m_stop = new QPushButton(QStringLiteral("Mehrspur-Aufnahme beenden"));
    m_start = new QPushButton(QStringLiteral("Mehrspur-Aufnahme starten"));
    ControlAction::onClick(m_stop, [this] { m_recorder.stop(); });
    ControlAction::onClick(m_start, [this] { m_recorder.start(); });
    a->addWidget(m_stop, 0, Qt::AlignLeft);
    a->addWidget(m_start, 0, Qt::AlignLeft);
    m_progress = new QWidget;
    auto* p = new QHBoxLayout(m_progress);
    p->setContentsMargins(0, 0, 0, 0);
    auto* spinner = new QProgressBar;
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setMaximumWidth(80);
    p->addWidget(spinner);
    p->addWidget(FormText::plain(QStringLiteral("Aufnahme vorbereiten oder abschliessen…")), 1);
    a->addWidget(m_progress);
    m_status = FormText::caption(QString());
    m_status->setObjectName(QStringLiteral("trackRecorderStatus"));
    a->addWidget(m_status);
    auto* last = new QHBoxLayout;
    m_reveal = new QPushButton(QStringLiteral("Aufnahme im Dateimanager zeigen"));
    m_gif = new QPushButton(QStringLiteral("Aufnahme als GIF sichern"));
    ControlAction::onClick(m_reveal, [this] { m_recorder.revealLast(); });
    ControlAction::onClick(m_gif, [this] { m_recorder.exportLastGIF(); });
    last->addWidget(m_reveal);
    last->addWidget(m_gif);
    last->addStretch(1);
    a->addLayout(last);
    layout->addWidget(actions);

    connect(&m_recorder, &TrackRecorder::systemAudioChanged, this, &TrackRecorderSettings::refresh);
    connect(&m_recorder, &TrackRecorder::microphoneChanged, this, &TrackRecorderSettings::refresh);
    connect(&m_recorder, &TrackRecorder::showsCursorChanged, this, &TrackRecorderSettings::refresh);
    connect(&m_recorder, &TrackRecorder::isRecordingChanged, this, &TrackRecorderSettings::refresh);
    connect(&m_recorder, &TrackRecorder::busyChanged, this, &TrackRecorderSettings::refresh);
    connect(&m_recorder, &TrackRecorder::waitingForDesktopChanged, this, &TrackRecorderSettings::refresh);
    connect(&m_recorder, &TrackRecorder::messageChanged, this, &TrackRecorderSettings::refresh);
    connect(&m_recorder, &TrackRecorder::lastChanged, this, &TrackRecorderSettings::refresh);
    refresh();
}

void TrackRecorderSettings::refresh()
{
    const TrackRecorder& r = m_recorder;
    m_systemAudio->setChecked(r.systemAudio());
    m_microphone->setChecked(r.microphone());
    m_cursor->setChecked(r.showsCursor());
    m_settings->setEnabled(m_enabled && !r.isRecording() && !r.busy());
    // While the desktop has yet to share the screen the start can be given up.
    const bool waiting = r.isWaitingForDesktop();
    m_stop->setText(waiting ? QStringLiteral("Mehrspur-Aufnahme wird vorbereitet – abbrechen")
                            : QStringLiteral("Mehrspur-Aufnahme beenden"));
    m_stop->setVisible(r.isRecording() || waiting);
    m_stop->setEnabled(!r.busy() || waiting);
    m_start->setVisible(!r.isRecording() && !waiting);
    m_start->setEnabled(m_enabled && !r.busy());
    m_progress->setVisible(r.busy());
    m_status->setText(r.message());
    m_status->setVisible(!r.message().isEmpty());
    const bool last = r.last().has_value();
    m_reveal->setVisible(last);
    m_gif->setVisible(last);
    m_gif->setEnabled(!r.busy());
}
