#pragma once

#include "kit/export.h"

#include "features/agent/rules/agent_history.h"
#include "features/agent/rules/agent_model.h"
#include "features/agent/rules/hook_protocol.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// Rules of the agent request card and of the agent page. Pure; any thread.
namespace AgentCard {

/// The card's keyboard shortcuts (Escape, Ctrl+Return) wait this long after
/// the card first became visible: the island may open with the keyboard while
/// the user is typing elsewhere, and a keystroke meant for another window
/// must not approve a tool call unseen. Clicks act at once.
inline constexpr int armingDelayMs = 1000;
bool keysArmed(qint64 visibleForMs);

QString headerTitle(bool question);
QString headerSymbol(bool question);
/// "1 von N" from two waiting requests on.
std::optional<QString> badgeText(qsizetype waiting);
/// "N−1 weitere Anfragen warten".
QString badgeAccessibility(qsizetype waiting);
/// Time left until the request expires, never below 0:00.
QString countdown(const QDateTime& now, const QDateTime& expires);
inline constexpr const char* countdownHelp = "Danach fragt Claude Code im Terminal";

/// The request content as shown: "–" when empty, otherwise the text with
/// control and bidi characters made visible, cut after previewLines lines or
/// previewCharacters characters with a count of what is left out, so that a
/// request of megabytes costs no more to show than a page of text.
QString bodyText(const QString& body);
inline constexpr int previewLines = 60;
inline constexpr int previewCharacters = 6000;
/// Outside text of one short line (note, rules, question, option), cut with
/// "…" beyond `characters`.
QString shortText(const QString& text, int characters = 600);
std::optional<QString> noteLine(const std::optional<QString>& note);
std::optional<QString> warningLine(const QStringList& warnings);
std::optional<QString> alwaysLine(bool offersAlways, const QStringList& rules);

/// Chosen option labels per question text.
using Choices = QMap<QString, QSet<QString>>;

/// The choices after tapping a chip: multiple choice toggles the label,
/// single choice keeps exactly the tapped one.
Choices pick(Choices choices, const AgentQuestion& question, const QString& label);
/// Every question has at least one chosen option (true without questions).
bool allAnswered(const QList<AgentQuestion>& questions, const Choices& choices);
/// Question text → chosen labels in option order, joined with ", ". Two
/// questions with the same text share their choices; the first one's option
/// order decides the text sent.
QMap<QString, QString> answers(const QList<AgentQuestion>& questions, const Choices& choices);
QString answerHelp(bool answered);

/// What the question view offers. A question whose input yields nothing
/// usable is never "answered" with an empty map: the card can only hand it
/// to the terminal, where the agent asks it itself.
enum class QuestionOffer { answer, terminalOnly };
QuestionOffer questionOffer(const QList<AgentQuestion>& questions);

} // namespace AgentCard

/// Rules of the agent page.
namespace AgentPage {

inline constexpr int maxCards = 3;
inline constexpr double rowWidth = 632;

QString statusWord(AgentSession::Status status);
bool statusWarm(AgentSession::Status status);
/// Width of one session card for n open sessions.
double cardWidth(qsizetype sessions);
/// Sessions not shown beside the cards.
qsizetype more(qsizetype sessions);
QString linkTitle(qsizetype more);
QString linkHelp(qsizetype more);
/// The day's summary line over the history entries dated `today` (local).
QString summary(const QList<AgentHistoryEntry>& history, const QDate& today);
/// The most recent three steps, oldest of them first.
QList<AgentStep> lastSteps(const QList<AgentStep>& steps);

} // namespace AgentPage

QUELLIX_EXPORT_END
