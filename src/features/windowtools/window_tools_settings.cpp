#include "features/windowtools/window_tools_settings.h"

#include "core/prefs.h"
#include "features/windowtools/spaces_order_controller.h"
#include "features/windowtools/window_tool_preferences.h"
#include "features/windowtools/window_tools.h"
#include "ui/form_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace {

using DockClickAction = WindowToolPreferences::DockClickAction;

QGroupBox* section(const QString& title, QVBoxLayout*& inner)
{
    auto* box = new QGroupBox(title);
    inner = new QVBoxLayout(box);
    return box;
}

} // namespace

WindowToolsSettings::WindowToolsSettings(Prefs& prefs, QWidget* parent)
    : WindowToolsSettings(prefs, WindowToolPreferences::shared(), WindowTools::shared(), parent)
{
}

WindowToolsSettings::WindowToolsSettings(Prefs& prefs, WindowToolPreferences& tools, WindowTools& controller,
                                         QWidget* parent)
    : QWidget(parent), m_prefs(prefs), m_tools(tools), m_controller(controller)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildAccess());
    layout->addWidget(buildSwitcher());
    layout->addWidget(buildTaskbar());
    layout->addWidget(buildWindowControl());
    layout->addWidget(buildSpaces());
    layout->addWidget(buildExclusions());
    layout->addStretch(1);
    m_controls = {m_switcher, m_previews, m_dockPreview, m_dockClick, m_focus, m_edge, m_drag, m_delay, m_fixedSpaces, m_excluded};
    connectControls();
    refresh();
}

QGroupBox* WindowToolsSettings::buildAccess()
{
    QVBoxLayout* s = nullptr;
    QGroupBox* box = section(QStringLiteral("Berechtigungen"), s);
    m_access = FormText::plain(QString());
    s->addWidget(m_access);
    s->addWidget(FormText::caption(QStringLiteral("Die Fenster anderer Programme liest und steuert Quellix über den Fenstermanager; "
                                                  "unter X11 braucht es dafür keine Freigabe.")));
    return box;
}

QGroupBox* WindowToolsSettings::buildSwitcher()
{
    QVBoxLayout* s = nullptr;
    QGroupBox* box = section(QStringLiteral("Apps und Fenster"), s);
    m_switcher = new QCheckBox(QStringLiteral("App- und Fensterwechsler"));
    m_previews = new QCheckBox(QStringLiteral("Fensterbilder anzeigen"));
    m_openSwitcher = new QPushButton(QStringLiteral("Fensterwechsler öffnen…"));
    m_openSwitcher->setAutoDefault(false);
    s->addWidget(m_switcher);
    s->addWidget(m_previews);
    s->addWidget(m_openSwitcher, 0, Qt::AlignLeft);
    s->addWidget(FormText::caption(QStringLiteral("Apps und einzelne Fenster suchen, nach Bildschirm filtern und per Doppelklick oder "
                                                  "Öffnen aktivieren. Rechtsklick bietet Minimieren, normales Schliessen und "
                                                  "Anordnen. Minimierte Fenster haben unter Umständen kein verfügbares Bild.")));
    return box;
}

QGroupBox* WindowToolsSettings::buildTaskbar()
{
    QVBoxLayout* s = nullptr;
    QGroupBox* box = section(QStringLiteral("Leiste"), s);
    m_dockPreview = new QCheckBox(QStringLiteral("Fenster beim Zeigen auf einen Leistenknopf zeigen"));
    m_dockClick = new QComboBox;
    for (DockClickAction action : RawEnum::allCases<DockClickAction>())
        m_dockClick->addItem(WindowToolPreferences::title(action), int(action));
    m_dockClick->setAccessibleName(QStringLiteral("Klick auf aktive App"));
    s->addWidget(m_dockPreview);
    s->addWidget(FormText::plain(QStringLiteral("Klick auf aktive App")));
    s->addWidget(m_dockClick);
    m_taskbarNote = FormText::note(QStringLiteral("Keine Leiste mit Fensterknöpfen gefunden. Vorschau und Klick brauchen eine "
                                                  "Leiste, die ihre Knöpfe meldet, etwa xfce4-panel, MATE oder KDE Plasma."));
    s->addWidget(m_taskbarNote);
    s->addWidget(FormText::caption(QStringLiteral("Nur ein Klick auf den Knopf einer bereits aktiven App erhält die gewählte "
                                                  "Zusatzaktion. Das normale Verhalten der Leiste bleibt erhalten.")));
    return box;
}

