#include "features/island/island_navigation_settings.h"

#include "core/prefs.h"
#include "features/island/island_model.h"
#include "features/island/views/island_page_tabs.h"
#include "kit/plain_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using Page = IslandModel::Page;

QStringList IslandNavigationSettings::pages(const IslandNavigation& nav)
{
    QStringList all;
    for (Page p : IslandModel::allPages())
        all.append(IslandModel::rawValue(p));
    return nav.ordered(all);
}

IslandNavigation IslandNavigationSettings::moved(const IslandNavigation& nav, const QString& page, int offset)
{
    QStringList list = pages(nav);
    const qsizetype from = list.indexOf(page);
    if (from < 0)
        return nav;
    const qsizetype to = from + offset;
    if (to < 0 || to >= list.size())
        return nav;
    list.swapItemsAt(from, to);
    IslandNavigation out = nav;
    out.order = list;
    return out;
}

IslandNavigationSettings::IslandNavigationSettings(Prefs& prefs, QWidget* parent) : QWidget(parent), m_prefs(prefs)
{
    auto* outer = new QVBoxLayout(this);
    auto* box = new QGroupBox(QStringLiteral("Navigation über den Kacheln"), this);
    outer->addWidget(box);
    auto* column = new QVBoxLayout(box);
    m_controls = new QWidget(box);
    column->addWidget(m_controls);
    m_rows = new QVBoxLayout;
    column->addLayout(m_rows);

    auto* resetButton = new QPushButton(QStringLiteral("Navigation zurücksetzen"), box);
    connect(resetButton, &QPushButton::clicked, this, &IslandNavigationSettings::reset);
    auto* undo = new QPushButton(QStringLiteral("Zurücksetzen rückgängig machen"), box);
    undo->setObjectName(QStringLiteral("undoReset"));
    connect(undo, &QPushButton::clicked, this, &IslandNavigationSettings::undoReset);
    m_undo = undo;
    m_undo->setVisible(false);
    column->addWidget(resetButton);
    column->addWidget(undo);
    auto* footer = new QLabel(
        QStringLiteral("In der Kopfleiste bleiben die Seiten einzelne Symbole, auch wenn alle eingeschaltet sind; die Namen "
                       "stehen in der Hilfe. Über den Kacheln kannst du Namen dazu zeigen. Das Ausblenden einer Seite "
                       "stoppt kein Modul. Mindestens eine verfügbare Seite bleibt erreichbar."),
        this);
    footer->setWordWrap(true);
    footer->setTextFormat(Qt::PlainText);
    outer->addWidget(footer);
    rebuildRows();
}

IslandNavigation IslandNavigationSettings::current() const { return m_prefs.islandNavigation(); }

void IslandNavigationSettings::store(const IslandNavigation& nav) { m_prefs.setIslandNavigation(nav); }

void IslandNavigationSettings::move(const QString& page, int offset)
{
    store(moved(current(), page, offset));
    rebuildRows();
}

void IslandNavigationSettings::reset()
{
    m_beforeReset = current();
    store(IslandNavigation());
    m_undo->setVisible(true);
    rebuildRows();
}

void IslandNavigationSettings::undoReset()
{
    if (!m_beforeReset)
        return;
    store(*m_beforeReset);
    m_beforeReset.reset();
    m_undo->setVisible(false);
    rebuildRows();
}

void IslandNavigationSettings::change(const std::function<void(IslandNavigation&)>& edit)
{
    IslandNavigation n = current();
    edit(n);
    store(n);
}

void IslandNavigationSettings::rebuildRows()
{
    const IslandNavigation nav = current();
    rebuildControls(nav);
    clearRows();
    const QStringList order = pages(nav);
    for (qsizetype i = 0; i < order.size(); ++i)
        m_rows->addWidget(pageRow(nav, order.at(i), i > 0, i + 1 < order.size()));
}

