#include "features/appgrid/app_grid_settings.h"

#include "core/prefs.h"
#include "features/appgrid/app_grid_controller.h"
#include "ui/form_text.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

AppGridSettings::AppGridSettings(QWidget* parent) : AppGridSettings(Prefs::shared(), parent) {}

AppGridSettings::AppGridSettings(Prefs& prefs, QWidget* parent) : QWidget(parent), m_prefs(prefs)
{
    auto* layout = new QVBoxLayout(this);
    auto* box = new QGroupBox(QStringLiteral("Apps"));
    auto* boxLayout = new QVBoxLayout(box);
    m_open = new QPushButton(QStringLiteral("App-Raster öffnen"));
    boxLayout->addWidget(m_open, 0, Qt::AlignLeft);
    boxLayout->addWidget(FormText::note(QStringLiteral("Öffne installierte Apps im Vollbild. Den Kurzbefehl kannst du unter "
                                             "Kurzbefehle ändern.")));
    layout->addWidget(box);
    layout->addStretch(1);
    connect(m_open, &QPushButton::clicked, this, [] { AppGridController::shared().open(); });
    const auto refresh = [this] { m_open->setEnabled(m_prefs.modules().contains(Module::appGrid)); };
    connect(&m_prefs, &Prefs::modulesChanged, this, refresh);
    refresh();
}

