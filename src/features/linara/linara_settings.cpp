#include "features/linara/linara_settings.h"

#include "core/hot_keys.h"
#include "core/prefs.h"
#include "features/linara/rules/window_layout.h"
#include "features/linara/window_manager.h"
#include "ui/form_text.h"
#include "ui/layouts.h"
#include "ui/symbols.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

QToolButton* iconButton(const char* symbol, const QString& title)
{
    auto* b = new QToolButton;
    Symbols::setIcon(b, QString::fromLatin1(symbol), Symbols::Ink::role(QPalette::WindowText));
    b->setToolTip(title);
    b->setAccessibleName(title);
    b->setAutoRaise(true);
    return b;
}

} // namespace

LinaraSettings::LinaraSettings(Prefs& prefs, QWidget* parent) : LinaraSettings(prefs, WindowManager::shared(), parent) {}

LinaraSettings::LinaraSettings(Prefs& prefs, WindowManager& manager, QWidget* parent)
    : LinaraSettings(prefs, manager, HotKeys::shared(), parent)
{
}

LinaraSettings::LinaraSettings(Prefs& prefs, WindowManager& manager, HotKeys& keys, QWidget* parent)
    : QWidget(parent), m_prefs(prefs), m_wm(manager), m_keys(keys)
{
    auto* layout = new QVBoxLayout(this);

    m_noX11 = new QWidget;
    auto* noX11 = new QHBoxLayout(m_noX11);
    auto* hand = new QLabel;
    Symbols::setPixmap(hand, QStringLiteral("hand.raised"), 16, Symbols::Ink::role(QPalette::WindowText));
    noX11->addWidget(hand);
    noX11->addWidget(FormText::plain(QStringLiteral("Linara braucht eine X11-Sitzung.")), 1);
    layout->addWidget(m_noX11);

    auto* row = new QGroupBox(QStringLiteral("Reihe"));
    auto* rowLayout = new QVBoxLayout(row);
    m_gap = new QSlider(Qt::Horizontal);
    m_gap->setRange(0, 12); // steps of 2 points
    m_gap->setAccessibleName(QStringLiteral("Abstand"));
    m_gapLabel = FormText::plain(QString());
    rowLayout->addWidget(m_gapLabel);
    rowLayout->addWidget(m_gap);
    m_help = FormText::note(rowHelp(m_keys));
    m_help->setObjectName(QStringLiteral("rowHelp"));
    rowLayout->addWidget(m_help);
    connect(&m_keys, &HotKeys::shortcutsChanged, this, [this] { m_help->setText(rowHelp(m_keys)); });
    layout->addWidget(row);

    auto* excluded = new QGroupBox(QStringLiteral("Diese Apps kommen nie in die Reihe"));
    auto* excludedLayout = new QVBoxLayout(excluded);
    m_excludedRows = new QVBoxLayout;
    excludedLayout->addLayout(m_excludedRows);
    auto* addRow = new QHBoxLayout;
    m_newExclusion = new QLineEdit;
    m_newExclusion->setPlaceholderText(QStringLiteral("App-ID, z. B. org.gnome.Music.desktop"));
    m_newExclusion->setAccessibleName(QStringLiteral("App-ID"));
    m_add = new QPushButton(QStringLiteral("Hinzufügen"));
    m_add->setAutoDefault(false);
    addRow->addWidget(m_newExclusion, 1);
    addRow->addWidget(m_add);
    excludedLayout->addLayout(addRow);
    layout->addWidget(excluded);

    auto* saved = new QGroupBox(QStringLiteral("Gesicherte Anordnungen"));
    auto* savedLayout = new QVBoxLayout(saved);
    auto* saveRow = new QHBoxLayout;
    m_name = new QLineEdit;
    m_name->setPlaceholderText(QStringLiteral("Name, z. B. Studium"));
    m_name->setAccessibleName(QStringLiteral("Name der Anordnung"));
    m_save = new QPushButton(QStringLiteral("Aktuelle Fenster sichern"));
    m_save->setAutoDefault(false);
    saveRow->addWidget(m_name, 1);
    saveRow->addWidget(m_save);
    savedLayout->addLayout(saveRow);
    m_layoutRows = new QVBoxLayout;
    savedLayout->addLayout(m_layoutRows);
    m_message = FormText::note(QString());
    savedLayout->addWidget(m_message);
    layout->addWidget(saved);
    layout->addStretch(1);
    m_controls = {m_gap, m_newExclusion, m_add, m_name, m_save};

    connect(m_gap, &QSlider::valueChanged, this, [this](int step) { m_prefs.setRowGap(step * 2.0); });
    connect(m_add, &QPushButton::clicked, this, &LinaraSettings::addExclusion);
    connect(m_save, &QPushButton::clicked, this, &LinaraSettings::saveLayout);
    connect(&m_prefs, &Prefs::rowGapChanged, this, &LinaraSettings::refresh);
    connect(&m_prefs, &Prefs::rowExcludedChanged, this, &LinaraSettings::refresh);
    connect(&m_prefs, &Prefs::modulesChanged, this, &LinaraSettings::refresh);
    connect(&m_wm, &WindowManager::layoutsChanged, this, &LinaraSettings::refreshLayouts);
    connect(&m_wm, &WindowManager::lastMessageChanged, this, &LinaraSettings::refreshLayouts);
    refresh();
    refreshLayouts();
}

