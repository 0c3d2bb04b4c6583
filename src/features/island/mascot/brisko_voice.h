#pragma once

#include "kit/export.h"

#include <QObject>

QUELLIX_EXPORT_BEGIN

class Prefs;
class SpeechOutput;

/// Speaks the mascot's short lines, when the mascot is shown and may speak,
/// and says through `talking` while one is being spoken (the figure looks
/// happy meanwhile). Main thread only.
class BriskoVoice final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool talking READ talking WRITE setTalking NOTIFY talkingChanged)
public:
    static BriskoVoice& shared();
    explicit BriskoVoice(Prefs& prefs, QObject* parent = nullptr);

    /// Says the trimmed text; nothing for a blank one or while the mascot
    /// or its speech is off. A new line cuts off the one still spoken.
    void say(const QString& text);
    /// Ends the line being spoken at once.
    void silence();

    bool talking() const { return m_talking; }
    void setTalking(bool on);
    /// The speech engine, made on first use; it lives as long as this.
    SpeechOutput& speaker();

Q_SIGNALS:
    void talkingChanged();

private:
    Prefs& m_prefs;
    SpeechOutput* m_speaker = nullptr;
    bool m_talking = false;
};

QUELLIX_EXPORT_END