QGroupBox* WindowToolsSettings::buildWindowControl()
{
    QVBoxLayout* s = nullptr;
    QGroupBox* box = section(QStringLiteral("Fenstersteuerung"), s);
    m_focus = new QCheckBox(QStringLiteral("Fenster folgt dem Mausfokus"));
    m_edge = new QCheckBox(QStringLiteral("An Bildschirmrändern einrasten"));
    m_drag = new QCheckBox(QStringLiteral("Mit Alt und Ziehen Fenster verschieben"));
    m_delay = new QSlider(Qt::Horizontal);
    m_delay->setRange(2, 20); // tenths of a second
    m_delay->setAccessibleName(QStringLiteral("Hover-Verzögerung"));
    m_delayText = FormText::caption(QString());
    s->addWidget(m_focus);
    s->addWidget(m_edge);
    s->addWidget(m_drag);
    s->addWidget(FormText::plain(QStringLiteral("Hover-Verzögerung")));
    s->addWidget(m_delay);
    s->addWidget(m_delayText);
    s->addWidget(FormText::caption(QStringLiteral("Im Wechsler gibt es die Wiederherstellung der vorherigen Grösse, "
                                                  "Drittel-Anordnungen und den Sprung auf den nächsten Bildschirm. Randziele: "
                                                  "links/rechts halbe Breite, oben nutzbare Bildschirmfläche. Alt-Ziehen "
                                                  "verschiebt das Fenster über den Fenstermanager; der Alt-Klick wird dabei "
                                                  "nicht an App-Inhalte weitergegeben.")));
    return box;
}

QGroupBox* WindowToolsSettings::buildSpaces()
{
    QVBoxLayout* s = nullptr;
    QGroupBox* box = section(QStringLiteral("Arbeitsflächen"), s);
    m_fixedSpaces = new QCheckBox(QStringLiteral("Arbeitsflächen in fester Reihenfolge halten"));
    m_spacesHelp = FormText::caption(QStringLiteral(
        "Schaltet die dynamischen Arbeitsflächen von GNOME aus, damit eine leer gewordene Arbeitsfläche bleibt und die "
        "übrigen nicht nachrücken. Die vorherige Einstellung wird gesichert und beim Ausschalten wiederhergestellt. "
        "GNOME übernimmt sie sofort; es werden keine Fenster verschoben."));
    m_spacesNotice = FormText::note(SpacesOrderController::keepsItselfText());
    s->addWidget(m_fixedSpaces);
    s->addWidget(m_spacesHelp);
    s->addWidget(m_spacesNotice);
    return box;
}

QGroupBox* WindowToolsSettings::buildExclusions()
{
    QVBoxLayout* s = nullptr;
    QGroupBox* box = section(QStringLiteral("Ausnahmen"), s);
    m_excluded = new QPlainTextEdit;
    m_excluded->setPlaceholderText(QStringLiteral("App-IDs oder Fensterklassen, eine pro Zeile"));
    m_excluded->setAccessibleName(QStringLiteral("Ausnahmen"));
    m_excluded->setTabChangesFocus(true);
    const int line = QFontMetrics(m_excluded->font()).lineSpacing();
    m_excluded->setMinimumHeight(2 * line + 12);
    m_excluded->setMaximumHeight(5 * line + 12);
    m_excluded->setPlainText(m_tools.excludedApps());
    s->addWidget(m_excluded);
    m_message = FormText::note(QString());
    s->addWidget(m_message);
    return box;
}

