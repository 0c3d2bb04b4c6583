#include "features/agent/rules/agent_card_rules.h"

#include "kit/count_text.h"
#include "kit/clock_format.h"
#include "kit/plain_text.h"
#include "kit/token_usage.h"

#include <QHash>

namespace AgentCard {

bool keysArmed(qint64 visibleForMs)
{
    return visibleForMs >= armingDelayMs;
}

QString headerTitle(bool question)
{
    return question ? QStringLiteral("Claude fragt") : QStringLiteral("Claude möchte");
}

QString headerSymbol(bool question)
{
    return question ? QStringLiteral("questionmark.bubble.fill") : QStringLiteral("hand.raised.fill");
}

std::optional<QString> badgeText(qsizetype waiting)
{
    if (waiting < 2)
        return std::nullopt;
    return QStringLiteral("1 von %1").arg(waiting);
}

QString badgeAccessibility(qsizetype waiting)
{
    const qsizetype more = std::max<qsizetype>(waiting - 1, 0);
    return more == 1 ? QStringLiteral("1 weitere Anfrage wartet") : QStringLiteral("%1 weitere Anfragen warten").arg(more);
}

QString countdown(const QDateTime& now, const QDateTime& expires)
{
    return Clock::format(now.msecsTo(expires) / 1000.0);
}

namespace {

/// The first `count` characters, never splitting a surrogate pair.
QString leftCharacters(const QString& text, qsizetype count)
{
    if (text.size() <= count)
        return text;
    if (count > 0 && text.at(count - 1).isHighSurrogate())
        --count;
    return text.left(count);
}

} // namespace

QString bodyText(const QString& body)
{
    if (body.isEmpty())
        return QStringLiteral("–");
    QString shown = leftCharacters(body, previewCharacters);
    qsizetype lineEnd = -1;
    for (int line = 0; line < previewLines; ++line) {
        lineEnd = shown.indexOf(QLatin1Char('\n'), lineEnd + 1);
        if (lineEnd < 0)
            break;
    }
    QString rest;
    if (lineEnd >= 0 && body.count(QLatin1Char('\n')) >= previewLines) {
        const qsizetype lines = body.count(QLatin1Char('\n')) + 1;
        shown = shown.left(lineEnd);
        rest = QStringLiteral("\n… ") + CountText::of(lines - previewLines, QStringLiteral("weitere Zeile"), QStringLiteral("weitere Zeilen"));
    } else if (shown.size() < body.size()) {
        rest = QStringLiteral("… ") + QString::number(body.size() - shown.size()) + QStringLiteral(" weitere Zeichen");
        rest.prepend(QLatin1Char('\n'));
    }
    return PlainText::visible(shown) + rest;
}

QString shortText(const QString& text, int characters)
{
    if (text.size() <= characters)
        return PlainText::visible(text);
    return PlainText::visible(leftCharacters(text, characters)) + QStringLiteral("…");
}

std::optional<QString> noteLine(const std::optional<QString>& note)
{
    if (!note || note->isEmpty())
        return std::nullopt;
    return QStringLiteral("Laut Claude: ") + shortText(*note);
}

std::optional<QString> warningLine(const QStringList& warnings)
{
    if (warnings.isEmpty())
        return std::nullopt;
    return QStringLiteral("Achtung: ") + warnings.join(QStringLiteral(", "));
}

std::optional<QString> alwaysLine(bool offersAlways, const QStringList& rules)
{
    if (!offersAlways)
        return std::nullopt;
    return QStringLiteral("«Immer erlauben» trägt ein: ") + shortText(rules.join(QStringLiteral("; ")));
}

Choices pick(Choices choices, const AgentQuestion& question, const QString& label)
{
    QSet<QString> set = choices.value(question.question);
    if (question.multiSelect) {
        if (set.contains(label))
            set.remove(label);
        else
            set.insert(label);
    } else {
        set = {label};
    }
    choices.insert(question.question, set);
    return choices;
}

bool allAnswered(const QList<AgentQuestion>& questions, const Choices& choices)
{
    for (const AgentQuestion& q : questions) {
        if (choices.value(q.question).isEmpty())
            return false;
    }
    return true;
}

QMap<QString, QString> answers(const QList<AgentQuestion>& questions, const Choices& choices)
{
    QMap<QString, QString> map;
    for (const AgentQuestion& q : questions) {
        if (!map.contains(q.question))
            map.insert(q.question, q.answer(choices.value(q.question)));
    }
    return map;
}

QString answerHelp(bool answered)
{
    return answered ? QStringLiteral("Antworten") : QStringLiteral("Zuerst jede Frage beantworten");
}

QuestionOffer questionOffer(const QList<AgentQuestion>& questions)
{
    return questions.isEmpty() ? QuestionOffer::terminalOnly : QuestionOffer::answer;
}

} // namespace AgentCard