void IslandNavigationSettings::rebuildControls(const IslandNavigation& nav)
{
    delete m_controls->layout();
    qDeleteAll(m_controls->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    auto* form = new QFormLayout(m_controls);
    auto* placement = new QComboBox(m_controls);
    placement->addItem(QStringLiteral("In der Kopfleiste"));
    placement->addItem(QStringLiteral("Über den Kacheln"));
    placement->setCurrentIndex(nav.placement == IslandNavigation::Placement::besideNotch ? 0 : 1);
    connect(placement, &QComboBox::activated, this, [this](int i) {
        change([i](IslandNavigation& n) {
            n.placement = i == 0 ? IslandNavigation::Placement::besideNotch : IslandNavigation::Placement::aboveTiles;
        });
    });
    form->addRow(QStringLiteral("Position"), placement);
    auto* labels = new QComboBox(m_controls);
    labels->addItem(QStringLiteral("Ausgewählte Seite"));
    labels->addItem(QStringLiteral("Nur Symbole"));
    labels->addItem(QStringLiteral("Alle Seitennamen"));
    labels->setCurrentIndex(static_cast<int>(IslandNavigation::allLabels().indexOf(nav.labels)));
    connect(labels, &QComboBox::activated, this, [this](int i) {
        change([i](IslandNavigation& n) { n.labels = IslandNavigation::allLabels().value(i, IslandNavigation::Labels::icons); });
    });
    form->addRow(QStringLiteral("Beschriftung"), labels);
    form->addRow(bandSwitch(QStringLiteral("Datum in der Leiste"), nav, &IslandNavigation::showsDate));
    form->addRow(bandSwitch(QStringLiteral("Einstellungen in der Leiste"), nav, &IslandNavigation::showsSettings));
}

QCheckBox* IslandNavigationSettings::bandSwitch(const QString& text, const IslandNavigation& nav,
                                                bool IslandNavigation::*shows)
{
    auto* box = new QCheckBox(text, m_controls);
    box->setChecked(nav.*shows);
    connect(box, &QCheckBox::toggled, this, [this, shows](bool on) { change([&](IslandNavigation& n) { n.*shows = on; }); });
    return box;
}

void IslandNavigationSettings::clearRows()
{
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
}

QWidget* IslandNavigationSettings::pageRow(const IslandNavigation& nav, const QString& id, bool canRaise, bool canLower)
{
    const QString builtIn = IslandModel::builtInTitle(*IslandModel::pageFrom(id));
    auto* row = new QWidget(this);
    row->setObjectName(id);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    auto* shown = new QCheckBox(row);
    shown->setObjectName(QStringLiteral("shown"));
    shown->setChecked(!nav.hidden.contains(id));
    shown->setToolTip(builtIn + QStringLiteral(" in der Navigation zeigen"));
    connect(shown, &QCheckBox::toggled, this, [this, id](bool on) {
        change([&](IslandNavigation& n) {
            if (on)
                n.hidden.remove(id);
            else
                n.hidden.insert(id);
        });
    });
    auto* name = new QLineEdit(row);
    name->setObjectName(QStringLiteral("name"));
    name->setPlaceholderText(builtIn);
    name->setText(nav.titles.value(id));
    name->setAccessibleName(QStringLiteral("Name für ") + builtIn);
    connect(name, &QLineEdit::textEdited, this, [this, id, name](const QString& text) {
        const QString cut = PlainText::firstGraphemes(text, IslandNavigation::titleLimit);
        if (cut != text)
            name->setText(cut);
        change([&](IslandNavigation& n) { n.titles.insert(id, cut); });
    });
    QToolButton* up = moveButton(row, id, -1, builtIn + QStringLiteral(" nach vorne"), canRaise);
    QToolButton* down = moveButton(row, id, 1, builtIn + QStringLiteral(" nach hinten"), canLower);
    h->addWidget(shown);
    h->addWidget(name, 1);
    h->addWidget(up);
    h->addWidget(down);
    return row;
}

QToolButton* IslandNavigationSettings::moveButton(QWidget* row, const QString& id, int offset, const QString& tip,
                                                  bool enabled)
{
    auto* button = new QToolButton(row);
    button->setObjectName(offset < 0 ? QStringLiteral("up") : QStringLiteral("down"));
    button->setIcon(QIcon::fromTheme(offset < 0 ? QStringLiteral("go-up") : QStringLiteral("go-down")));
    button->setToolTip(tip);
    button->setEnabled(enabled);
    connect(button, &QToolButton::clicked, this, [this, id, offset] { move(id, offset); });
    return button;
}
