#include "features/input/rules/secure_prompt.h"

#include <QLatin1StringView>

#include <array>

namespace {

/// Names of prompts in the common desktops, as their WM_CLASS or their
/// executable spell them (lower case).
constexpr std::array<QLatin1StringView, 38> exactNames{{
    // Authentication agents (polkit)
    QLatin1StringView("polkit-gnome-authentication-agent-1"),
    QLatin1StringView("polkit-kde-authentication-agent-1"),
    QLatin1StringView("polkit-mate-authentication-agent-1"),
    QLatin1StringView("polkit-efl-authentication-agent-1"),
    QLatin1StringView("polkit-kde-manager"),
    QLatin1StringView("lxpolkit"),
    QLatin1StringView("lxqt-policykit-agent"),
    QLatin1StringView("xfce-polkit"),
    QLatin1StringView("mate-polkit"),
    QLatin1StringView("hyprpolkitagent"),
    QLatin1StringView("soteria"),
    // Keyring and wallet prompts
    QLatin1StringView("gcr-prompter"),
    QLatin1StringView("gcr-prompter-4"),
    QLatin1StringView("kwalletd5"),
    QLatin1StringView("kwalletd6"),
    QLatin1StringView("ksecretd"),
    // Graphical sudo
    QLatin1StringView("gksu"),
    QLatin1StringView("gksudo"),
    QLatin1StringView("kdesu"),
    QLatin1StringView("kdesudo"),
    // Screen lockers and their unlock dialogs
    QLatin1StringView("i3lock"),
    QLatin1StringView("xsecurelock"),
    QLatin1StringView("slock"),
    QLatin1StringView("xlock"),
    QLatin1StringView("xtrlock"),
    QLatin1StringView("xscreensaver"),
    QLatin1StringView("xscreensaver-auth"),
    QLatin1StringView("light-locker"),
    QLatin1StringView("xfce4-screensaver"),
    QLatin1StringView("xfce4-screensaver-dialog"),
    QLatin1StringView("mate-screensaver"),
    QLatin1StringView("mate-screensaver-dialog"),
    QLatin1StringView("cinnamon-screensaver"),
    QLatin1StringView("gnome-screensaver"),
    QLatin1StringView("kscreenlocker_greet"),
    QLatin1StringView("lightdm-gtk-greeter"),
    QLatin1StringView("slick-greeter"),
    QLatin1StringView("unity-greeter"),
}};

bool matchesName(const QString& raw)
{
    QString name = raw.trimmed().toLower();
    // Reverse-domain names (org.kde.polkit-kde-authentication-agent-1) count
    // by their last part.
    name = name.mid(name.lastIndexOf(QLatin1Char('.')) + 1);
    if (name.isEmpty())
        return false;
    for (QLatin1StringView known : exactNames) {
        if (name == known)
            return true;
    }
    // pinentry, pinentry-gtk-2, pinentry-gnome3, pinentry-qt …
    if (name == QLatin1StringView("pinentry") || name.startsWith(QLatin1StringView("pinentry-")))
        return true;
    // ssh-askpass, ksshaskpass, x11-ssh-askpass, lxqt-openssh-askpass …
    return name.endsWith(QLatin1StringView("askpass"));
}

} // namespace

bool SecurePrompt::matches(const QString& wmClass, const QString& wmInstance, const QString& program)
{
    return matchesName(wmClass) || matchesName(wmInstance) || matchesName(program);
}
