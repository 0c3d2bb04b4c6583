#include "core/system_sound.h"

#include "core/run.h"
#include "core/sound_gate.h"

#include <QFileInfo>
#include <QMap>
#include <QStringList>

namespace SystemSound {

QString freedesktopName(const QString& name)
{
    // The sounds of the theme that the program plays.
    static const QStringList ids{QStringLiteral("complete"), QStringLiteral("bell"), QStringLiteral("message"),
                                 QStringLiteral("message-new-instant"), QStringLiteral("service-login"),
                                 QStringLiteral("dialog-information"), QStringLiteral("dialog-warning"),
                                 QStringLiteral("dialog-error")};
    if (ids.contains(name))
        return name;
    // The names that settings of earlier versions hold.
    static const QMap<QString, QString> earlier{
        {QStringLiteral("Glass"), QStringLiteral("complete")},
        {QStringLiteral("Ping"), QStringLiteral("bell")},
        {QStringLiteral("Pop"), QStringLiteral("message")},
        {QStringLiteral("Hero"), QStringLiteral("complete")},
        {QStringLiteral("Submarine"), QStringLiteral("message-new-instant")},
        {QStringLiteral("Tink"), QStringLiteral("message")},
        {QStringLiteral("Purr"), QStringLiteral("service-login")},
        {QStringLiteral("Funk"), QStringLiteral("dialog-information")},
        {QStringLiteral("Blow"), QStringLiteral("dialog-warning")},
        {QStringLiteral("Basso"), QStringLiteral("dialog-error")},
    };
    return earlier.value(name);
}

void play(const QString& name)
{
    const QString id = freedesktopName(name);
    if (id.isEmpty() || SoundGate::quiet())
        return;
    const QString player = Run::which(QStringLiteral("canberra-gtk-play"));
    if (!player.isEmpty()) {
        Run::async(player, {QStringLiteral("--id=") + id}, 5.0, Run::Locale::user);
        return;
    }
    const QString file = QStringLiteral("/usr/share/sounds/freedesktop/stereo/") + id + QStringLiteral(".oga");
    const QString paplay = Run::which(QStringLiteral("paplay"));
    if (!paplay.isEmpty() && QFileInfo::exists(file))
        Run::async(paplay, {file}, 5.0, Run::Locale::user);
}

} // namespace SystemSound
