#include "features/devbar/dev_bar_settings.h"

#include "core/prefs.h"
#include "ui/form_text.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

DevBarSettings::DevBarSettings(QWidget* parent) : DevBarSettings(Prefs::shared(), parent) {}

DevBarSettings::DevBarSettings(Prefs& prefs, QWidget* parent) : QWidget(parent), m_prefs(prefs)
{
    auto* layout = new QVBoxLayout(this);
    auto* box = new QGroupBox(QStringLiteral("Projekt"));
    auto* form = new QFormLayout(box);
    m_project = new QLineEdit(m_prefs.devProject().value_or(QString()));
    form->addRow(QStringLiteral("Lokaler Projektordner"), m_project);
    form->addRow(FormText::note(QStringLiteral("Das Quellix-Menü zeigt den Git-Branch dieses Ordners und laufende lokale "
                                     "Entwicklungsserver.")));
    layout->addWidget(box);
    layout->addStretch(1);
    // Every keystroke is stored as typed; an empty field clears the setting.
    connect(m_project, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_prefs.setDevProject(text.isEmpty() ? std::nullopt : std::optional<QString>(text));
    });
}
