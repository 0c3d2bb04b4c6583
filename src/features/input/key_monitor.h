#pragma once

#include "kit/export.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

QUELLIX_EXPORT_BEGIN

class KeyLabelWindow;
class KeySounds;
class KeyWatch;
class Prefs;
class QTimer;

/// Shows the shortcuts (or every key) the user presses in other
/// applications in a small label near the bottom of the screen under the
/// pointer, and plays the typing sounds. Key events are never logged or
/// kept beyond the label's text.
/// Main thread only.
class KeyMonitor final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString shown READ shown NOTIFY shownChanged)
public:
    static KeyMonitor& shared();
    /// A monitor of its own (tests), with its settings and key source;
    /// `ignore` says when keys must not be shown (the keyboard-cleaning lock).
    KeyMonitor(Prefs& prefs, std::unique_ptr<KeyWatch> watch, std::function<bool()> ignore);
    ~KeyMonitor() override;

    /// Watches while the module and the label are on, stops otherwise.
    void update();
    /// Stops watching and removes the label.
    void stop();

    /// The label's text; empty while it shows nothing.
    QString shown() const { return m_shown; }
    bool isWatching() const;
    /// The label window once a key was shown.
    KeyLabelWindow* label() const;
    /// The typing sounds.
    KeySounds& sounds() const { return *m_sounds; }

    /// The label of a key: its modifiers and name ("Strg+Umschalt+A") when
    /// Strg, Alt or Super is held, or always with `showAll`; nothing else.
    static std::optional<QString> labelText(quint32 keyCode, quint32 modifiers, bool showAll);
    /// How long a label stays after the last key (ms).
    static constexpr int hideAfter = 1200;

Q_SIGNALS:
    void shownChanged();

private:
    void key(quint32 keyCode, quint32 modifiers, bool down, bool repeat);
    void show(const QString& text);
    void setShown(const QString& text);

    Prefs& m_prefs;
    std::unique_ptr<KeyWatch> m_watch;
    std::function<bool()> m_ignore;
    QString m_shown;
    QPointer<KeyLabelWindow> m_label;
    QTimer* m_hide = nullptr;
    KeySounds* m_sounds = nullptr;
};

QUELLIX_EXPORT_END
