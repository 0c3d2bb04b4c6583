#pragma once

#include <QObject>

/// The command bar, the palette and the radial menu.
/// The service's work comes with its feature; the shell already starts and
/// stops it. Main thread only.
class QuickToolsController final : public QObject {
    Q_OBJECT
public:
    static QuickToolsController& shared()
    {
        static auto* instance = new QuickToolsController;
        return *instance;
    }

    enum class Mode { command, palette, radial };
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    /// Opens the panel in the mode; nothing while not enabled.
    void open(Mode mode) { Q_UNUSED(mode) }
    void close() {}

private:
    QuickToolsController() = default;
    bool m_enabled = false;
};
