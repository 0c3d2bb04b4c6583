#pragma once

#include "kit/export.h"

#include "core/hot_keys.h"

#include <QObject>

#include <optional>

QUELLIX_EXPORT_BEGIN

class QKeyEvent;

/// Records one global shortcut from the keyboard: while it records, an
/// application event filter takes every key press of the program's windows
/// (no window sees them), the global shortcuts are paused and given back to
/// the desktop, so a combination this program holds reaches the window too.
/// Escape cancels; a press of modifiers alone or without Strg, Alt or Super
/// is swallowed and recording goes on; a suitable combination is handed to
/// HotKeys::change and ends the recording. Main thread only.
class ShortcutRecorder final : public QObject {
    Q_OBJECT
public:
    explicit ShortcutRecorder(HotKeys& keys, QObject* parent = nullptr);
    ~ShortcutRecorder() override;

    /// Starts recording for the action, ending any other recording first.
    void record(HotKeyAction action);
    /// Ends any recording without changing a shortcut.
    void stop();
    std::optional<HotKeyAction> recording() const { return m_recording; }

    /// What a key press does while recording.
    enum class Outcome { cancel, keepRecording, record };
    /// The outcome of a press of the Qt key with the stored key code it maps
    /// to (none for keys the table does not know) and the held modifiers.
    static Outcome judge(int qtKey, std::optional<quint32> keyCode, Qt::KeyboardModifiers modifiers);

Q_SIGNALS:
    void recordingChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void take(const QKeyEvent& event);

    HotKeys& m_keys;
    std::optional<HotKeyAction> m_recording;
    bool m_filtering = false;
};

QUELLIX_EXPORT_END
