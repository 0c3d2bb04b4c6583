#include "app/welcome_window.h"

#include "kit/count_text.h"
#include "app/coordinator.h"
#include "app/tray_icon.h"
#include "app/windows.h"
#include "core/hot_keys.h"
#include "core/prefs.h"
#include "kit/module_profile.h"
#include "kit/module_selection.h"
#include "kit/permission.h"
#include "kit/setup_permissions.h"
#include "platform/hot_key_session.h"
#include "ui/permission_row.h"
#include "ui/control_action.h"
#include "ui/form_text.h"
#include "ui/symbols.h"
#include "ui/theme.h"
#include "ui/wordmark.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace {

QLabel* symbol(const QString& name, const Symbols::Ink& ink, int size = 18)
{
    auto* label = new QLabel;
    Symbols::setPixmap(label, name, size, ink);
    label->setFixedWidth(size + 4);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QWidget* row(QWidget* icon, QWidget* content)
{
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(icon, 0, Qt::AlignTop);
    layout->addWidget(content, 1);
    return box;
}

QWidget* column(std::initializer_list<QWidget*> parts, int spacing)
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* part : parts)
        layout->addWidget(part);
    return box;
}

QScrollArea* scrolling(QWidget* content)
{
    auto* area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(20, 0, 20, 0);
    layout->addWidget(content);
    layout->addStretch(1);
    area->setWidget(holder);
    return area;
}

} // namespace

const QStringList& WelcomeView::titles()
{
    static const QStringList list{QStringLiteral("Was Quellix kann"), QStringLiteral("Werkzeuge wählen"),
                                  QStringLiteral("Berechtigungen"), QStringLiteral("Bereit")};
    return list;
}

QString WelcomeView::counter(int step) { return QStringLiteral("Schritt %1 von 4").arg(step + 1); }

WelcomeView::WelcomeView(Prefs& prefs, HotKeys& keys, Actions actions, QWidget* parent)
    : QWidget(parent), m_prefs(prefs), m_keys(keys), m_actions(std::move(actions)),
      m_launchAtLogin(m_actions.loginStatus && m_actions.loginStatus())
{
    setFixedSize(560, 600);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 20, 0, 20);
    layout->setSpacing(16);

    auto* header = new QWidget;
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(20, 0, 20, 0);
    headerLayout->setSpacing(8);
    headerLayout->addWidget(Wordmark::view(36, palette().color(QPalette::WindowText)), 0, Qt::AlignLeft);
    m_heading = FormText::weighted(QString(), QFont::DemiBold, 1.5);
    headerLayout->addWidget(m_heading);
    m_counter = FormText::caption(QString());
    headerLayout->addWidget(m_counter);
    m_noticeLabel = FormText::plain(QString());
    m_noticeLabel->setObjectName(QStringLiteral("notice"));
    auto* notice = row(symbol(QStringLiteral("exclamationmark.triangle"), Symbols::Ink::fixed(Palette::danger())), m_noticeLabel);
    notice->setObjectName(QStringLiteral("noticeRow"));
    notice->hide();
    headerLayout->addWidget(notice);
    layout->addWidget(header);

    m_body = new QVBoxLayout;
    layout->addLayout(m_body, 1);

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    layout->addWidget(divider);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(20, 0, 20, 0);
    m_backButton = new QPushButton(QStringLiteral("Zurück"));
    m_primary = new QPushButton;
    m_primary->setDefault(true);
    m_primary->setAutoDefault(true);
    footer->addWidget(m_backButton);
    footer->addStretch(1);
    footer->addWidget(m_primary);
    layout->addLayout(footer);
    ControlAction::onClick(m_backButton, [this] { back(); });
    ControlAction::onClick(m_primary, [this] { advance(); });

    connect(&m_prefs, &Prefs::setupStepChanged, this, &WelcomeView::rebuild);
    // The desktop's answer on global shortcuts may come after the window.
    connect(&m_keys, &HotKeys::sessionChanged, this, &WelcomeView::refreshReach);
    connect(&m_keys, &HotKeys::shortcutsChanged, this, &WelcomeView::refreshReach);
    connect(&m_prefs, &Prefs::setupSelectionChanged, this, [this] {
        // The selection step keeps its controls; the others show the new choice.
        if (m_prefs.setupStep() == 1)
            refreshSelectionMarks();
        else
            rebuild();
    });
    connect(&m_prefs, &Prefs::tilesOnChanged, this, &WelcomeView::rebuild);
    rebuild();
}

