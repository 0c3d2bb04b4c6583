#pragma once

#include "kit/export.h"

#include "kit/raw_enum.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QSize>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// The one floating quick-tools panel: the command bar, the palette at the
/// pointer or the radial menu. Opening always replaces the previous panel.
/// Main thread only.
class QuickToolsController final : public QObject {
    Q_OBJECT
public:
    /// What lies outside the panels: the settings window the command bar
    /// and the palette open.
    class Shell {
    public:
        virtual ~Shell() = default;
        virtual void openSettings() = 0;
    };

    /// The program's panel, on the program's settings window (made where
    /// the program is put together).
    static QuickToolsController& shared();
    explicit QuickToolsController(Shell& shell) : m_shell(shell) {}

    enum class Mode { command, palette, radial };
    static QString title(Mode mode);
    /// The panel's content size.
    static QSize size(Mode mode);

    /// Whether the quick-tools module runs; open() does nothing while not.
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    /// Shows a new panel in the mode, replacing any earlier one; nothing
    /// while not enabled.
    void open(Mode mode);
    /// Takes the panel off the screen and drops it; nothing when none is open.
    void close();

    /// The open panel, or null (tests).
    QWidget* panel() const { return m_panel; }
    std::optional<Mode> mode() const { return m_panel ? std::optional<Mode>(m_mode) : std::nullopt; }

Q_SIGNALS:
    void panelChanged();

private:
    Shell& m_shell;
    bool m_enabled = false;
    QPointer<QWidget> m_panel;
    Mode m_mode = Mode::command;
};

template <>
struct RawNames<QuickToolsController::Mode> {
    static constexpr std::array<const char*, 3> names{"command", "palette", "radial"};
};

QUELLIX_EXPORT_END
