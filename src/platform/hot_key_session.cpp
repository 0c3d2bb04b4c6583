#include "platform/hot_key_session.h"

#include <QStringList>

HotKeySession::Desktop HotKeySession::desktop(const QString& currentDesktop)
{
    for (const QString& name : currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QString n = name.trimmed().toLower();
        if (n == QLatin1String("gnome") || n == QLatin1String("gnome-classic") || n == QLatin1String("ubuntu"))
            return Desktop::gnome;
        if (n == QLatin1String("kde"))
            return Desktop::kde;
    }
    return Desktop::other;
}

HotKeySession::Facts HotKeySession::current()
{
    Facts facts;
    facts.desktop = desktop(qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
    facts.wayland = qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    facts.display = !qEnvironmentVariableIsEmpty("DISPLAY");
    return facts;
}

bool HotKeySession::grabsOnX11(const Facts& facts) { return facts.display && !facts.wayland; }

bool HotKeySession::offersGnomeKeybindings(const Facts& facts)
{
    return facts.wayland && !facts.portal && facts.desktop == Desktop::gnome && facts.gnomeKeybindings;
}

QString HotKeySession::notice(const Facts& facts)
{
    if (grabsOnX11(facts) || (facts.wayland && facts.portal))
        return {};
    if (!facts.wayland)
        return QStringLiteral("Globale Kurzbefehle brauchen eine X11-Sitzung.");
    switch (facts.desktop) {
    case Desktop::gnome:
        if (facts.gnomeKeybindings)
            return QStringLiteral("GNOME lässt unter Wayland keine Programme Tasten abfangen: Quellix trägt die "
                                  "Kurzbefehle auf Wunsch als GNOME-Tastenkürzel ein, die «quellix --action» aufrufen "
                                  "(Einstellungen › Kurzbefehle).");
        return QStringLiteral("GNOME lässt unter Wayland keine Programme Tasten abfangen. Lege in den Einstellungen "
                              "unter Tastatur › Tastenkürzel eigene Kürzel an, die «quellix --action <Name>» aufrufen, "
                              "oder melde dich mit einer X11-Sitzung an.");
    case Desktop::kde:
        return QStringLiteral("Globale Kurzbefehle brauchen unter Wayland KDE Plasma 5.27 oder neuer (Kurzbefehle über "
                              "das Desktop-Portal) oder eine X11-Sitzung.");
    case Desktop::other:
        break;
    }
    return QStringLiteral("Dieser Desktop bietet unter Wayland keine globalen Kurzbefehle für Programme. Lege in seinen "
                          "Tastenkürzeln Befehle «quellix --action <Name>» an, oder melde dich mit einer X11-Sitzung an.");
}

QString HotKeySession::hint(const Facts& facts)
{
    if (!facts.wayland || !facts.portal)
        return {};
    switch (facts.desktop) {
    case Desktop::kde:
        return QStringLiteral("Die Kurzbefehle laufen über KDE Plasma: beim ersten Mal bestätigst du sie im Dialog des "
                              "Desktops, ändern lassen sie sich in den Systemeinstellungen unter «Kurzbefehle».");
    case Desktop::gnome:
        return QStringLiteral("Die Kurzbefehle laufen über GNOME: ändern lassen sie sich in den Einstellungen unter "
                              "Tastatur › Tastenkürzel.");
    case Desktop::other:
        break;
    }
    return QStringLiteral("Die Kurzbefehle laufen über den Desktop: ändern lassen sie sich in dessen Einstellungen.");
}
