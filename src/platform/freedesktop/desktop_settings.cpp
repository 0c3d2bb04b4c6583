#include "platform/desktop_settings.h"

#include "platform/freedesktop/portal_desktop_settings.h"

namespace {
DesktopSettings* g_installed = nullptr;
}

DesktopSettings& DesktopSettings::shared()
{
    if (g_installed)
        return *g_installed;
    static auto* portal = new PortalDesktopSettings();
    return *portal;
}

void DesktopSettings::install(DesktopSettings* backend) { g_installed = backend; }

QString DesktopSettings::notAvailableText()
{
    return QStringLiteral("Das Umstellen der Darstellung ist auf diesem Desktop nicht verfügbar.");
}

QString DesktopSettings::darkModeFailedText()
{
    return QStringLiteral("Der Dunkelmodus liess sich nicht umstellen.");
}

QString DesktopSettings::wallpaperFailedText()
{
    return QStringLiteral("Das Hintergrundbild liess sich nicht setzen.");
}

void DesktopSettings::setMessage(const QString& message)
{
    if (m_message == message)
        return;
    m_message = message;
    Q_EMIT messageChanged();
}
