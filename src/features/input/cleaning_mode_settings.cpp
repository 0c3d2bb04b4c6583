#include "features/input/cleaning_mode_settings.h"

#include "core/prefs.h"
#include "features/input/cleaning_mode.h"
#include "ui/permission_row.h"
#include "platform/keyboard_lock.h"
#include "ui/form_text.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CleaningModeSettings::CleaningModeSettings(Prefs& prefs, QWidget* parent)
    : CleaningModeSettings(prefs, CleaningMode::shared(), parent)
{
}

CleaningModeSettings::CleaningModeSettings(Prefs& prefs, CleaningMode& lock, QWidget* parent)
    : QWidget(parent), m_prefs(prefs), m_lock(lock)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new PermissionRow(Permission::accessibility));

    // Under XWayland a grab would lock out X clients only.
    if (const QString notice = KeyboardLock::sessionNotice(); !notice.isEmpty()) {
        layout->addWidget(FormText::failure(notice));
        m_session = false;
    }
    auto* section = new QGroupBox(QStringLiteral("Tastatur reinigen"));
    auto* inner = new QVBoxLayout(section);
    m_start = new QPushButton(QStringLiteral("Für 60 Sekunden starten"));
    m_start->setAutoDefault(false);
    inner->addWidget(m_start, 0, Qt::AlignLeft);
    inner->addWidget(FormText::note(QStringLiteral(
        "Die Tastatur wird vorübergehend blockiert, alle Bildschirme zeigen eine schwarze Fläche. Dreimal Esc oder der "
        "sichtbare Beenden-Knopf gibt sie sofort wieder frei. Die Maus bleibt bedienbar.")));
    m_message = FormText::note(QString());
    inner->addWidget(m_message);
    layout->addWidget(section);
    layout->addStretch(1);

    connect(m_start, &QPushButton::clicked, this, [this] { m_lock.start(); });
    connect(&m_prefs, &Prefs::modulesChanged, this, &CleaningModeSettings::refresh);
    connect(&m_lock, &CleaningMode::messageChanged, this, &CleaningModeSettings::refresh);
    refresh();
}

void CleaningModeSettings::refresh()
{
    m_start->setEnabled(m_session && m_prefs.modules().contains(Module::cleaning));
    m_message->setText(m_lock.message());
    m_message->setVisible(!m_lock.message().isEmpty());
}
