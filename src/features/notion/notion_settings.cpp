#include "features/notion/notion_settings.h"

#include "kit/count_text.h"
#include "platform/desktop_open.h"
#include "ui/form_text.h"
#include "ui/theme.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimeZone>
#include <QVBoxLayout>

NotionSettings::NotionSettings(Prefs&, QWidget* parent) : NotionSettings(NotionService::shared(), parent) {}

NotionSettings::NotionSettings(NotionService& notion, QWidget* parent) : QWidget(parent), m_notion(notion)
{
    setObjectName(QStringLiteral("notionSettings"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildConnectSection());
    layout->addWidget(buildConnectionSection());
    layout->addWidget(buildTargetsSection());
    layout->addWidget(buildPullSection());
    buildMessageLines(layout);
    layout->addStretch();

    connect(&m_notion, &NotionService::stateChanged, this, &NotionSettings::refresh);
    connect(&m_notion, &NotionService::connectedChanged, this, [this] {
        refresh();
        loadIfEmpty();
    });
    refresh();
}

QGroupBox* NotionSettings::buildConnectSection()
{
    // Not connected.
    m_connectBox = new QGroupBox(QStringLiteral("Mit Notion verbinden"), this);
    auto* connectLayout = new QVBoxLayout(m_connectBox);
    connectLayout->addWidget(FormText::plain(QStringLiteral(
        "1. Öffne die Notion-Integrationen und lege eine neue «interne» Integration an, z. B. «Quellix». Rechte: "
        "Inhalte lesen, aktualisieren, einfügen.")));
    auto* open = new QPushButton(QStringLiteral("Notion-Integrationen öffnen"), m_connectBox);
    connect(open, &QPushButton::clicked, this,
            [] { DesktopOpen::open(QUrl(QString::fromLatin1(NotionKit::integrationsPage))); });
    connectLayout->addWidget(open, 0, Qt::AlignLeft);
    connectLayout->addWidget(
        FormText::plain(QStringLiteral("2. Kopiere das «Internal Integration Secret» und füge es hier ein.")));
    m_secret = new QLineEdit(m_connectBox);
    m_secret->setObjectName(QStringLiteral("notionSecret"));
    m_secret->setEchoMode(QLineEdit::Password);
    m_secret->setPlaceholderText(QStringLiteral("Secret (ntn_…)"));
    connectLayout->addWidget(m_secret);
    connectLayout->addWidget(FormText::plain(QStringLiteral(
        "3. Teile in Notion deine Aufgaben- und Termin-Datenbank mit der Integration: ••• › Verbindungen › Quellix.")));
    connectLayout->addLayout(buildConnectRow());
    connectLayout->addWidget(FormText::caption(
        QStringLiteral("Der Schlüssel wird nur im Schlüsselbund des Desktops gespeichert. Quellix spricht direkt mit %1, "
                       "ohne Zwischenserver, und nur mit Seiten, die du der Integration freigibst.")
            .arg(QUrl(QString::fromLatin1(NotionKit::defaultOrigin)).host())));
    connect(m_secret, &QLineEdit::textChanged, this, &NotionSettings::refresh);
    return m_connectBox;
}

QHBoxLayout* NotionSettings::buildConnectRow()
{
    auto* connectRow = new QHBoxLayout;
    m_connect = new QPushButton(QStringLiteral("Verbinden"), m_connectBox);
    m_connect->setDefault(true);
    m_busy = new QProgressBar(m_connectBox);
    m_busy->setRange(0, 0);
    m_busy->setTextVisible(false);
    m_busy->setFixedWidth(60);
    connectRow->addWidget(m_connect);
    connectRow->addWidget(m_busy);
    connectRow->addStretch();
    connect(m_connect, &QPushButton::clicked, this, [this] {
        QPointer<NotionSettings> self(this);
        m_notion.connect(m_secret->text(), [self] {
            if (self)
                self->m_secret->clear();
        });
    });
    return connectRow;
}

QGroupBox* NotionSettings::buildConnectionSection()
{
    // Connected.
    m_connectionBox = new QGroupBox(QStringLiteral("Verbindung"), this);
    auto* connectionLayout = new QFormLayout(m_connectionBox);
    m_status = FormText::plain(QString());
    connectionLayout->addRow(QStringLiteral("Status"), m_status);
    auto* buttons = new QHBoxLayout;
    m_reload = new QPushButton(QStringLiteral("Datenbanken neu laden"), m_connectionBox);
    m_disconnect = new QPushButton(QStringLiteral("Trennen"), m_connectionBox);
    buttons->addWidget(m_reload);
    buttons->addWidget(m_disconnect);
    buttons->addStretch();
    connectionLayout->addRow(buttons);
    connect(m_reload, &QPushButton::clicked, this, [this] { m_notion.loadDatabases(); });
    connect(m_disconnect, &QPushButton::clicked, this, [this] { m_notion.disconnect(); });
    return m_connectionBox;
}

QGroupBox* NotionSettings::buildTargetsSection()
{
    m_targetsBox = new QGroupBox(QStringLiteral("Wohin speichern"), this);
    auto* targetsLayout = new QFormLayout(m_targetsBox);
    const auto addPicker = [&](const QString& title, QComboBox*& box, QLabel*& caption, NotionService::Kind kind) {
        box = new QComboBox(m_targetsBox);
        box->setObjectName(kind == NotionService::Kind::tasks ? QStringLiteral("notionTasks") : QStringLiteral("notionEvents"));
        caption = FormText::caption(QString());
        auto* stack = new QVBoxLayout;
        stack->setSpacing(4);
        stack->addWidget(box);
        stack->addWidget(caption);
        targetsLayout->addRow(title, stack);
        connect(box, &QComboBox::activated, this, [this, kind](int index) { picked(kind, index); });
    };
    addPicker(QStringLiteral("Aufgaben"), m_tasks, m_tasksCaption, NotionService::Kind::tasks);
    addPicker(QStringLiteral("Termine"), m_events, m_eventsCaption, NotionService::Kind::events);
    targetsLayout->addRow(FormText::caption(
        QStringLiteral("Neue Aufgaben aus Quellix landen in der Aufgaben-Datenbank; Erledigt, Erinnerung und Löschen "
                       "werden übernommen. Termine gehen in die Termin-Datenbank, ohne Auswahl in den Kalender des "
                       "Desktops.")));
    return m_targetsBox;
}

QGroupBox* NotionSettings::buildPullSection()
{
    m_pullBox = new QGroupBox(QStringLiteral("Aus Notion zurück"), this);
    auto* pullLayout = new QFormLayout(m_pullBox);
    m_lastPull = FormText::plain(QString());
    pullLayout->addRow(QStringLiteral("Zuletzt abgeglichen"), m_lastPull);
    m_pull = new QPushButton(QStringLiteral("Jetzt abgleichen"), m_pullBox);
    pullLayout->addRow(m_pull);
    pullLayout->addRow(FormText::caption(
        QStringLiteral("Alle 2 Minuten liest Quellix die Aufgaben-Datenbank: abgehakte, umbenannte und neu angelegte "
                       "Aufgaben aus Notion erscheinen hier. Bei Konflikten gilt Notion, ausser für Änderungen, die "
                       "Notion noch nicht erreicht haben.")));
    connect(m_pull, &QPushButton::clicked, this, [this] {
        QPointer<NotionService> service(&m_notion);
        m_notion.pull([service](std::optional<qint64> count) {
            if (!service)
                return;
            // A failed pull changed nothing, but is no "Alles aktuell.".
            if (!count)
                service->setMessage(QStringLiteral("Der Abgleich ist fehlgeschlagen."));
            else if (*count > 0)
                service->setMessage(CountText::of(*count, QStringLiteral("Änderung"), QStringLiteral("Änderungen")) + QStringLiteral(" aus Notion übernommen."));
            else
                service->setMessage(QStringLiteral("Alles aktuell."));
        });
    });
    return m_pullBox;
}

void NotionSettings::buildMessageLines(QVBoxLayout* layout)
{
    m_message = FormText::note(QString());
    m_message->setObjectName(QStringLiteral("notionMessage"));
    layout->addWidget(m_message);
    m_error = FormText::plain(QString());
    m_error->setObjectName(QStringLiteral("notionError"));
    QPalette caution = m_error->palette();
    caution.setColor(QPalette::WindowText, Palette::caution());
    m_error->setPalette(caution);
    layout->addWidget(m_error);
}

QString NotionSettings::describe(const NotionKit::Mapping& mapping)
{
    QStringList parts{QStringLiteral("Titel → «%1»").arg(mapping.title)};
    if (mapping.date)
        parts << QStringLiteral("Datum → «%1»").arg(*mapping.date);
    if (mapping.done) {
        if (mapping.done->kind == NotionKit::Mapping::Done::Kind::checkbox)
            parts << QStringLiteral("Erledigt → «%1»").arg(mapping.done->property);
        else
            parts << QStringLiteral("Erledigt → «%1» = %2").arg(mapping.done->property, mapping.done->done);
    }
    return parts.join(QStringLiteral(" · "));
}

QString NotionSettings::statusLine(const std::optional<QString>& workspaceUser)
{
    return workspaceUser ? QStringLiteral("Verbunden mit «%1»").arg(*workspaceUser) : QStringLiteral("Verbunden");
}

void NotionSettings::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    loadIfEmpty();
}

