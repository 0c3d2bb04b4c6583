#pragma once

#include "kit/export.h"

#include "kit/agent_status.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// Rules of the closed island: which layout it takes, what each wing shows,
/// the progress line under the notch and the formulas of the status marks.
/// Pure; any thread (the time is always a parameter).
namespace WingRules {

enum class Layout { wings, progress, nearArea, nothing };

/// The wing predicates of the island controller and the pointer state.
Layout layout(bool urgent, bool activity, bool quiet, bool near, bool ring);

/// One download as the wings see it.
struct Download {
    enum class State { loading, done, failed, preparing, cancelled };
    State state = State::loading;
    /// Known fraction 0…1 of a loading download.
    std::optional<double> fraction;
};

/// Everything the two wings choose from.
struct State {
    bool listening = false;
    bool toast = false;
    std::optional<AgentStatus> headline;
    bool meetingSoon = false;
    /// Start of the next event of today, when there is one.
    std::optional<QDateTime> nextMeeting;
    bool downloadsModule = false;
    QList<Download> downloads;
    bool zeruBusy = false;
    bool playing = false;
    bool cover = false;
    bool focusRunning = false;
    bool timerRunning = false;
};

enum class Left { voice, toast, agentAttention, meeting, download, zeru, agentWorking, cover, music, timer, none };
enum class Right { toast, agentAttention, meeting, download, zeru, agentWorking, equalizer, focus, timer, none };

Left left(const State& s);
Right right(const State& s);

/// A download is running: loading or preparing (only with its module on).
bool downloadRuns(const State& s);
/// The percentage the right wing shows for the first running download, or
/// nothing when it is preparing or its fraction is unknown ("lädt").
std::optional<int> downloadPercent(const QList<Download>& downloads);
/// "fragt" for a permission request, "Frage" for a question.
QString attentionText(AgentStatus status);
/// Seconds until the meeting, never below zero once it has begun.
double secondsUntil(const QDateTime& start, const QDateTime& now);
/// Milliseconds from `now` until a meeting starting at `start` comes within
/// the countdown window (5 minutes before) or leaves it (1 minute after);
/// nothing once it has left. Nothing else reports that moment.
std::optional<qint64> msUntilMeetingChange(const QDateTime& start, const QDateTime& now);
/// Seconds left on the quick timer, 0 without an end.
double timerRemaining(const std::optional<QDateTime>& end, const QDateTime& now);

/// The identity of what the closed island shows; content changes animate
/// when it changes, a countdown ticking on does not.
struct KeyParts {
    bool near = false;
    bool activity = false;
    bool ring = false;
    std::optional<AgentStatus> headline;
    bool playing = false;
    bool focusRunning = false;
    bool timerRunning = false;
    /// The current toast's id without braces, empty without a toast.
    QString toastId;
    bool meetingSoon = false;
};
QString wingKey(const KeyParts& k);

/// Redraw interval of the wings' timeline in seconds.
int tickSeconds(bool focusRunning, bool timerRunning, bool meetingSoon);

/// The progress line's fraction 0…1: the quick timer first, then the focus
/// session.
struct Progress {
    bool timerRunning = false;
    double timerLength = 0;
    std::optional<QDateTime> timerEnd;
    bool focusRunning = false;
    double focusRemaining = 0;
    double focusLength = 0;
};
double progress(const Progress& p, const QDateTime& now);
double progressTrackWidth(double notchWidth);
double progressFillWidth(double fraction, double trackWidth);
QString progressLabel(bool timerRunning);
/// "%1 Prozent" of the rounded percentage.
QString percentValue(double fraction);

// Status marks

/// Opacity of the agent sparkle: a working session swings to 0.45.
double pulseOpacity(AgentStatus status, bool on);
/// Warm for a session waiting on the user.
bool pulseWarm(AgentStatus status);
/// Height of voice bar i (0…4) at the microphone level and time t (seconds
/// since 1 January 2001 UTC).
double voiceBarHeight(double level, double t, int i);
/// Height of equalizer bar i (0…2) at time t; between 5 and 12.
double equalizerBarHeight(double t, int i);
/// Seconds since 1 January 2001 UTC, the time base of the moving bars.
double referenceSeconds(const QDateTime& now);

} // namespace WingRules

QUELLIX_EXPORT_END
