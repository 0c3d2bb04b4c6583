#include "kit/permission.h"

namespace Permissions {

const QList<Permission>& all()
{
    static const QList<Permission> list{Permission::accessibility, Permission::calendar,   Permission::reminders,
                                        Permission::microphone,    Permission::speech,     Permission::screenRecording,
                                        Permission::automation,    Permission::audioCapture};
    return list;
}

QString rawValue(Permission p)
{
    switch (p) {
    case Permission::accessibility: return QStringLiteral("accessibility");
    case Permission::calendar: return QStringLiteral("calendar");
    case Permission::reminders: return QStringLiteral("reminders");
    case Permission::microphone: return QStringLiteral("microphone");
    case Permission::speech: return QStringLiteral("speech");
    case Permission::screenRecording: return QStringLiteral("screenRecording");
    case Permission::automation: return QStringLiteral("automation");
    case Permission::audioCapture: return QStringLiteral("audioCapture");
    }
    return {};
}

std::optional<Permission> fromRawValue(const QString& raw)
{
    for (Permission p : all())
        if (rawValue(p) == raw)
            return p;
    return std::nullopt;
}

QString anchor(Permission p)
{
    switch (p) {
    case Permission::accessibility: return QStringLiteral("Privacy_Accessibility");
    case Permission::calendar: return QStringLiteral("Privacy_Calendars");
    case Permission::reminders: return QStringLiteral("Privacy_Reminders");
    case Permission::microphone: return QStringLiteral("Privacy_Microphone");
    case Permission::speech: return QStringLiteral("Privacy_SpeechRecognition");
    case Permission::screenRecording: return QStringLiteral("Privacy_ScreenCapture");
    case Permission::automation: return QStringLiteral("Privacy_Automation");
    case Permission::audioCapture: return QStringLiteral("Privacy_AudioCapture");
    }
    return {};
}

QString settingsCommand(Permission p, const QString& desktop)
{
    // Only GNOME has panes that match; elsewhere nothing needs granting.
    if (!desktop.contains(QLatin1String("GNOME"), Qt::CaseInsensitive))
        return {};
    switch (p) {
    case Permission::microphone:
    case Permission::audioCapture:
        return QStringLiteral("privacy");
    case Permission::screenRecording:
        return QStringLiteral("privacy");
    case Permission::calendar:
    case Permission::reminders:
        return QStringLiteral("online-accounts");
    default:
        return {};
    }
}

} // namespace Permissions
