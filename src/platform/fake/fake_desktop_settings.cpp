#include "platform/fake/fake_desktop_settings.h"

void FakeDesktopSettings::setDarkModeValue(bool dark)
{
    if (std::exchange(m_dark, dark) != dark)
        Q_EMIT darkModeChanged();
}

void FakeDesktopSettings::setReduceMotion(bool on)
{
    if (std::exchange(m_reduceMotion, on) != on)
        Q_EMIT reduceMotionChanged();
}

void FakeDesktopSettings::setIncreaseContrast(bool on)
{
    if (std::exchange(m_contrast, on) != on)
        Q_EMIT increaseContrastChanged();
}

void FakeDesktopSettings::setAccentColor(std::optional<QColor> accent)
{
    if (std::exchange(m_accent, accent) != accent)
        Q_EMIT accentColorChanged();
}

void FakeDesktopSettings::setDarkMode(bool dark, Done done)
{
    calls << (dark ? QStringLiteral("dark") : QStringLiteral("light"));
    if (darkModeFailure.isEmpty())
        setDarkModeValue(dark);
    setMessage(darkModeFailure);
    if (done)
        done(darkModeFailure);
}

void FakeDesktopSettings::setWallpaper(const QString& path, Done done)
{
    calls << QStringLiteral("wallpaper ") + path;
    if (!wallpaperFailure.isEmpty())
        setMessage(wallpaperFailure);
    if (done)
        done(wallpaperFailure);
}
