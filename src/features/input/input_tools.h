#pragma once

#include <QObject>
#include <Qt>

#include <memory>

class SyntheticKeys;

/// The program's input tweaks and the event tap they share.
/// The service's work comes with its feature; the shell already starts and
/// stops it. Main thread only.
class InputTools final : public QObject {
    Q_OBJECT
public:
    static InputTools& shared()
    {
        static auto* instance = new InputTools;
        return *instance;
    }

    /// Brings the input tweaks in line with the settings: pointer
    /// acceleration off while the mouse module and its rule say so (the
    /// former profile back otherwise). Safe to call any number of times.
    void update();
    /// Gives every changed device setting back.
    void stop();

    /// Presses and releases the key with the modifiers for the focused
    /// window (XTest under X11); skipped where no synthetic keys exist.
    void postKey(Qt::Key key, Qt::KeyboardModifiers flags);
    /// Synthetic keys can be posted in this session.
    bool canPostKeys();
    /// Replaces the key backend (tests).
    void setKeysForTesting(std::unique_ptr<SyntheticKeys> keys);

private:
    InputTools();
    ~InputTools() override;
    SyntheticKeys& keys();
    std::unique_ptr<SyntheticKeys> m_keys;
};
