#include "features/voice/rules/text_insertion_rules.h"

#include <QStringList>

bool TextInsertionRules::isTerminal(const QString& wmClass, const QString& wmInstance)
{
    static const QStringList terminals{
        QStringLiteral("xterm"),          QStringLiteral("uxterm"),         QStringLiteral("gnome-terminal"),
        QStringLiteral("gnome-terminal-server"), QStringLiteral("org.gnome.console"), QStringLiteral("kgx"),
        QStringLiteral("konsole"),        QStringLiteral("xfce4-terminal"), QStringLiteral("mate-terminal"),
        QStringLiteral("lxterminal"),     QStringLiteral("qterminal"),      QStringLiteral("terminator"),
        QStringLiteral("tilix"),          QStringLiteral("alacritty"),      QStringLiteral("kitty"),
        QStringLiteral("urxvt"),          QStringLiteral("rxvt"),           QStringLiteral("st-256color"),
        QStringLiteral("terminology"),    QStringLiteral("sakura"),         QStringLiteral("guake"),
        QStringLiteral("tilda"),          QStringLiteral("yakuake"),        QStringLiteral("org.wezfurlong.wezterm"),
        QStringLiteral("foot"),
    };
    return terminals.contains(wmClass.toLower()) || terminals.contains(wmInstance.toLower());
}