QString LinaraSettings::rowHelp(const HotKeys& keys)
{
    const auto named = [&keys](HotKeyAction action) {
        const std::optional<Shortcut> shortcut = keys.shortcut(action);
        return shortcut ? shortcut->display() : QStringLiteral("(ohne Kurzbefehl)");
    };
    return named(HotKeyAction::rowArrange) + QStringLiteral(" ordnet die Fenster in eine Reihe. ")
           + named(HotKeyAction::rowPrevious) + QStringLiteral(" / ") + named(HotKeyAction::rowNext)
           + QStringLiteral(" springt zum Nachbarn und scrollt die Reihe, ") + named(HotKeyAction::rowWidth)
           + QStringLiteral(" wechselt die Breite (½, ⅔, ganz, ⅓).");
}

QString LinaraSettings::gapLabel(double gap)
{
    const QString points = std::isfinite(gap) ? QString::number(qint64(std::trunc(gap))) : QStringLiteral("–");
    return QStringLiteral("Abstand: ") + points + QStringLiteral(" px");
}

void LinaraSettings::addExclusion()
{
    const QString id = WindowLayouts::trimmedName(m_newExclusion->text());
    if (!id.isEmpty() && !m_prefs.rowExcluded().contains(id)) {
        QStringList list = m_prefs.rowExcluded();
        list << id;
        m_prefs.setRowExcluded(list);
    }
    m_newExclusion->clear();
}

void LinaraSettings::removeExclusion(const QString& id)
{
    QStringList list = m_prefs.rowExcluded();
    list.removeAll(id);
    m_prefs.setRowExcluded(list);
}

void LinaraSettings::saveLayout()
{
    m_wm.saveLayout(m_name->text());
    m_name->clear();
}

void LinaraSettings::refresh()
{
    const bool on = m_prefs.modules().contains(Module::linara);
    for (QWidget* w : std::as_const(m_controls))
        w->setEnabled(on);
    m_noX11->setVisible(!m_wm.available());
    const double gap = m_prefs.rowGap();
    m_gapLabel->setText(gapLabel(gap));
    {
        const QSignalBlocker block(m_gap);
        m_gap->setValue(std::isfinite(gap) ? int(std::lround(gap / 2)) : 4);
    }
    Layouts::clear(m_excludedRows);
    for (const QString& id : m_prefs.rowExcluded()) {
        auto* rowWidget = new QWidget;
        auto* rowLayout = new QHBoxLayout(rowWidget);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->addWidget(FormText::plain(id), 1);
        QToolButton* remove = iconButton("minus.circle", QStringLiteral("Entfernen"));
        remove->setEnabled(on);
        connect(remove, &QToolButton::clicked, this, [this, id] { removeExclusion(id); });
        rowLayout->addWidget(remove);
        m_excludedRows->addWidget(rowWidget);
    }
    refreshLayouts();
}

void LinaraSettings::refreshLayouts()
{
    const bool on = m_prefs.modules().contains(Module::linara);
    Layouts::clear(m_layoutRows);
    for (const WindowLayout& layout : m_wm.layouts()) {
        auto* rowWidget = new QWidget;
        rowWidget->setObjectName(QStringLiteral("layoutRow"));
        auto* rowLayout = new QHBoxLayout(rowWidget);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->addWidget(FormText::plain(layout.name));
        rowLayout->addWidget(FormText::note(QStringLiteral("%1 Fenster").arg(layout.entries.size())));
        rowLayout->addStretch(1);
        auto* restore = new QPushButton(QStringLiteral("Wiederherstellen"));
        restore->setAutoDefault(false);
        restore->setEnabled(on);
        connect(restore, &QPushButton::clicked, this, [this, layout] { m_wm.restore(layout); });
        rowLayout->addWidget(restore);
        QToolButton* remove = iconButton("trash", QStringLiteral("Löschen"));
        remove->setEnabled(on);
        connect(remove, &QToolButton::clicked, this, [this, layout] { m_wm.deleteLayout(layout); });
        rowLayout->addWidget(remove);
        m_layoutRows->addWidget(rowWidget);
    }
    m_message->setText(m_wm.lastMessageText());
    m_message->setVisible(m_wm.lastMessage().has_value());
}