void NotionSettings::loadIfEmpty()
{
    if (m_notion.connected() && m_notion.databases().isEmpty() && isVisible())
        m_notion.loadDatabases();
}

void NotionSettings::refresh()
{
    const bool connected = m_notion.connected();
    m_connectBox->setVisible(!connected);
    m_connectionBox->setVisible(connected);
    m_targetsBox->setVisible(connected);
    m_pullBox->setVisible(connected && m_notion.syncTasks());
    m_busy->setVisible(m_notion.busy());
    m_connect->setEnabled(!m_notion.busy() && !m_secret->text().trimmed().isEmpty());
    m_status->setText(statusLine(m_notion.workspaceUser()));
    const auto& last = m_notion.lastPull();
    m_lastPull->setText(last ? QLocale().toString(last->toLocalTime().time(), QStringLiteral("HH:mm:ss"))
                             : QStringLiteral("–"));
    fillPicker(m_tasks, m_tasksCaption, m_notion.tasksTarget());
    fillPicker(m_events, m_eventsCaption, m_notion.eventsTarget());
    m_message->setText(m_notion.message().value_or(QString()));
    m_message->setVisible(m_notion.message().has_value());
    m_error->setText(m_notion.lastError() ? QStringLiteral("⚠ ") + *m_notion.lastError() : QString());
    m_error->setVisible(m_notion.lastError().has_value());
}