void WelcomeView::rebuild()
{
    const int step = std::clamp(m_prefs.setupStep(), 0, 3);
    m_heading->setText(titles().at(step));
    m_counter->setText(counter(step));
    m_backButton->setEnabled(step > 0);
    m_primary->setText(step == 3 ? QStringLiteral("Quellix starten") : QStringLiteral("Weiter"));
    if (m_page) {
        m_body->removeWidget(m_page);
        m_page->hide();
        m_page->deleteLater();
    }
    m_profileMarks.clear();
    m_moduleSwitches.clear();
    switch (step) {
    case 0: m_page = overviewStep(); break;
    case 1: m_page = selectionStep(); break;
    case 2: m_page = permissionsStep(); break;
    default: m_page = readyStep(); break;
    }
    m_body->addWidget(m_page);
    m_shownStep = step;
}

QWidget* WelcomeView::overviewStep()
{
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(FormText::weighted(QStringLiteral("Dein Computer. Deine Werkzeuge."), QFont::DemiBold));
    layout->addWidget(FormText::plain(QStringLiteral("Alles bleibt aus, bis du es einschaltest. Keine Konten, keine Analyse. "
                                          "Im nächsten Schritt wählst du, was wirklich läuft.")));
    const Symbols::Ink accent = Symbols::Ink::accentText();
    m_reach = FormText::plain(QString());
    m_reach->setObjectName(QStringLiteral("reach"));
    refreshReach();
    layout->addWidget(row(symbol(QStringLiteral("menubar.rectangle"), accent), m_reach));
    for (Module::Group group : Module::allGroups()) {
        auto* section = new QWidget;
        auto* sectionLayout = new QVBoxLayout(section);
        sectionLayout->setContentsMargins(0, 0, 0, 0);
        sectionLayout->setSpacing(4);
        sectionLayout->addWidget(FormText::weighted(Module::rawValue(group), QFont::DemiBold));
        for (Module module : Module::allCases()) {
            if (module.group() != group)
                continue;
            sectionLayout->addWidget(
                row(symbol(module.symbol(), accent), column({FormText::plain(module.title()), FormText::caption(module.subtitle())}, 2)));
        }
        layout->addWidget(section);
    }
    return scrolling(content);
}

QString WelcomeView::reachText(bool tray, std::optional<bool> shortcutsWork, const QString& keys)
{
    if (shortcutsWork && *shortcutsWork)
        return (tray ? QStringLiteral("Pulslinie im Infobereich der Leiste, Insel oben am Bildschirm oder %1.")
                     : QStringLiteral("Insel oben am Bildschirm oder %1."))
            .arg(keys);
    const QString ways = tray ? QStringLiteral("Pulslinie im Infobereich der Leiste oder Insel oben am Bildschirm.")
                              : QStringLiteral("Insel oben am Bildschirm.");
    if (!shortcutsWork)
        return ways;
    // No program can take keys here: the desktop's own shortcut settings run
    // the action instead.
    return ways
        + QStringLiteral(" Für ein Tastenkürzel lege in den Tastenkürzeln deines Desktops den Befehl «quellix --action %1» an.")
              .arg(HotKeyActions::rawValue(HotKeyAction::toggleIsland));
}

void WelcomeView::refreshReach()
{
    if (!m_reach)
        return;
    const std::optional<Shortcut> shortcut = m_keys.shortcut(HotKeyAction::toggleIsland);
    m_reach->setText(reachText(TrayIcon::available(), m_keys.shortcutsWork(),
                               (shortcut ? *shortcut : HotKeyActions::defaultShortcut(HotKeyAction::toggleIsland)).display()));
}

