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

    /// What spoken commands act on; the shared controller gets the program's.
    struct Actions {
        std::function<QList<DesktopEntry>()> installedApps;
        /// Starts the entry; false when it cannot be started.
        std::function<bool(const DesktopEntry&)> launch;
        std::function<void(const QUrl&)> openUrl;
        std::function<void(const QString&)> addTask;
        std::function<void(bool)> setDarkMode;
        std::function<void()> startFocus;
        /// The assistant is switched on and its model answers.
        std::function<bool()> assistantReady;
        /// Puts a question to the assistant (see askAssistant()).
        std::function<void(const QString&)> ask;
    };

    /// What the controller works with; the shared one gets the session's.
    struct Parts {
        std::unique_ptr<KeyWatch> keys;
        /// A new take on the microphone and the recogniser; nothing when no
        /// recogniser can be made.
        std::function<std::unique_ptr<SpeechTake>()> take;
        std::function<void(const Toast&, double seconds)> toast;
        /// Takes the listening toast (or whatever toast shows) away.
        std::function<void()> clearToast;
        std::function<bool()> assistantOn;
        /// Dictation is cleaned by the model (else by the filler-word rules).
        std::function<bool()> cleansDictation;
        /// The model's cleaning of a dictation; hands over the text to type.
        std::function<void(const QString&, std::function<void(const QString&)>)> cleanWithModel;
        /// Types the text into the focused application.
        std::function<void(const QString&)> type;
        /// Whoever else listens on the microphone (the wake phrase) steps
        /// aside during a take and comes back after it.
        std::function<void()> takeMicrophone;
        std::function<void()> giveBackMicrophone;
        Actions actions;
        /// How long a chord is held before the take starts: a shortcut
        /// such as Ctrl+Alt+Super+I passes the chord on its way and opens
        /// no microphone. 0 starts at once.
        int chordHoldMs = 200;
    };

    static VoiceController& shared();
    explicit VoiceController(Parts parts, QObject* parent = nullptr);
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
    /// A take has ended and waits for the recogniser's last words.
    bool finishing() const { return m_finishing.has_value(); }

    /// How long the recogniser may take for its last words after a take.
    static constexpr int lastWordsMs = 2000;
    /// How long dictated text waits for the chord's last keys to come up.
    static constexpr int releaseWaitMs = 1500;

    /// Inserts text into the focused application (TextInsertion): through the
    /// clipboard, marked so clipboard histories skip it, and Ctrl+V; the
    /// user's clipboard comes back afterwards.
    void type(const QString& text);

    /// The installed application of a spoken or typed name: the first whose
    /// name equals it ignoring case, else the first whose name begins with
    /// it, in the list's order; nothing for a blank name.
    static std::optional<DesktopEntry> findApp(const QString& named, const QList<DesktopEntry>& installed);
    /// The same over the installed applications.
    static std::optional<DesktopEntry> findApp(const QString& named);

    /// A question for the shared assistant: a goodbye ends the conversation
    /// with "Gern geschehen."; anything else is asked (aloud in conversation
    /// mode or when answers are read aloud) with the island held open.
    static void askAssistant(const QString& text);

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

    Parts m_parts;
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
