#include "features/voice/service/intent_cli.h"

#include "features/voice/rules/intent_rules.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QList>
#include <QStringList>
#include <QVariant>

#include <cstdio>

namespace {

struct Parameter {
    const char* option;
    bool number;
    /// Asked when the parameter is missing; nullptr when it has a default.
    const char* request;
    const char* fallback;
};

struct Intent {
    const char* name;
    const char* method;
    const char* help;
    QList<Parameter> parameters;
    int timeoutMs;
};

const QList<Intent>& intents()
{
    static const QList<Intent> table{
        {"task", "AddTask", "Aufgabe hinzufügen", {{"--title", false, "Welche Aufgabe?", nullptr}, {"--remind", true, nullptr, "0"}}, 25000},
        {"event", "AddEvent", "Termin anlegen",
         {{"--title", false, "Wie heisst der Termin?", nullptr}, {"--start", false, "Wann?", nullptr}, {"--minutes", true, nullptr, "60"}}, 60000},
        {"focus", "StartFocus", "Fokus starten", {}, 25000},
        {"timer", "StartTimer", "Timer starten", {{"--minutes", true, "Wie viele Minuten?", nullptr}}, 25000},
        {"island", "OpenIsland", "Insel öffnen", {}, 25000},
        {"windows", "ArrangeWindows", "Fenster in eine Reihe", {}, 25000},
        {"screenshot", "TakeScreenshot", "Bildschirmfoto aufnehmen (--mode screen, window oder area)", {{"--mode", false, nullptr, "area"}},
         11 * 60 * 1000},
    };
    return table;
}

void say(FILE* to, const QString& text)
{
    std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), to);
}

int fail(const QString& text)
{
    say(stderr, text);
    return 1;
}

QString usage()
{
    QString text = QStringLiteral("Aufruf: quellix --intent <Name> [--Parameter Wert …]\n\nIntents:");
    for (const Intent& intent : intents()) {
        QString line = QStringLiteral("\n  ") + QLatin1String(intent.name);
        for (const Parameter& p : intent.parameters)
            line += QLatin1Char(' ') + (p.request ? QString() : QStringLiteral("[")) + QLatin1String(p.option) + QStringLiteral(" …")
                    + (p.request ? QString() : QStringLiteral("]"));
        line = line.leftJustified(48);
        text += line + QLatin1String(intent.help);
    }
    return text;
}

} // namespace

int IntentCLI::run(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--intent"));
    const QString name = at >= 0 && at + 1 < args.size() ? args.at(at + 1) : QString();
    if (name.isEmpty() || name.startsWith(QLatin1String("--"))) {
        say(stdout, usage());
        return 0;
    }
    const Intent* intent = nullptr;
    for (const Intent& candidate : intents()) {
        if (name == QLatin1String(candidate.name))
            intent = &candidate;
    }
    if (!intent)
        return fail(QStringLiteral("Unbekannter Intent «%1».\n\n").arg(name) + usage());

    QVariantList values;
    for (const Parameter& p : intent->parameters) {
        const qsizetype i = args.indexOf(QLatin1String(p.option), at + 2);
        QString value;
        if (i >= 0 && i + 1 < args.size())
            value = args.at(i + 1);
        else if (p.fallback)
            value = QLatin1String(p.fallback);
        else
            return fail(QString::fromUtf8(p.request));
        if (!p.number) {
            values << value;
            continue;
        }
        bool ok = false;
        const qlonglong number = value.toLongLong(&ok);
        if (!ok)
            return fail(QStringLiteral("«%1» ist keine ganze Zahl (%2).").arg(value, QLatin1String(p.option)));
        values << number;
    }

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return fail(QStringLiteral("Keine D-Bus-Sitzung: Quellix ist so nicht erreichbar."));
    QDBusInterface quellix(QLatin1String(IntentRules::serviceName), QLatin1String(IntentRules::objectPath),
                           QLatin1String(IntentRules::interfaceName), bus);
    quellix.setTimeout(intent->timeoutMs);
    const QDBusMessage reply = quellix.callWithArgumentList(QDBus::Block, QLatin1String(intent->method), values);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        if (reply.errorName() == QLatin1String(IntentRules::invalidArgs))
            return fail(reply.errorMessage());
        if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown"))
            return fail(QStringLiteral("Quellix läuft nicht: starte das Programm zuerst."));
        return fail(QStringLiteral("Quellix hat nicht geantwortet (%1).").arg(reply.errorMessage()));
    }
    for (const QVariant& part : reply.arguments()) {
        const QString text = part.toString();
        if (!text.isEmpty())
            say(stdout, text);
    }
    return 0;
}

int quellix_intent_main(int argc, char** argv)
{
    return IntentCLI::run(argc, argv);
}
