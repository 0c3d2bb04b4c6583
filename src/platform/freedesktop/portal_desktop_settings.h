#pragma once

#include "kit/export.h"

#include "platform/desktop_settings.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariant>

QUELLIX_EXPORT_BEGIN

/// Desktop settings read from xdg-desktop-portal's Settings interface on the
/// session bus: org.freedesktop.appearance (color-scheme, contrast,
/// accent-color), GNOME's enable-animations and KDE's AccentColor and
/// AnimationDurationFactor where the desktop's portal exposes them.
/// Switching goes through gsettings on GNOME and the Plasma tools on KDE,
/// picked by XDG_CURRENT_DESKTOP; other desktops report "nicht verfügbar".
///
/// All bus traffic is asynchronous. Without a portal, dark mode and
/// animations come from gsettings where it exists; everything else stays at
/// its default (light, animations on, normal contrast, no accent).
class PortalDesktopSettings final : public DesktopSettings {
    Q_OBJECT
public:
    explicit PortalDesktopSettings(QObject* parent = nullptr);

    /// How long after the portal's answer (or its absence) gsettings runs.
    static constexpr int gsettingsDelayMs = 1500;

    bool darkMode() const override { return m_dark; }
    bool lightScheme() const override { return m_light; }
    bool reduceMotion() const override { return !m_gnomeAnimations || m_kdeNoAnimations; }
    bool increaseContrast() const override { return m_contrast; }
    std::optional<QColor> accentColor() const override;

    bool canSwitch() const override;
    void setDarkMode(bool dark, Done done) override;
    void setWallpaper(const QString& path, Done done) override;

    /// Takes one portal value (as read or as announced by SettingChanged).
    /// Unknown keys and values of the wrong type are ignored.
    void take(const QString& nameSpace, const QString& key, const QVariant& value);

    /// The desktop family that decides how switching works.
    enum class Desktop { gnome, kde, other };
    static Desktop currentDesktop();

private Q_SLOTS:
    void settingChanged(const QDBusMessage& message);

private:
    /// Follows and reads the portal, or GSettings where there is no bus.
    void connectToPortal();
    void readAll();
    /// Without a portal, GNOME's own settings still tell dark mode and
    /// animations: read a moment after start, not during it.
    void readFromGsettings(const QString& key);
    void runGsettings(const QString& key);
    /// `clears`: a success clears `message` (a dark-mode switch does; a
    /// wallpaper that follows a failed switch must not hide that failure).
    void runSteps(QList<QStringList> steps, QString failure, Done done, bool clears);

    bool m_dark = false;
    bool m_light = false;
    bool m_contrast = false;
    bool m_gnomeAnimations = true;
    bool m_kdeNoAnimations = false;
    std::optional<QColor> m_portalAccent;
    std::optional<QColor> m_kdeAccent;
};

QUELLIX_EXPORT_END
