#include "features/meeting/meeting_settings.h"

#include "core/prefs.h"
#include "ui/form_text.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

MeetingSettings::MeetingSettings(Prefs& prefs, QWidget* parent) : QWidget(parent), m_prefs(prefs)
{
    auto* page = new QVBoxLayout(this);
    auto* section = new QGroupBox(QStringLiteral("Besprechung"), this);
    auto* layout = new QVBoxLayout(section);
    m_notes = new QCheckBox(QStringLiteral("Besprechung zusätzlich als Notiz (HTML) neben der Datei ablegen"), section);
    m_notes->setObjectName(QStringLiteral("meetingNotes"));
    m_notes->setChecked(m_prefs.meetingToNotes());
    connect(m_notes, &QCheckBox::toggled, this, [this](bool on) { m_prefs.setMeetingToNotes(on); });
    connect(&m_prefs, &Prefs::meetingToNotesChanged, this, [this] {
        const QSignalBlocker quiet(m_notes);
        m_notes->setChecked(m_prefs.meetingToNotes());
    });
    layout->addWidget(m_notes);
    layout->addWidget(FormText::caption(QStringLiteral(
        "Dein Mikrofon («Ich») und der Ton des Computers («Andere») werden auf diesem Computer in Text umgewandelt "
        "und als Datei in Dokumente › Quellix Besprechungen gesichert. Solange mitgeschrieben wird, spielt Quellix "
        "keine eigenen Töne. Sag allen Beteiligten, dass du mitschreibst.")));
    page->addWidget(section);
    page->addStretch(1);
}
