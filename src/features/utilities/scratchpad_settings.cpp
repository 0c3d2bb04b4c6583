#include "features/utilities/scratchpad_settings.h"

#include "core/prefs.h"
#include "ui/form_text.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ScratchpadSettings::ScratchpadSettings(Prefs& prefs, std::function<void()> open, QWidget* parent)
    : QWidget(parent), m_prefs(prefs)
{
    auto* page = new QVBoxLayout(this);
    auto* box = new QGroupBox(QStringLiteral("Notizen"), this);
    auto* layout = new QVBoxLayout(box);
    m_open = new QPushButton(QStringLiteral("Notizblock öffnen…"), box);
    layout->addWidget(m_open, 0, Qt::AlignLeft);
    layout->addWidget(FormText::note(QStringLiteral(
        "Mehrere automatisch gespeicherte Notizen, Markdown-Vorschau und Export als Text. Gelöschte Notizen landen "
        "als Markdown im Papierkorb.")));
    page->addWidget(box);
    page->addStretch(1);
    connect(m_open, &QPushButton::clicked, this, std::move(open));
    const auto follow = [this] { m_open->setEnabled(m_prefs.modules().contains(Module::scratchpad)); };
    connect(&m_prefs, &Prefs::modulesChanged, this, follow);
    follow();
}
