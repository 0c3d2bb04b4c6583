#include "settings/feature_settings.h"

#include "core/prefs.h"
#include "settings/settings_panes.h"
#include "ui/form_text.h"
#include "ui/symbols.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

FeatureSettings::FeatureSettings(Prefs& prefs, SettingsShell& shell, QWidget* parent)
    : QWidget(parent), m_prefs(prefs), m_shell(shell)
{
    auto* layout = new QVBoxLayout(this);
    auto* search = new QGroupBox;
    auto* searchLayout = new QVBoxLayout(search);
    m_search = new QLineEdit;
    m_search->setPlaceholderText(QStringLiteral("Funktionen suchen"));
    m_search->setAccessibleName(QStringLiteral("Funktionen suchen"));
    m_filter = new QCheckBox(QStringLiteral("Nur eingeschaltete Funktionen"));
    m_count = FormText::caption(QString());
    searchLayout->addWidget(m_search);
    searchLayout->addWidget(m_filter);
    searchLayout->addWidget(m_count);
    layout->addWidget(search);
    layout->addWidget(makeProfiles());
    layout->addWidget(makeEmptyState());
    for (Module::Group group : Module::allGroups())
        layout->addWidget(makeGroup(group));
    layout->addWidget(FormText::caption(QStringLiteral("Ausgeschaltete Module stoppen ihre Dienste und verschwinden aus dem Menü. "
                                           "Ihre Einstellungen bleiben für später gespeichert. Die Zwischenablage-"
                                           "Kachel kann den Verlauf ebenfalls einschalten.")));
    layout->addStretch(1);

    connect(m_search, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_query = text;
        refresh();
    });
    connect(m_filter, &QCheckBox::toggled, this, [this](bool on) {
        m_activeOnly = on;
        refresh();
    });
    // Changes from anywhere (a module's own page, the menu) show at once.
    connect(&m_prefs, &Prefs::modulesChanged, this, &FeatureSettings::refresh);
    refresh();
}

QWidget* FeatureSettings::makeProfiles()
{
    auto* box = new QGroupBox(QStringLiteral("Profile"));
    auto* boxLayout = new QVBoxLayout(box);
    for (ModuleProfile profile : ModuleProfile::allCases()) {
        auto* button = new QPushButton;
        button->setAccessibleName(profile.title());
        auto* inner = new QHBoxLayout(button);
        auto* texts = new QWidget;
        auto* textLayout = new QVBoxLayout(texts);
        textLayout->setContentsMargins(0, 0, 0, 0);
        textLayout->setSpacing(4);
        textLayout->addWidget(FormText::plain(profile.title()));
        textLayout->addWidget(FormText::caption(profile.subtitle()));
        texts->setAttribute(Qt::WA_TransparentForMouseEvents);
        inner->addWidget(texts, 1);
        auto* mark = new QLabel;
        mark->setObjectName(QStringLiteral("profileMark"));
        Symbols::setPixmap(mark, QStringLiteral("checkmark.circle.fill"), 16, Symbols::Ink::role(QPalette::WindowText));
        inner->addWidget(mark);
        m_marks.insert(profile, mark);
        button->setMinimumHeight(texts->sizeHint().height() + 12);
        connect(button, &QPushButton::clicked, this, [this, profile] { applyProfile(profile); });
        boxLayout->addWidget(button);
    }
    m_undo = new QPushButton(QStringLiteral("Profilwechsel rückgängig machen"));
    connect(m_undo, &QPushButton::clicked, this, &FeatureSettings::undoProfile);
    boxLayout->addWidget(m_undo);
    boxLayout->addWidget(FormText::caption(QStringLiteral("Ein Profil ersetzt die Modulauswahl. Kacheln, Farben und "
                                              "persönliche Einstellungen bleiben erhalten.")));
    m_profiles = box;
    return box;
}