void WindowToolsSettings::connectControls()
{
    connect(m_switcher, &QCheckBox::toggled, &m_tools, &WindowToolPreferences::setSwitcherEnabled);
    connect(m_previews, &QCheckBox::toggled, &m_tools, &WindowToolPreferences::setPreviewImagesEnabled);
    connect(m_dockPreview, &QCheckBox::toggled, &m_tools, &WindowToolPreferences::setDockPreviewEnabled);
    connect(m_focus, &QCheckBox::toggled, &m_tools, &WindowToolPreferences::setFocusFollowsMouse);
    connect(m_edge, &QCheckBox::toggled, &m_tools, &WindowToolPreferences::setEdgeSnapEnabled);
    connect(m_drag, &QCheckBox::toggled, &m_tools, &WindowToolPreferences::setModifierDragEnabled);
    connect(m_fixedSpaces, &QCheckBox::toggled, &m_tools, &WindowToolPreferences::setFixedSpaces);
    connect(m_dockClick, &QComboBox::activated, this,
            [this](int index) { m_tools.setDockClickAction(DockClickAction(m_dockClick->itemData(index).toInt())); });
    connect(m_delay, &QSlider::valueChanged, this, [this](int tenths) { m_tools.setHoverDelay(tenths / 10.0); });
    connect(m_excluded, &QPlainTextEdit::textChanged, this, [this] { m_tools.setExcludedApps(m_excluded->toPlainText()); });
    connect(m_openSwitcher, &QPushButton::clicked, &m_controller, &WindowTools::openSwitcher);
    connect(&m_tools, &WindowToolPreferences::changed, this, &WindowToolsSettings::refresh);
    connect(&m_controller, &WindowTools::activeChanged, this, &WindowToolsSettings::refresh);
    connect(&m_controller, &WindowTools::messageChanged, this, &WindowToolsSettings::refresh);
    connect(&m_prefs, &Prefs::modulesChanged, this, &WindowToolsSettings::refresh);
}

QString WindowToolsSettings::delayText(double seconds)
{
    return QString::number(seconds, 'f', 1) + QStringLiteral(" Sekunden");
}

QString WindowToolsSettings::paneMessage() const
{
    const QString message = m_controller.messageText();
    if (message != WindowTools::switcherOffText())
        return message;
    // The sentence that sends the user to this page, said on the page itself.
    if (!m_tools.switcherEnabled())
        return QStringLiteral("Der App- und Fensterwechsler ist ausgeschaltet: oben einschalten.");
    return QStringLiteral("Die Fensterwerkzeuge laufen nicht: unter Einstellungen › Funktionen einschalten.");
}

void WindowToolsSettings::refresh()
{
    const bool on = m_prefs.modules().contains(Module::windowTools);
    for (QWidget* w : std::as_const(m_controls))
        w->setEnabled(on);
    auto set = [](QCheckBox* box, bool value) {
        const QSignalBlocker block(box);
        box->setChecked(value);
    };
    set(m_switcher, m_tools.switcherEnabled());
    set(m_previews, m_tools.previewImagesEnabled());
    set(m_dockPreview, m_tools.dockPreviewEnabled());
    set(m_focus, m_tools.focusFollowsMouse());
    set(m_edge, m_tools.edgeSnapEnabled());
    set(m_drag, m_tools.modifierDragEnabled());
    set(m_fixedSpaces, m_tools.fixedSpaces());
    const bool ownOrder = m_controller.spacesOrder().available();
    m_fixedSpaces->setVisible(ownOrder);
    m_spacesHelp->setVisible(ownOrder);
    m_spacesNotice->setVisible(!ownOrder);
    {
        const QSignalBlocker block(m_dockClick);
        m_dockClick->setCurrentIndex(m_dockClick->findData(int(m_tools.dockClickAction())));
    }
    {
        const QSignalBlocker block(m_delay);
        m_delay->setValue(int(std::lround(m_tools.hoverDelay() * 10)));
    }
    m_delayText->setText(delayText(m_tools.hoverDelay()));
    m_openSwitcher->setEnabled(m_controller.active() && m_tools.switcherEnabled());
    const bool available = m_controller.available();
    m_access->setText(available ? QStringLiteral("Fenster anderer Programme: lesbar und steuerbar")
                                : QStringLiteral("Fensterwerkzeuge brauchen eine X11-Sitzung."));
    m_taskbarNote->setVisible(available && !m_controller.taskbarFound());
    m_message->setText(paneMessage());
    m_message->setVisible(m_controller.message().has_value());
}
