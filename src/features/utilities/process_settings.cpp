#include "features/utilities/process_settings.h"

#include "core/prefs.h"
#include "features/utilities/process_tools.h"
#include "ui/form_text.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

void clearRows(QVBoxLayout* rows)
{
    while (QLayoutItem* item = rows->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
}

QWidget* row(QWidget* parent, const QString& text, const QList<QPushButton*>& buttons)
{
    auto* line = new QWidget(parent);
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(text, line);
    label->setTextFormat(Qt::PlainText);
    // A window title may be long: it wraps rather than widen the page.
    label->setWordWrap(true);
    layout->addWidget(label, 1);
    for (QPushButton* b : buttons) {
        b->setParent(line);
        layout->addWidget(b);
    }
    return line;
}

} // namespace

ProcessSettings::ProcessSettings(Prefs& prefs, QWidget* parent) : ProcessSettings(prefs, ProcessTools::shared(), parent) {}

ProcessSettings::ProcessSettings(Prefs& prefs, ProcessTools& tools, QWidget* parent)
    : QWidget(parent), m_prefs(prefs), m_tools(tools)
{
    auto* page = new QVBoxLayout(this);
    m_refresh = new QPushButton(QStringLiteral("Aktualisieren"), this);
    page->addWidget(m_refresh, 0, Qt::AlignLeft);
    m_message = FormText::note({});
    page->addWidget(m_message);

    m_appsBox = new QGroupBox(QStringLiteral("Apps"), this);
    m_appRows = new QVBoxLayout(m_appsBox);
    page->addWidget(m_appsBox);
    m_portsBox = new QGroupBox(QStringLiteral("Lauschende Netzwerkports"), this);
    m_portRows = new QVBoxLayout(m_portsBox);
    page->addWidget(m_portsBox);
    page->addStretch(1);

    connect(m_refresh, &QPushButton::clicked, &m_tools, &ProcessTools::refresh);
    connect(&m_tools, &ProcessTools::appsChanged, this, &ProcessSettings::fillApps);
    connect(&m_tools, &ProcessTools::portsChanged, this, &ProcessSettings::fillPorts);
    connect(&m_tools, &ProcessTools::messageChanged, this, &ProcessSettings::follow);
    connect(&m_prefs, &Prefs::modulesChanged, this, [this] {
        follow();
        if (moduleOn() && isVisible())
            m_tools.refresh();
    });
    fillApps();
    fillPorts();
    follow();
}

bool ProcessSettings::moduleOn() const { return m_prefs.modules().contains(Module::processes); }

void ProcessSettings::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (moduleOn())
        m_tools.refresh();
}

void ProcessSettings::follow()
{
    const bool on = moduleOn();
    m_refresh->setEnabled(on);
    m_appsBox->setEnabled(on);
    m_portsBox->setEnabled(on);
    m_message->setText(m_tools.message().value_or(QString()));
    m_message->setVisible(m_tools.message().has_value());
}

void ProcessSettings::fillApps()
{
    clearRows(m_appRows);
    for (const RunningApplication& app : m_tools.apps()) {
        auto* quit = new QPushButton(QStringLiteral("Beenden…"));
        auto* force = new QPushButton(QStringLiteral("Sofort…"));
        connect(quit, &QPushButton::clicked, this, [this, app] { m_tools.quit(app, false); });
        connect(force, &QPushButton::clicked, this, [this, app] { m_tools.quit(app, true); });
        const QString text = ProcessTools::appText(app, m_tools.apps());
        quit->setAccessibleName(QStringLiteral("Beenden… ") + text);
        force->setAccessibleName(QStringLiteral("Sofort… ") + text);
        m_appRows->addWidget(row(m_appsBox, text, {quit, force}));
    }
}

void ProcessSettings::fillPorts()
{
    clearRows(m_portRows);
    for (const ListeningPorts::Server& server : m_tools.ports()) {
        auto* stop = new QPushButton(QStringLiteral("Beenden…"));
        stop->setAccessibleName(QStringLiteral("Beenden… ") + QString::number(server.port));
        connect(stop, &QPushButton::clicked, this, [this, server] { m_tools.terminatePort(server); });
        m_portRows->addWidget(row(m_portsBox, ProcessTools::rowText(server), {stop}));
    }
}
