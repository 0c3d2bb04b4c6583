#pragma once

#include "kit/export.h"

#include "platform/desktop_settings.h"

#include <QStringList>

QUELLIX_EXPORT_BEGIN

/// Desktop settings held in memory, for tests: values are set directly and
/// announce their changes like the real backend; switches are recorded and
/// answer with the configured failure (empty = success), synchronously.
class FakeDesktopSettings final : public DesktopSettings {
    Q_OBJECT
public:
    explicit FakeDesktopSettings(QObject* parent = nullptr) : DesktopSettings(parent) {}

    bool darkMode() const override { return m_dark; }
    bool reduceMotion() const override { return m_reduceMotion; }
    bool increaseContrast() const override { return m_contrast; }
    std::optional<QColor> accentColor() const override { return m_accent; }

    void setDarkModeValue(bool dark);
    void setReduceMotion(bool on);
    void setIncreaseContrast(bool on);
    void setAccentColor(std::optional<QColor> accent);

    bool canSwitch() const override { return switchable; }
    void setDarkMode(bool dark, Done done) override;
    void setWallpaper(const QString& path, Done done) override;

    /// What the switches were asked to do, in order: "dark", "light", "wallpaper <path>".
    QStringList calls;
    QString darkModeFailure;
    bool switchable = true;
    QString wallpaperFailure;

private:
    bool m_dark = false;
    bool m_reduceMotion = false;
    bool m_contrast = false;
    std::optional<QColor> m_accent;
};

QUELLIX_EXPORT_END
