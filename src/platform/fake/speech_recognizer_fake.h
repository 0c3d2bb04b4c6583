#pragma once

#include "kit/export.h"

#include "platform/speech_recognizer.h"

#include <QList>

#include <algorithm>

QUELLIX_EXPORT_BEGIN

/// A recogniser that plays a script: each fed piece of sound gives the next
/// step (a partial guess or a result), finish() gives the remaining results
/// and finished(). `unavailable` makes every start fail as a missing engine
/// does. Counts what it was given, for tests. Main thread only.
class SpeechRecognizerFake final : public SpeechRecognizer {
    Q_OBJECT
public:
    struct Step {
        enum class Kind { partial, result, fail } kind = Kind::partial;
        QString text;
    };

    void setScript(QList<Step> steps) { m_script = std::move(steps); }
    bool unavailable = false;
    /// finish() gives its last results and finished() only after this
    /// long, as a busy engine does; 0 gives them at once.
    int finishDelayMs = 0;

    void start(const QString& language) override;
    void feed(const QByteArray& pcm) override;
    void finish() override;
    void cancel() override;
    /// Fed bytes the engine has not yet taken: all of them, less what
    /// take() let it have (an engine slower than the sound takes less than
    /// it is fed).
    qint64 backlogBytes() const override { return m_fed - m_taken; }
    /// The engine takes `bytes` more of what it was fed (never more than that).
    void take(qint64 bytes) { m_taken = std::min<qint64>(m_fed, m_taken + bytes); }
    /// Every fed byte is taken at once, as a fast engine does (the default).
    bool keepsUp = true;

    /// A take is open (started, not finished, cancelled or failed).
    bool active() const { return m_active; }
    int starts() const { return m_starts; }
    int cancels() const { return m_cancels; }
    qsizetype fedBytes() const { return m_fed; }
    QString language() const { return m_language; }

    /// Plays one step at once, as the engine would on its own.
    void play(const Step& step);

private:
    QList<Step> m_script;
    qsizetype m_next = 0;
    bool m_active = false;
    int m_starts = 0;
    int m_cancels = 0;
    qsizetype m_fed = 0;
    qint64 m_taken = 0;
    QString m_language;
};

QUELLIX_EXPORT_END
