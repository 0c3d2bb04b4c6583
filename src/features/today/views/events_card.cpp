#include "features/today/views/events_card.h"

#include "ui/content_style.h"
#include "kit/plain_text.h"
#include "ui/island_theme.h"
#include "ui/type_style.h"
#include "ui/control_action.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using ContentStyle::Role;

namespace {

/// The calendar's colour: 4 × 28, corners of radius 1.
class ColourBar final : public QWidget {
public:
    ColourBar(QColor color, QWidget* parent) : QWidget(parent), m_color(std::move(color)) { setFixedSize(4, 28); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        painter.drawRoundedRect(QRectF(rect()), 1, 1);
    }

private:
    QColor m_color;
};

/// The system blue of events whose calendar has no colour.
const QColor kBlue(0x0A, 0x84, 0xFF);

} // namespace

EventsCard::EventsCard(CalendarService& calendar, OpenUrl openUrl, QWidget* parent)
    : TodayCard(TodayData::Card::events, parent), m_calendar(calendar), m_openUrl(std::move(openUrl))
{
    connect(&m_calendar, &CalendarService::accessChanged, this, &EventsCard::rebuild);
    connect(&m_calendar, &CalendarService::todayChanged, this, &EventsCard::rebuild);
    ContentStyle::onPaletteChange(this, [this] { rebuild(); });
    rebuild();
}

QString EventsCard::timeLine(const CalendarService::Event& event)
{
    if (event.allDay)
        return QStringLiteral("Ganztägig");
    return QLocale().toString(event.start.toLocalTime().time(), QLocale::ShortFormat);
}

bool EventsCard::opensLink(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == u"https" || scheme == u"http");
}

void EventsCard::rebuild()
{
    if (m_body) {
        content()->removeWidget(m_body);
        m_body->hide();
        m_body->deleteLater();
    }
    const auto caption = [this](const QString& text, const char* name) {
        auto* label = ContentStyle::text(text, TypeStyle::islandCaption(), Role::secondary, this);
        label->setObjectName(QLatin1String(name));
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        return label;
    };
    if (!m_calendar.hasFullAccess()) {
        m_body = caption(CalendarService::noCalendarText(), "noCalendar");
    } else if (m_calendar.today().isEmpty()) {
        m_body = caption(QStringLiteral("Heute nichts geplant"), "nothingPlanned");
    } else {
        auto* scroll = new QScrollArea(this);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        ContentStyle::scrollArea(scroll);
        auto* list = new QWidget;
        list->setObjectName(QStringLiteral("eventList"));
        auto* rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(4);
        rows->setAlignment(Qt::AlignTop);
        for (const CalendarService::Event& event : m_calendar.today())
            rows->addWidget(row(event));
        scroll->setWidget(list);
        m_body = scroll;
    }
    content()->addWidget(m_body, 1);
}

QWidget* EventsCard::row(const CalendarService::Event& event)
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("event"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    line->setAlignment(Qt::AlignTop);
    line->addWidget(new ColourBar(event.color.value_or(kBlue), row), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    // One line, as the colour bar beside it: a longer title ends in "…" and
    // is read whole in its tooltip.
    QLabel* title = ContentStyle::elided(PlainText::visible(event.title),
                                         ContentStyle::weighted(TypeStyle::islandCaption(), QFont::Medium),
                                         Role::primary, 1, row);
    title->setObjectName(QStringLiteral("title"));
    texts->addWidget(title);
    auto* time = ContentStyle::text(timeLine(event), TypeStyle::islandMicro(), Role::secondary, row);
    time->setObjectName(QStringLiteral("time"));
    texts->addWidget(time);
    line->addLayout(texts, 1);
    if (event.meeting && opensLink(event.meeting->url) && m_openUrl) {
        auto* join = ContentStyle::symbolButton(QStringLiteral("video.fill"), Symbols::Ink::island(&IslandPalette::accentText),
                                              QStringLiteral("Beitreten"), 14, row);
        join->setObjectName(QStringLiteral("join"));
        const QUrl url = event.meeting->url;
        ControlAction::onClick(join, [this, url] { m_openUrl(url); });
        line->addWidget(join, 0, Qt::AlignTop);
    }
    return row;
}
