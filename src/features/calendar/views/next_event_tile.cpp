#include "features/calendar/views/next_event_tile.h"

#include "core/repeating_timer.h"
#include "features/island/tiles/tile_card.h"
#include "ui/content_style.h"
#include "kit/plain_text.h"
#include "ui/card_header.h"
#include "ui/control_action.h"
#include "ui/island_pill_button.h"
#include "ui/type_style.h"

#include <QLabel>
#include <QLocale>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

using Role = ContentStyle::Role;

QString clockTime(const QDateTime& when)
{
    return QLocale().toString(when.toLocalTime().time(), QLocale::ShortFormat);
}

} // namespace

QString NextEventTile::relative(const CalendarService::Event& event, const QDateTime& now)
{
    const qint64 seconds = now.secsTo(event.start);
    if (seconds <= 0)
        return QStringLiteral("Läuft seit %1 Min.").arg(-seconds / 60);
    const qint64 minutes = seconds / 60;
    if (minutes > 59)
        return QStringLiteral("Um ") + clockTime(event.start);
    return QStringLiteral("In %1 Min.").arg(std::max<qint64>(minutes, 1));
}

NextEventTile::NextEventTile(CalendarService& calendar, OpenUrl openUrl, std::function<QDateTime()> now,
                             QWidget* parent)
    : QWidget(parent), m_calendar(calendar), m_openUrl(std::move(openUrl)), m_now(std::move(now))
{
    setObjectName(QStringLiteral("nextEventTile"));
    QVBoxLayout* column = TileCard::make(this, width, 4);
    QWidget* content = column->parentWidget();
    column->addWidget(new CardHeader(QStringLiteral("Nächster Termin"), QStringLiteral("calendar"), content));
    m_pages = new QStackedLayout;
    column->addLayout(m_pages, 1);

    m_notice = new QWidget(content);
    auto* notice = new QVBoxLayout(m_notice);
    notice->setContentsMargins(0, 0, 0, 0);
    notice->addStretch(1);
    m_message = ContentStyle::text(QString(), TypeStyle::islandCaption(), Role::secondary);
    m_message->setObjectName(QStringLiteral("message"));
    m_message->setWordWrap(true);
    notice->addWidget(m_message);
    m_pages->addWidget(m_notice);

    m_event = new QWidget(content);
    auto* event = new QVBoxLayout(m_event);
    event->setContentsMargins(0, 0, 0, 0);
    event->setSpacing(4);
    m_title = ContentStyle::elided(QString(), TypeStyle::islandTitle(), Role::primary, 2);
    m_title->setObjectName(QStringLiteral("title"));
    event->addWidget(m_title);
    m_relative = ContentStyle::text(QString(), TypeStyle::islandCaption(), Role::secondary);
    m_relative->setObjectName(QStringLiteral("relative"));
    event->addWidget(m_relative);
    event->addStretch(1);
    m_time = ContentStyle::text(QString(), TypeStyle::islandCaption(), Role::tertiary);
    m_time->setObjectName(QStringLiteral("time"));
    event->addWidget(m_time);
    m_join = new IslandPillButton(QStringLiteral("Beitreten"), IslandPillButton::Kind::primary, m_event);
    m_join->setObjectName(QStringLiteral("join"));
    ControlAction::onClick(m_join, [this] { join(); });
    event->addWidget(m_join, 0, Qt::AlignLeft);
    m_pages->addWidget(m_event);

    connect(&m_calendar, &CalendarService::accessChanged, this, &NextEventTile::refresh);
    connect(&m_calendar, &CalendarService::nextChanged, this, &NextEventTile::refresh);
    RepeatingTimer::every(30, this, [this] { tick(); });
    ContentStyle::onPaletteChange(this, [this] { refresh(); });
    refresh();
}

void NextEventTile::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_calendar.refreshIfStale();
}

void NextEventTile::refresh()
{
    const auto& next = m_calendar.next();
    if (!m_calendar.hasFullAccess() || !next) {
        m_message->setText(m_calendar.hasFullAccess() ? QStringLiteral("Heute nichts mehr geplant")
                                                      : CalendarService::noCalendarText());
        m_message->setFont(m_calendar.hasFullAccess() ? TypeStyle::islandBody() : TypeStyle::islandCaption());
        m_pages->setCurrentWidget(m_notice);
        return;
    }
    ContentStyle::setElidedText(m_title, PlainText::visible(next->title));
    const bool meeting = next->meeting.has_value();
    m_time->setVisible(!meeting);
    m_time->setText(clockTime(next->start));
    m_join->setVisible(meeting);
    if (meeting) {
        m_join->setToolTip(QStringLiteral("Beitreten · ") + next->meeting->service);
        m_join->setAccessibleName(QStringLiteral("Beitreten, ") + next->meeting->service);
    }
    tick();
    m_pages->setCurrentWidget(m_event);
}

void NextEventTile::tick()
{
    if (const auto& next = m_calendar.next())
        m_relative->setText(relative(*next, m_now()));
}

void NextEventTile::join()
{
    const auto& next = m_calendar.next();
    if (!next)
        return;
    // The link as the calendar holds it now: a meeting moved to another room
    // since the tile was drawn opens the new one.
    const std::optional<CalendarService::Meeting> meeting = m_calendar.meetingOf(next->id);
    if (meeting && meeting->url.scheme() == QLatin1String("https"))
        m_openUrl(meeting->url);
}