namespace AgentPage {

using Status = AgentSession::Status;

QString statusWord(Status status)
{
    switch (status) {
    case Status::working:
        return QStringLiteral("arbeitet");
    case Status::needsPermission:
        return QStringLiteral("wartet auf dich");
    case Status::asking:
        return QStringLiteral("fragt");
    case Status::waiting:
        return QStringLiteral("fertig");
    case Status::ended:
        return QStringLiteral("beendet");
    }
    return {};
}

bool statusWarm(Status status)
{
    return status == Status::needsPermission || status == Status::asking;
}

double cardWidth(qsizetype sessions)
{
    const double c = static_cast<double>(std::clamp<qsizetype>(sessions, 1, maxCards));
    return (rowWidth - 8 * (c - 1)) / c;
}

qsizetype more(qsizetype sessions)
{
    return std::max<qsizetype>(sessions - maxCards, 0);
}

QString linkTitle(qsizetype moreSessions)
{
    if (moreSessions <= 0)
        return QStringLiteral("Panel");
    return QStringLiteral("+%1 weitere · Panel").arg(moreSessions);
}

QString linkHelp(qsizetype moreSessions)
{
    if (moreSessions <= 0)
        return QStringLiteral("Claude-Code-Panel öffnen");
    return CountText::of(moreSessions, QStringLiteral("weitere Sitzung"), QStringLiteral("weitere Sitzungen")) + QStringLiteral(" im Claude-Code-Panel");
}

QString summary(const QList<AgentHistoryEntry>& history, const QDate& today)
{
    // Each entry holds its session's running total, not the turn's own
    // tokens: the day's share of a session is its last total of the day less
    // its last total before the day. An entry without a session stands alone.
    struct Last {
        QDateTime at;
        qint64 tokens = 0;
        void take(const AgentHistoryEntry& e)
        {
            if (!at.isValid() || e.date >= at) {
                at = e.date;
                tokens = e.tokens;
            }
        }
    };
    QHash<QString, Last> ofToday;
    QHash<QString, Last> before;
    qsizetype count = 0;
    for (const AgentHistoryEntry& e : history) {
        if (!e.date.isValid())
            continue;
        const QDate day = e.date.toLocalTime().date();
        const QString session = e.sessionID.isEmpty() ? e.id.toString() : e.sessionID;
        if (day == today) {
            ++count;
            ofToday[session].take(e);
        } else if (day < today) {
            before[session].take(e);
        }
    }
    if (count == 0)
        return QStringLiteral("Heute noch keine Antworten.");
    qint64 tokens = 0;
    for (auto it = ofToday.cbegin(); it != ofToday.cend(); ++it) {
        const qint64 earlier = before.value(it.key()).tokens;
        // A total below the day's start is a session that began anew.
        tokens += it->tokens >= earlier ? it->tokens - earlier : it->tokens;
    }
    return CountText::of(count, QStringLiteral("Antwort"), QStringLiteral("Antworten")).prepend(QStringLiteral("Heute: "))
        + QStringLiteral(", ") + TokenUsage::format(tokens) + QStringLiteral(" Token");
}

QList<AgentStep> lastSteps(const QList<AgentStep>& steps)
{
    return steps.mid(std::max<qsizetype>(steps.size() - 3, 0));
}

} // namespace AgentPage
