#pragma once

#include "core/prefs_keys.h"
#include "kit/export.h"

#include "kit/raw_enum.h"

#include <QObject>
#include <QString>

QUELLIX_EXPORT_BEGIN

class Defaults;

/// The window tools' eleven settings, each mirrored under its own
/// "windowTools." key, loaded once and written at every assignment (an equal
/// value is written but notifies nobody). While APP_DATA is set they live in
/// the suite "ch.tarnwick.quellix.test.windowTools.<data folder name>".
/// Main thread only.
class WindowToolPreferences final : public QObject {
    Q_OBJECT
public:
    /// What a click on the task-bar button of the active application adds.
    enum class DockClickAction { none, minimize, hide, cycle };
    static QString title(DockClickAction action);

    static WindowToolPreferences& shared();
    /// Preferences over the given store, loaded now (tests).
    explicit WindowToolPreferences(Defaults& store, QObject* parent = nullptr);
    /// The suite chosen for this environment.
    static QString suiteName();

#define QUELLIX_WINDOW_TOOL_PREFS(X) \
    X(bool, greenButtonMaximizes, GreenButtonMaximizes, SettingsKey::windowToolsGreenButton) \
    X(bool, fixedSpaces, FixedSpaces, SettingsKey::windowToolsFixedSpaces) \
    X(bool, switcherEnabled, SwitcherEnabled, SettingsKey::windowToolsSwitcher) \
    X(bool, dockPreviewEnabled, DockPreviewEnabled, SettingsKey::windowToolsDockPreview) \
    X(bool, previewImagesEnabled, PreviewImagesEnabled, SettingsKey::windowToolsPreviewImages) \
    X(DockClickAction, dockClickAction, DockClickAction, SettingsKey::windowToolsDockClick) \
    X(bool, focusFollowsMouse, FocusFollowsMouse, SettingsKey::windowToolsFocusMouse) \
    X(bool, edgeSnapEnabled, EdgeSnapEnabled, SettingsKey::windowToolsEdgeSnap) \
    X(bool, modifierDragEnabled, ModifierDragEnabled, SettingsKey::windowToolsModifierDrag) \
    X(QString, excludedApps, ExcludedApps, SettingsKey::windowToolsExcluded) \
    X(double, hoverDelay, HoverDelay, SettingsKey::windowToolsHoverDelay)

#define QUELLIX_WTP_ACCESSORS(Type, name, Name, key) \
    Type name() const { return m_##name; } \
    void set##Name(Type value);
    QUELLIX_WINDOW_TOOL_PREFS(QUELLIX_WTP_ACCESSORS)
#undef QUELLIX_WTP_ACCESSORS

Q_SIGNALS:
#define QUELLIX_WTP_SIGNAL(Type, name, Name, key) void name##Changed();
    QUELLIX_WINDOW_TOOL_PREFS(QUELLIX_WTP_SIGNAL)
#undef QUELLIX_WTP_SIGNAL
    /// Any of the eleven changed.
    void changed();

private:
    Defaults& m_store;
    bool m_greenButtonMaximizes = false;
    bool m_fixedSpaces = false;
    bool m_switcherEnabled = false;
    bool m_dockPreviewEnabled = false;
    bool m_previewImagesEnabled = false;
    DockClickAction m_dockClickAction = DockClickAction::none;
    bool m_focusFollowsMouse = false;
    bool m_edgeSnapEnabled = false;
    bool m_modifierDragEnabled = false;
    QString m_excludedApps;
    double m_hoverDelay = 0.4;
};

template <>
struct RawNames<WindowToolPreferences::DockClickAction> {
    static constexpr std::array<const char*, 4> names{"none", "minimize", "hide", "cycle"};
};

QUELLIX_EXPORT_END
