#include "settings/feature_settings.h"

#include "app/app_actions.h"
#include "core/prefs.h"
#include "ui/form_text.h"
#include "ui/symbols.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

FeatureSettings::FeatureSettings(QWidget* parent) : FeatureSettings(Prefs::shared(), parent) {}

FeatureSettings::FeatureSettings(Prefs& prefs, QWidget* parent) : QWidget(parent), m_prefs(prefs)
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
    m_dynamic = new QVBoxLayout;
    layout->addLayout(m_dynamic);
    layout->addWidget(FormText::caption(QStringLiteral("Ausgeschaltete Module stoppen ihre Dienste und verschwinden aus dem Menü. "
                                           "Ihre Einstellungen bleiben für später gespeichert. Die Zwischenablage-"
                                           "Kachel kann den Verlauf ebenfalls einschalten.")));
    layout->addStretch(1);

    connect(m_search, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_query = text;
        rebuild();
    });
    connect(m_filter, &QCheckBox::toggled, this, [this](bool on) {
        m_activeOnly = on;
        rebuild();
    });
    // Changes from anywhere (a module's own page, the menu) show at once.
    connect(&m_prefs, &Prefs::modulesChanged, this, &FeatureSettings::rebuild);
    rebuild();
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
    rebuild();
}

void FeatureSettings::setActiveOnly(bool on) { m_filter->setChecked(on); }

void FeatureSettings::applyProfile(ModuleProfile profile)
{
    m_previous = m_prefs.modules();
    m_prefs.setModules(profile.modules());
    rebuild();
}

void FeatureSettings::undoProfile()
{
    if (!m_previous)
        return;
    const ModuleSet set = *m_previous;
    m_previous.reset();
    m_prefs.setModules(set);
    rebuild();
}

void FeatureSettings::rebuild()
{
    m_count->setText(countLine());
    if (m_content) {
        m_dynamic->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = new QWidget;
    auto* layout = new QVBoxLayout(m_content);
    layout->setContentsMargins(0, 0, 0, 0);
    const ModuleSet& enabled = m_prefs.modules();
    const QColor iconColor = palette().color(QPalette::WindowText);

    if (showsProfiles()) {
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
            if (enabled == profile.modules()) {
                auto* mark = new QLabel;
                mark->setObjectName(QStringLiteral("profileMark"));
                mark->setPixmap(Symbols::pixmap(QStringLiteral("checkmark.circle.fill"), 16, iconColor));
                inner->addWidget(mark);
            }
            button->setMinimumHeight(texts->sizeHint().height() + 12);
            connect(button, &QPushButton::clicked, this, [this, profile] { applyProfile(profile); });
            boxLayout->addWidget(button);
        }
        if (m_previous) {
            auto* undo = new QPushButton(QStringLiteral("Profilwechsel rückgängig machen"));
            connect(undo, &QPushButton::clicked, this, &FeatureSettings::undoProfile);
            boxLayout->addWidget(undo);
        }
        boxLayout->addWidget(FormText::caption(QStringLiteral("Ein Profil ersetzt die Modulauswahl. Kacheln, Farben und "
                                                  "persönliche Einstellungen bleiben erhalten.")));
        layout->addWidget(box);
    }

    const QList<Module> listed = modules();
    if (listed.isEmpty()) {
        auto* empty = new QWidget;
        empty->setObjectName(QStringLiteral("emptyState"));
        auto* emptyLayout = new QVBoxLayout(empty);
        auto* icon = new QLabel;
        icon->setPixmap(Symbols::pixmap(QStringLiteral("magnifyingglass"), 32, iconColor));
        icon->setAlignment(Qt::AlignCenter);
        QLabel* title = FormText::plain(QStringLiteral("Keine passenden Funktionen"));
        title->setAlignment(Qt::AlignCenter);
        QLabel* hint = FormText::caption(QStringLiteral("Ändere den Suchbegriff oder den Filter."));
        hint->setAlignment(Qt::AlignCenter);
        emptyLayout->addWidget(icon);
        emptyLayout->addWidget(title);
        emptyLayout->addWidget(hint);
        layout->addWidget(empty);
    }
    for (Module::Group group : Module::allGroups()) {
        QGroupBox* box = nullptr;
        QVBoxLayout* boxLayout = nullptr;
        for (Module module : listed) {
            if (module.group() != group)
                continue;
            if (!box) {
                box = new QGroupBox(Module::rawValue(group));
                box->setObjectName(QStringLiteral("group"));
                boxLayout = new QVBoxLayout(box);
            }
            auto* toggle = new QCheckBox(module.title());
            toggle->setObjectName(module.rawValue());
            toggle->setIcon(Symbols::icon(module.symbol(), iconColor));
            toggle->setChecked(enabled.contains(module));
            connect(toggle, &QCheckBox::toggled, this, [this, module](bool on) { m_prefs.set(module, on); });
            auto* open = new QPushButton(module.title() + QStringLiteral(" konfigurieren…"));
            open->setFlat(true);
            const SettingsPage page = module.settingsPage();
            connect(open, &QPushButton::clicked, this, [page] { AppActions::openSettings(page); });
            boxLayout->addWidget(toggle);
            boxLayout->addWidget(FormText::caption(module.subtitle()));
            boxLayout->addWidget(open, 0, Qt::AlignLeft);
        }
        if (box)
            layout->addWidget(box);
    }
    m_dynamic->addWidget(m_content);
}
