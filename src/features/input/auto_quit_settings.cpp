#include "features/input/auto_quit_settings.h"

#include "core/prefs.h"
#include "features/input/auto_quit.h"
#include "platform/desktop_entries.h"
#include "platform/running_apps.h"
#include "ui/permission_row.h"
#include "ui/form_text.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString ownId = QStringLiteral("quellix.desktop");

} // namespace

AutoQuitSettings::AutoQuitSettings(Prefs& prefs, QWidget* parent)
    : AutoQuitSettings(prefs, AutoQuit::shared(), DesktopEntries::shared(), parent)
{
}

AutoQuitSettings::AutoQuitSettings(Prefs& prefs, AutoQuit& service, DesktopEntries& entries, QWidget* parent)
    : QWidget(parent), m_prefs(prefs), m_service(service), m_entries(entries)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new PermissionRow(Permission::accessibility));
    auto* section = new QGroupBox(QStringLiteral("Ausgewählte Apps"));
    auto* inner = new QVBoxLayout(section);
    m_rows = new QVBoxLayout;
    inner->addLayout(m_rows);
    m_add = new QPushButton(QStringLiteral("App hinzufügen…"));
    m_add->setAutoDefault(false);
    inner->addWidget(m_add, 0, Qt::AlignLeft);
    inner->addWidget(FormText::caption(QStringLiteral(
        "Erst nachdem Quellix ein Fenster der App gesehen hat, wird sie nach dem Schliessen des letzten Fensters normal "
        "beendet. Speicherrückfragen der App bleiben wirksam; kein erzwungenes Beenden.")));
    inner->addWidget(FormText::caption(QStringLiteral(
        "Quellix bittet die App über ihre Beenden-Aktion auf dem Sitzungsbus; eine App ohne diese Aktion bleibt offen.")));
    m_message = FormText::note(QString());
    inner->addWidget(m_message);
    layout->addWidget(section);
    layout->addStretch(1);

    connect(m_add, &QPushButton::clicked, this, &AutoQuitSettings::chooseApp);
    connect(&m_prefs, &Prefs::autoQuitAppsChanged, this, &AutoQuitSettings::refresh);
    connect(&m_service, &AutoQuit::messageChanged, this, &AutoQuitSettings::refresh);
    refresh();
}

QStringList AutoQuitSettings::shownNames() const
{
    QStringList names;
    for (int i = 0; i < m_rows->count(); ++i) {
        if (QWidget* row = m_rows->itemAt(i)->widget())
            names << row->findChild<QLabel*>()->text();
    }
    return names;
}

void AutoQuitSettings::add(const QString& desktopId)
{
    const QString id = RunningApps::normalized(desktopId);
    if (id.isEmpty() || id == ownId)
        return;
    m_prefs.updateAutoQuitApps([&id](StringSet& apps) { apps.insert(id); });
}

void AutoQuitSettings::refresh()
{
    // A row's own button may be what changed the list.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    QStringList ids(m_prefs.autoQuitApps().begin(), m_prefs.autoQuitApps().end());
    std::sort(ids.begin(), ids.end());
    for (const QString& id : std::as_const(ids)) {
        auto* row = new QWidget;
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        const auto entry = m_entries.byId(RunningApps::normalized(id));
        h->addWidget(FormText::plain(entry ? entry->name : id), 1);
        auto* remove = new QPushButton(QStringLiteral("Entfernen"));
        remove->setAutoDefault(false);
        connect(remove, &QPushButton::clicked, this, [this, id] {
            m_prefs.updateAutoQuitApps([&id](StringSet& apps) { apps.remove(id); });
        });
        h->addWidget(remove);
        m_rows->addWidget(row);
    }
    m_message->setText(m_service.message());
    m_message->setVisible(!m_service.message().isEmpty());
}

void AutoQuitSettings::chooseApp()
{
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("App hinzufügen"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* filter = new QLineEdit;
    filter->setPlaceholderText(QStringLiteral("Suchen"));
    filter->setAccessibleName(QStringLiteral("Suchen"));
    auto* list = new QListWidget;
    QList<DesktopEntry> entries = m_entries.all();
    std::sort(entries.begin(), entries.end(),
              [](const DesktopEntry& a, const DesktopEntry& b) { return a.name.localeAwareCompare(b.name) < 0; });
    for (const DesktopEntry& e : std::as_const(entries)) {
        if (e.id == ownId)
            continue;
        auto* item = new QListWidgetItem(e.name, list);
        item->setData(Qt::UserRole, e.id);
        item->setToolTip(e.id);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Hinzufügen"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    layout->addWidget(filter);
    layout->addWidget(list);
    layout->addWidget(buttons);
    connect(filter, &QLineEdit::textChanged, list, [list](const QString& text) {
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setHidden(!list->item(i)->text().contains(text, Qt::CaseInsensitive));
    });
    connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    dialog.resize(420, 480);
    if (dialog.exec() != QDialog::Accepted || !list->currentItem())
        return;
    add(list->currentItem()->data(Qt::UserRole).toString());
}
