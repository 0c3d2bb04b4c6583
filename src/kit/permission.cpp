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

QString name(Permission p)
{
    switch (p) {
    case Permission::accessibility: return QStringLiteral("Bedienungshilfen");
    case Permission::calendar: return QStringLiteral("Kalender");
    case Permission::reminders: return QStringLiteral("Erinnerungen");
    case Permission::microphone: return QStringLiteral("Mikrofon");
    case Permission::speech: return QStringLiteral("Spracherkennung");
    case Permission::screenRecording: return QStringLiteral("Bildschirmaufnahme");
    case Permission::automation: return QStringLiteral("Automation");
    case Permission::audioCapture: return QStringLiteral("Systemaudio-Aufnahme");
    }
    return {};
}

QString explanation(Permission p)
{
    switch (p) {
    case Permission::accessibility:
        return QStringLiteral("Für Linara, Tastengeräusche, Tasten anzeigen und das Einfügen von Diktaten.");
    case Permission::calendar: return QStringLiteral("Für den nächsten Termin und die Termine von heute. Nur lesen.");
    case Permission::reminders:
        return QStringLiteral("Für fällige Erinnerungen in der Insel und zum Abhaken.");
    case Permission::microphone: return QStringLiteral("Nur solange du die Stimm-Tasten hältst.");
    case Permission::speech: return QStringLiteral("Wandelt das Gesagte in Text, wenn möglich auf dem Computer.");
    case Permission::screenRecording:
        return QStringLiteral("Für Bildschirmfotos aus Quellix (Kurzbefehle, Insel).");
    case Permission::automation:
        return QStringLiteral("Für Musik (MPRIS), den Dunkelmodus und den Papierkorb (Dateimanager).");
    case Permission::audioCapture: return QStringLiteral("Für die Lautstärke pro App im Mixer. Es wird nichts aufgenommen.");
    }
    return {};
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
