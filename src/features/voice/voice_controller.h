#pragma once

#include <QObject>

/// Dictation and voice commands on a modifier chord.
/// The service's work comes with its feature; the shell already starts and
/// stops it. Main thread only.
class VoiceController final : public QObject {
    Q_OBJECT
public:
    static VoiceController& shared()
    {
        static auto* instance = new VoiceController;
        return *instance;
    }

    /// Safe to call again: the monitor is installed once.
    void start() {}
    /// Ends a listening turn without inserting text.
    void stop() {}

    /// Inserts text into the focused application: puts it on the clipboard,
    /// marked as transient so the clipboard history never records it, and
    /// presses Ctrl+V.
    void type(const QString& text);

private:
    VoiceController() = default;
};
