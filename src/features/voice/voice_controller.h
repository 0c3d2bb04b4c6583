#pragma once

#include "kit/export.h"

#include "features/voice/rules/voice_chords.h"
#include "kit/toast.h"
#include "platform/desktop_entries.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

QUELLIX_EXPORT_BEGIN

class KeyWatch;
class SpeechTake;

/// Dictation and voice commands on a modifier chord: hold Ctrl+Alt and
/// speak to type into the focused window, Ctrl+Super to run a command,
/// Ctrl+Shift to ask the assistant; letting go of Ctrl ends the take. The
/// microphone feeds the local recogniser only while a chord is held; no
/// sound is kept. Main thread only.
class VoiceController final : public QObject {
    Q_OBJECT
public:
    using Mode = VoiceMode;

    /// What spoken commands act on. The program's is ProductVoice
    /// (app/product_voice.h).
    class Actions {
    public:
        virtual ~Actions() = default;
        virtual QList<DesktopEntry> installedApps() const = 0;
        /// Starts the entry; false when it cannot be started.
        virtual bool launch(const DesktopEntry& entry) = 0;
        virtual void openUrl(const QUrl& url) = 0;
        virtual void addTask(const QString& title) = 0;
        virtual void setDarkMode(bool on) = 0;
        virtual void startFocus() = 0;
        /// The assistant is switched on and its model answers.
        virtual bool assistantReady() const = 0;
        /// Puts a question to the assistant: a goodbye ends the conversation;
        /// anything else is asked with the island held open.
        virtual void ask(const QString& text) = 0;
    };

    /// What a take needs of the session. The program's is ProductVoice.
    class Parts {
    public:
        virtual ~Parts() = default;
        /// A new take on the microphone and the recogniser; nothing when no
        /// recogniser can be made.
        virtual std::unique_ptr<SpeechTake> take() = 0;
        virtual void toast(const Toast& toast, double seconds) = 0;
        /// Takes the listening toast (or whatever toast shows) away.
        virtual void clearToast() = 0;
        virtual bool assistantOn() const = 0;
        /// Dictation is cleaned by the model (else by the filler-word rules).
        virtual bool cleansDictation() const = 0;
        /// The model's cleaning of a dictation; `done` gets the text to type.
        virtual void cleanWithModel(const QString& raw, std::function<void(const QString&)> done) = 0;
        /// Types the text into the focused application.
        virtual void type(const QString& text) = 0;
        /// Whoever else listens on the microphone (the wake phrase) steps
        /// aside during a take and comes back after it.
        virtual void takeMicrophone() = 0;
        virtual void giveBackMicrophone() = 0;
    };

    /// How long a chord is held before the take starts: a shortcut such as
    /// Ctrl+Alt+Super+I passes the chord on its way and opens no microphone.
    static constexpr int chordHoldMs = 200;

    /// The program's, over the session's key watch: made by the composition
    /// root (app/product_voice.cpp) with ProductVoice.
    static VoiceController& shared();
    /// shared() once someone has asked for it; none before.
    static VoiceController* sharedIfMade();
    /// `parts` and `actions` must outlive the controller; a `holdMs` of 0
    /// starts a take as soon as its chord is down.
    VoiceController(std::unique_ptr<KeyWatch> keys, Parts& parts, Actions& actions, int holdMs = chordHoldMs,
                    QObject* parent = nullptr);
    ~VoiceController() override;

    /// Starts watching the chords. Safe to call again: the watch is
    /// installed once; where keys cannot be watched nothing happens.
    void start();
    /// Stops watching; a running take ends without its words.
    void stop();
    bool isWatching() const;
    /// Why the chords cannot work in this session (known once start() was
    /// refused); empty otherwise.
    QString notice() const;

    /// Starts a take in the mode; reports why when it cannot. Refused while
    /// a take runs or the last one is still finishing.
    void begin(Mode mode);
    /// Ends the running take: `use` carries out its words, false drops
    /// them (a pending recogniser failure is still told). The recogniser's
    /// last words still count; the outcome follows once it has given them.
    void finish(bool use);

    /// Carries out a spoken command, or asks the assistant when the words
    /// are no command and it can answer.
    void perform(const QString& text);

    std::optional<Mode> listening() const { return m_listening; }
    /// The words of the running or last take.
    QString partial() const { return m_partial; }
    /// The microphone's latest level 0…1 while a take listens.
    double level() const;
    /// A take has ended and waits for the recogniser's last words.
    bool finishing() const { return m_finishing.has_value(); }

    /// How long the recogniser may take for its last words after a take.
    static constexpr int lastWordsMs = 2000;
    /// How long dictated text waits for the chord's last keys to come up.
    static constexpr int releaseWaitMs = 1500;

Q_SIGNALS:
    void listeningChanged();
    void partialChanged();

private:
    void onModifiers(quint32 held);
    void onKey(quint32 keyCode, bool down, bool repeat);
    void heard(const QString& text, bool settled);
    void takeFailed(const QString& reason);
    void microphoneFailed(const QString& reason);
    void complete();
    void act(Mode mode, const QString& text);
    void typeOnRelease(const QString& text);
    void report(const QString& text);
    void setListening(std::optional<Mode> mode);
    void setPartial(const QString& text);

    std::unique_ptr<KeyWatch> m_keys;
    Parts& m_parts;
    Actions& m_actions;
    std::unique_ptr<SpeechTake> m_take;
    std::optional<Mode> m_listening;
    /// The take that ended and whether its words are used, until the
    /// recogniser's last words are in.
    std::optional<std::pair<Mode, bool>> m_finishing;
    QTimer m_lastWords;
    /// The chord that starts a take once it has been held long enough.
    std::optional<Mode> m_chord;
    QTimer m_chordHeld;
    /// Typing that waits until no modifier is held.
    std::function<void()> m_onRelease;
    QTimer m_released;
    quint32 m_held = 0;
    QString m_said;
    QString m_partial;
    QString m_failure;
    bool m_refused = false;
};

QUELLIX_EXPORT_END
