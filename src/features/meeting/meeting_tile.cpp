#include "features/meeting/meeting_tile.h"

#include "features/island/tiles/tile_card.h"
#include "ui/content_style.h"
#include "features/meeting/meeting_service.h"
#include "kit/clock_format.h"
#include "ui/card_header.h"
#include "ui/control_action.h"
#include "ui/island_pill_button.h"
#include "ui/type_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace {
using Role = ContentStyle::Role;
}

MeetingTile::MeetingTile(MeetingService& meeting, ShowFiles showFiles, QWidget* parent)
    : QWidget(parent), m_meeting(meeting), m_showFiles(std::move(showFiles))
{
    setObjectName(QStringLiteral("meetingTile"));
    QVBoxLayout* column = TileCard::make(this, width, 4);
    QWidget* content = column->parentWidget();

    auto* header = new QHBoxLayout;
    header->addWidget(new CardHeader(QStringLiteral("Besprechung"), QStringLiteral("text.bubble"), content));
    header->addStretch(1);
    m_elapsed = ContentStyle::text(QString(), TypeStyle::islandMicroNumber(), Role::warm, content);
    m_elapsed->setObjectName(QStringLiteral("meetingElapsed"));
    header->addWidget(m_elapsed);
    column->addLayout(header);

    for (int i = 0; i < 2; ++i) {
        m_lines[i] = ContentStyle::elided(QString(), TypeStyle::islandCaption(), Role::secondary, 2, content);
        m_lines[i]->setObjectName(QStringLiteral("meetingLine%1").arg(i));
        column->addWidget(m_lines[i]);
    }
    m_live = ContentStyle::elided(QString(), TypeStyle::islandCaption(), Role::tertiary, 2, content);
    m_live->setObjectName(QStringLiteral("meetingLive"));
    column->addWidget(m_live);
    m_idle = ContentStyle::elided(QString(), TypeStyle::islandCaption(), Role::secondary, 3, content);
    m_idle->setObjectName(QStringLiteral("meetingIdle"));
    column->addWidget(m_idle);
    m_message = ContentStyle::elided(QString(), TypeStyle::islandMicro(), Role::warm, 2, content);
    m_message->setObjectName(QStringLiteral("meetingMessage"));
    column->addWidget(m_message);
    column->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    m_main = new IslandPillButton(QStringLiteral("Mitschreiben"), IslandPillButton::Kind::primary, content);
    m_main->setObjectName(QStringLiteral("meetingToggle"));
    ControlAction::onClick(m_main, [this] { m_meeting.toggle(); });
    buttons->addWidget(m_main);
    m_show = new IslandPillButton(QStringLiteral("Zeigen"), IslandPillButton::Kind::secondary, content);
    m_show->setObjectName(QStringLiteral("meetingShow"));
    ControlAction::onClick(m_show, [this] {
        if (!m_meeting.savedFile().isEmpty() && m_showFiles)
            m_showFiles({QUrl::fromLocalFile(m_meeting.savedFile())});
    });
    buttons->addWidget(m_show);
    buttons->addStretch(1);
    column->addLayout(buttons);

    // The elapsed time counts up every second, only while a meeting runs.
    m_tick = new QTimer(this);
    m_tick->setInterval(1000);
    connect(m_tick, &QTimer::timeout, this, &MeetingTile::tick);

    connect(&m_meeting, &MeetingService::changed, this, &MeetingTile::refresh);
    ContentStyle::onPaletteChange(this, [this] { refresh(); });
    refresh();
}

void MeetingTile::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The offer follows the applications running now.
    refresh();
}

void MeetingTile::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_tick->stop();
}

void MeetingTile::tick()
{
    const auto started = m_meeting.started();
    if (!m_meeting.isRunning() || !started) {
        m_elapsed->clear();
        m_tick->stop();
        return;
    }
    m_elapsed->setText(Clock::format(double(started->secsTo(QDateTime::currentDateTime()))));
}

void MeetingTile::refresh()
{
    const bool running = m_meeting.isRunning();
    const QList<TranscriptLine>& lines = m_meeting.lines();
    for (int i = 0; i < 2; ++i) {
        // The two newest lines, the older one above.
        const qsizetype at = lines.size() - 2 + i;
        const bool shown = running && at >= 0;
        if (shown)
            ContentStyle::setElidedText(m_lines[i], lines.at(at).speaker + QStringLiteral(": ") + lines.at(at).text);
        m_lines[i]->setVisible(shown);
    }
    m_live->setVisible(running && !m_meeting.live().isEmpty());
    if (m_live->isVisible())
        ContentStyle::setElidedText(m_live, m_meeting.live());

    // A message takes the description's place: the card has the height of
    // one of them beside the buttons, not of both.
    const bool message = !m_meeting.message().isEmpty();
    m_idle->setVisible(!running && !message);
    if (!running) {
        const std::optional<QString> app = isVisible() ? m_meeting.runningMeetingApp() : std::nullopt;
        if (app) {
            ContentStyle::setElidedText(m_idle, *app + QStringLiteral(" läuft. Mitschreiben?"));
            ContentStyle::tint(m_idle, Role::secondary);
        } else {
            ContentStyle::setElidedText(
                m_idle, QStringLiteral("Schreibt Gespräche mit, auch Teams und Zoom. Sag allen Beteiligten Bescheid."));
            ContentStyle::tint(m_idle, Role::tertiary);
        }
    }
    m_message->setVisible(!m_meeting.message().isEmpty());
    ContentStyle::setElidedText(m_message, m_meeting.message());

    if (running) {
        m_main->setTitle(QStringLiteral("Beenden"));
        m_main->setKind(IslandPillButton::Kind::warm);
    } else {
        m_main->setTitle(m_meeting.starting() ? QStringLiteral("Startet…") : QStringLiteral("Mitschreiben"));
        m_main->setKind(IslandPillButton::Kind::primary);
    }
    m_show->setVisible(!running && !m_meeting.savedFile().isEmpty());

    if (running && isVisible() && !m_tick->isActive())
        m_tick->start();
    tick();
}