QWidget* FeatureSettings::makeEmptyState()
{
    m_empty = new QWidget;
    m_empty->setObjectName(QStringLiteral("emptyState"));
    auto* emptyLayout = new QVBoxLayout(m_empty);
    auto* icon = new QLabel;
    Symbols::setPixmap(icon, QStringLiteral("magnifyingglass"), 32, Symbols::Ink::role(QPalette::WindowText));
    icon->setAlignment(Qt::AlignCenter);
    QLabel* title = FormText::plain(QStringLiteral("Keine passenden Funktionen"));
    title->setAlignment(Qt::AlignCenter);
    QLabel* hint = FormText::caption(QStringLiteral("Ändere den Suchbegriff oder den Filter."));
    hint->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(icon);
    emptyLayout->addWidget(title);
    emptyLayout->addWidget(hint);
    return m_empty;
}

QGroupBox* FeatureSettings::makeGroup(Module::Group group)
{
    auto* box = new QGroupBox(Module::rawValue(group));
    box->setObjectName(QStringLiteral("group"));
    auto* boxLayout = new QVBoxLayout(box);
    for (Module module : Module::allCases()) {
        if (module.group() != group)
            continue;
        auto* row = new QWidget;
        auto* rowLayout = new QVBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        auto* toggle = new QCheckBox(module.title());
        toggle->setObjectName(module.rawValue());
        Symbols::setIcon(toggle, module.symbol(), Symbols::Ink::role(QPalette::WindowText));
        connect(toggle, &QCheckBox::toggled, this, [this, module](bool on) { m_prefs.set(module, on); });
        auto* open = new QPushButton(module.title() + QStringLiteral(" konfigurieren…"));
        open->setFlat(true);
        const SettingsPage page = module.settingsPage();
        connect(open, &QPushButton::clicked, this, [this, page] { m_shell.openSettings(page); });
        rowLayout->addWidget(toggle);
        rowLayout->addWidget(FormText::caption(module.subtitle()));
        rowLayout->addWidget(open, 0, Qt::AlignLeft);
        boxLayout->addWidget(row);
        m_rows.insert(module, {row, toggle});
    }
    m_groups.insert(int(group), box);
    return box;
}

QList<Module> FeatureSettings::modules() const
{
    QList<Module> list;
    for (Module module : Module::allCases()) {
        if (!module.matches(m_query))
            continue;
        if (m_activeOnly && !m_prefs.modules().contains(module))
            continue;
        list << module;
    }
    return list;
}

QString FeatureSettings::countLine() const
{
    return QStringLiteral("%1 von %2 Modulen eingeschaltet").arg(m_prefs.modules().size()).arg(Module::count);
}

bool FeatureSettings::showsProfiles() const { return m_query.isEmpty() && !m_activeOnly; }

void FeatureSettings::setQuery(const QString& query)
{
    m_search->setText(query);
    m_query = query;
    refresh();
}

void FeatureSettings::setActiveOnly(bool on) { m_filter->setChecked(on); }

void FeatureSettings::applyProfile(ModuleProfile profile)
{
    m_previous = m_prefs.modules();
    m_prefs.setModules(profile.modules());
    refresh();
}

void FeatureSettings::undoProfile()
{
    if (!m_previous)
        return;
    const ModuleSet set = *m_previous;
    m_previous.reset();
    m_prefs.setModules(set);
    refresh();
}

void FeatureSettings::refresh()
{
    const ModuleSet& enabled = m_prefs.modules();
    m_count->setText(countLine());
    m_profiles->setVisible(showsProfiles());
    for (ModuleProfile profile : ModuleProfile::allCases())
        m_marks.value(profile)->setVisible(enabled == profile.modules());
    m_undo->setVisible(m_previous.has_value());

    const QList<Module> listed = modules();
    m_empty->setVisible(listed.isEmpty());
    QHash<int, bool> groupShown;
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        const Module module = it.key();
        const bool shown = listed.contains(module);
        it->row->setVisible(shown);
        if (shown)
            groupShown[int(module.group())] = true;
        // Only the user's clicks write to Prefs; following a change made
        // elsewhere must not echo it back.
        const QSignalBlocker quiet(it->toggle);
        it->toggle->setChecked(enabled.contains(module));
    }
    for (auto it = m_groups.cbegin(); it != m_groups.cend(); ++it)
        it.value()->setVisible(groupShown.value(it.key()));
}