QWidget* WelcomeView::selectionStep()
{
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* profiles = new QGroupBox(QStringLiteral("Profile"));
    auto* profilesLayout = new QVBoxLayout(profiles);
    const Symbols::Ink accent = Symbols::Ink::accentText();
    for (ModuleProfile profile : ModuleProfile::allCases()) {
        auto* button = new QPushButton;
        button->setFlat(true);
        button->setAccessibleName(profile.title());
        auto* inner = new QHBoxLayout(button);
        inner->setContentsMargins(6, 4, 6, 4);
        QLabel* title = FormText::weighted(profile.title(), QFont::Medium);
        QLabel* subtitle = FormText::caption(profile.subtitle());
        title->setAttribute(Qt::WA_TransparentForMouseEvents);
        subtitle->setAttribute(Qt::WA_TransparentForMouseEvents);
        QWidget* texts = column({title, subtitle}, 4);
        texts->setAttribute(Qt::WA_TransparentForMouseEvents);
        inner->addWidget(texts, 1);
        QLabel* mark = symbol(QStringLiteral("checkmark.circle.fill"), accent);
        inner->addWidget(mark);
        button->setMinimumHeight(texts->sizeHint().height() + 8);
        const ModuleSet set = profile.modules();
        m_profileMarks << std::pair{set, mark};
        ControlAction::onClick(button, [this, set] { m_prefs.setSetupSelection(set); });
        profilesLayout->addWidget(button);
    }
    profilesLayout->addWidget(FormText::caption(
        QStringLiteral("Wähle ein Profil als Ausgangspunkt oder stelle deine Auswahl unten selbst zusammen.")));
    layout->addWidget(profiles);

    for (const ModuleSelection::Section& section : ModuleSelection::sections(QString())) {
        auto* box = new QGroupBox(section.header);
        auto* boxLayout = new QVBoxLayout(box);
        for (Module module : section.modules) {
            auto* toggle = new QCheckBox(module.title());
            toggle->setToolTip(module.subtitle());
            Symbols::setIcon(toggle, module.symbol(), Symbols::Ink::accentText());
            ControlAction::onToggle(toggle, [this, module](bool on) {
                if (m_prefs.setupSelection().contains(module) != on)
                    m_prefs.setSetupSelection(ModuleSelection::toggled(m_prefs.setupSelection(), module, on));
            });
            m_moduleSwitches << std::pair{module, toggle};
            boxLayout->addWidget(toggle);
            boxLayout->addWidget(FormText::caption(module.subtitle()));
        }
        layout->addWidget(box);
    }
    refreshSelectionMarks();
    return scrolling(content);
}

void WelcomeView::refreshSelectionMarks()
{
    const ModuleSet& selection = m_prefs.setupSelection();
    for (const auto& [set, mark] : std::as_const(m_profileMarks))
        mark->setVisible(set == selection);
    for (const auto& [module, toggle] : std::as_const(m_moduleSwitches)) {
        const QSignalBlocker block(toggle);
        toggle->setChecked(selection.contains(module));
    }
}

QWidget* WelcomeView::permissionsStep()
{
    auto* box = new QGroupBox(QStringLiteral("Nur für deine Auswahl"));
    auto* layout = new QVBoxLayout(box);
    const QList<Permission> needed = SetupPermissions::required(m_prefs.setupSelection(), m_prefs.tilesOn());
    const Symbols::Ink accent = Symbols::Ink::accentText();
    if (needed.isEmpty()) {
        layout->addWidget(row(symbol(QStringLiteral("checkmark.circle"), accent),
                              FormText::plain(QStringLiteral("Deine Auswahl braucht hier keine Freigabe."))));
    }
    bool grants = false;
    bool screenGrant = false;
    for (Permission permission : needed) {
        layout->addWidget(new PermissionRow(permission));
        const bool grantable = PermissionRow::grant(permission).has_value();
        grants |= grantable;
        screenGrant |= grantable && permission == Permission::screenRecording;
    }
    auto* content = new QWidget;
    auto* outer = new QVBoxLayout(content);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(box);
    // What the footer says of granting only where something is granted
    // here: under rows that all need nothing, it would only puzzle.
    QStringList footer;
    if (grants)
        footer << QStringLiteral("Du kannst jede Freigabe überspringen und später erteilen.");
    if (screenGrant)
        footer << QStringLiteral("Nach einer Bildschirmfreigabe kann der Desktop eine neue Anmeldung verlangen.");
    footer << QStringLiteral("Deine Auswahl und dieser Schritt bleiben gespeichert.");
    QLabel* note = FormText::caption(footer.join(QLatin1Char(' ')));
    note->setObjectName(QStringLiteral("permissionsFooter"));
    outer->addWidget(note);
    return scrolling(content);
}