void NotionSettings::fillPicker(QComboBox* box, QLabel* caption, const std::optional<NotionService::Target>& current)
{
    const QSignalBlocker block(box);
    box->clear();
    box->addItem(QStringLiteral("Nicht speichern"), QString());
    const QList<NotionKit::Database>& list = m_notion.databases();
    if (current && !list.contains(current->database))
        box->addItem(current->database.title, current->database.id);
    for (const NotionKit::Database& db : list)
        box->addItem(db.title, db.id);
    box->setCurrentIndex(current ? std::max(0, box->findData(current->database.id)) : 0);
    caption->setText(current ? describe(current->mapping) : QString());
    caption->setVisible(current.has_value());
}

void NotionSettings::picked(NotionService::Kind kind, int index)
{
    QComboBox* box = picker(kind);
    const QString id = box->itemData(index).toString();
    const auto& current = kind == NotionService::Kind::tasks ? m_notion.tasksTarget() : m_notion.eventsTarget();
    if (current ? current->database.id == id : id.isEmpty())
        return;
    std::optional<NotionKit::Database> database;
    for (const NotionKit::Database& db : m_notion.databases()) {
        if (db.id == id && !id.isEmpty()) {
            database = db;
            break;
        }
    }
    // The picker shows the service's choice, not the click, until it answers.
    refresh();
    m_notion.choose(database, kind);
}
