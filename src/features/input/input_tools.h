#pragma once

#include "kit/export.h"

#include "features/input/rules/input_dispatcher.h"
#include "platform/input_tap.h"

#include <QObject>
#include <QString>
#include <Qt>

#include <functional>
#include <memory>

QUELLIX_EXPORT_BEGIN

class KeyIntercept;
class PlainPaste;
class PromptFocus;
class QTimer;
class Prefs;
class SyntheticKeys;
struct Shortcut;

/// The program's input tweaks and the event tap they share. With access to
/// the input devices the tap takes them over and every tweak works; without
/// it, the quit guard and plain paste still work through key grabs, and
/// message() says what the device tweaks need. Main thread only.
class InputTools final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
public:
    static InputTools& shared();
    /// Tools of their own (tests), on the given settings and backends; a null
    /// tap means the devices cannot be reached.
    InputTools(Prefs& prefs, std::unique_ptr<KeyIntercept> intercept, std::unique_ptr<InputTap> tap);
    ~InputTools() override;

    /// Brings the input tweaks in line with the settings: pointer
    /// acceleration off while the mouse module and its rule say so (the
    /// former profile back otherwise), the tap while a device tweak is on,
    /// the key grabs of the quit guard and plain paste. Safe to call any
    /// number of times.
    void update();
    /// Lets go of the devices and the keys and gives every changed device
    /// setting back.
    void stop();

    /// What the device tweaks need, in German; empty while nothing is missing.
    QString message() const { return m_message; }
    /// Which of the combinations to confirm or paste plainly another program
    /// holds, in German; empty while all are taken.
    QString grabNotice() const { return m_grabNotice; }
    /// The device tap runs.
    bool tapRunning() const;
    /// The combinations the key grabs take now.
    QList<Shortcut> intercepted() const;

    /// Presses and releases the key with the modifiers for the focused
    /// window (XTest under X11); skipped where no synthetic keys exist.
    void postKey(Qt::Key key, Qt::KeyboardModifiers flags);
    /// Synthetic keys can be posted in this session.
    bool canPostKeys();
    /// Replaces the key backend (tests).
    void setKeysForTesting(std::unique_ptr<SyntheticKeys> keys);
    /// The focused application as the quit guard and the exclusions name it
    /// (its window class); tests replace it.
    void setFocusedAppForTesting(std::function<QString()> focused) { m_focused = std::move(focused); }

    /// The device-access notice.
    static QString accessNotice();

Q_SIGNALS:
    void messageChanged();

private:
    struct TapState;
    void keyPressed(const Shortcut& combination, bool repeat);
    void setMessage(const QString& text);
    void setHeldElsewhere(const QList<Shortcut>& combinations);
    void followFocus();
    void stopTap();
    void glide();
    InputTap::Frame filter(const InputTap::Frame& frame);
    void apply(const InputDispatcher::Outcome& r, const InputTap::Raw& raw, InputTap::Frame& out);
    static InputTap::Frame toFrame(const QList<TapKey>& keys);
    QString focusedApp() const;
    SyntheticKeys& keys();

    Prefs& m_prefs;
    std::unique_ptr<KeyIntercept> m_intercept;
    std::unique_ptr<InputTap> m_tap;
    std::unique_ptr<SyntheticKeys> m_keys;
    std::unique_ptr<TapState> m_state;
    std::unique_ptr<PromptFocus> m_prompt;
    PlainPaste* m_paste = nullptr;
    QTimer* m_glide = nullptr;
    QuitGuard m_quit;
    QList<Shortcut> m_taken;
    QString m_message;
    QString m_grabNotice;
    std::function<QString()> m_focused;
};

QUELLIX_EXPORT_END