QWidget* WelcomeView::readyStep()
{
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    const Symbols::Ink accent = Symbols::Ink::accentText();
    layout->addWidget(row(symbol(QStringLiteral("checkmark.circle"), accent),
                          FormText::weighted(CountText::of(m_prefs.setupSelection().size(), QStringLiteral("Werkzeug"), QStringLiteral("Werkzeuge")) + QStringLiteral(" ausgewählt"),
                                   QFont::DemiBold)));
    const bool tray = TrayIcon::available();
    layout->addWidget(FormText::plain((tray ? QStringLiteral("Du findest deine Werkzeuge im Infobereich der Leiste. ")
                                            : QStringLiteral("Du findest deine Werkzeuge auf der Insel oben am Bildschirm. "))
                                      + QStringLiteral("Einstellungen › Funktionen bietet Suche, Profile und alle Schalter. "
                                                       "Ausgeschaltete Module behalten ihre Einstellungen.")));
    if (!tray) {
        // Stock GNOME has no tray: its extension brings one. Another desktop's
        // bar shows no program icons until it is given a tray element; the
        // island's menu is the tray's meanwhile.
        const bool gnome = HotKeySession::desktop(qEnvironmentVariable("XDG_CURRENT_DESKTOP")) == HotKeySession::Desktop::gnome;
        const QString meanwhile = QStringLiteral(" Bis dahin öffnet ein Rechtsklick auf die Insel das Quellix-Menü mit "
                                                 "«Einstellungen…» und «Quellix beenden».");
        QLabel* hint = FormText::plain(
            (gnome ? QStringLiteral("Dieser Desktop zeigt keinen Infobereich. Unter GNOME bringt ihn die Erweiterung «AppIndicator "
                                    "and KStatusNotifierItem Support» zurück.")
                   : QStringLiteral("Dieser Desktop zeigt keinen Infobereich: seine Leiste nimmt keine Symbole von Programmen "
                                    "auf. Bietet sie einen als Element an (oft «Infobereich», «Benachrichtigungsfeld» oder "
                                    "«Tray» genannt), füge ihn in ihren Einstellungen hinzu."))
            + meanwhile);
        hint->setObjectName(QStringLiteral("trayHint"));
        layout->addWidget(hint);
    }
    auto* login = new QCheckBox(QStringLiteral("Beim Anmelden öffnen"));
    login->setChecked(m_launchAtLogin);
    // Without a way to register it the choice would change nothing.
    ControlAction::onToggle(login, m_actions.setLogin ? std::function<void(bool)>([this](bool on) { m_launchAtLogin = on; })
                                                      : std::function<void(bool)>());
    layout->addWidget(login);
    if (m_loginError) {
        QLabel* error = FormText::plain(*m_loginError);
        QPalette p = error->palette();
        p.setColor(QPalette::WindowText, Palette::danger());
        error->setPalette(p);
        error->setObjectName(QStringLiteral("loginError"));
        layout->addWidget(error);
    }
    QLabel* last = FormText::plain(QStringLiteral("Berechtigungen und Einstellungen kannst du jederzeit ändern."));
    last->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(last);
    return scrolling(content);
}

void WelcomeView::addNotice(const QString& text)
{
    if (m_notices.contains(text))
        return;
    m_notices << text;
    m_noticeLabel->setText(m_notices.join(QLatin1Char('\n')));
    m_noticeLabel->parentWidget()->show();
}

void WelcomeView::back() { m_prefs.setSetupStep(std::max(0, m_prefs.setupStep() - 1)); }

void WelcomeView::advance()
{
    const int step = m_prefs.setupStep();
    if (step != 3) {
        m_prefs.setSetupStep(step + 1);
        return;
    }
    const bool registered = m_actions.loginStatus && m_actions.loginStatus();
    if (m_actions.setLogin && m_launchAtLogin != registered) {
        m_loginError = m_actions.setLogin(m_launchAtLogin);
        if (m_loginError) {
            rebuild();
            return;
        }
    }
    // The selection goes in before onboarding, since apply() does nothing before.
    m_prefs.setModules(m_prefs.setupSelection());
    m_prefs.setOnboarded(true);
    m_prefs.setSetupStep(0);
    Coordinator::shared().apply();
    Windows::close(Windows::Kind::welcome);
    if (m_prefs.modules().contains(Module::island) && m_actions.openIsland)
        m_actions.openIsland();
}
