#include "features/voice/service/intent_cli.h"

#include "features/voice/rules/intent_rules.h"
#include "kit/plain_text.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QList>
#include <QStringList>
#include <QVariant>

#include <cstdio>
#include <optional>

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
        {"ask", "AskAssistant", "Quellix fragen", {{"--question", false, "Was möchtest du wissen?", nullptr}}, 180000},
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

/// Every line goes out as the user will read it: an answer, a title or a
/// reason from the running copy may hold what a model or a file put there,
/// and a terminal must not take its escape sequences as orders.
void say(FILE* to, const QString& text)
{
    std::fputs((PlainText::visible(text) + QLatin1Char('\n')).toUtf8().constData(), to);
}

int fail(const QString& text)
{
    say(stderr, text);
    return 1;
}

QString usage()
{
    QString text = QStringLiteral("Aufruf: quellix --intent <Name> [Wert] [--Parameter Wert …]\n"
                                  "Ein Wert ohne Parameter gilt für den ersten Parameter.\n\nIntents:");
    for (const Intent& intent : intents()) {
        QString line = QStringLiteral("\n  ") + QLatin1String(intent.name);
        for (const Parameter& p : intent.parameters)
            line += QLatin1Char(' ') + (p.request ? QString() : QStringLiteral("[")) + QLatin1String(p.option) + QStringLiteral(" …")
                    + (p.request ? QString() : QStringLiteral("]"));
        line = line.leftJustified(48);
        text += line + QString::fromUtf8(intent.help);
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

    // "quellix --intent ask 'Was steht heute an?'": a value right after the
    // name, without its option, is the first parameter's.
    const std::optional<QString> positional = at + 2 < args.size() && !args.at(at + 2).startsWith(QLatin1String("--"))
                                                  ? std::optional<QString>(args.at(at + 2))
                                                  : std::nullopt;
    QVariantList values;
    for (qsizetype index = 0; index < intent->parameters.size(); ++index) {
        const Parameter& p = intent->parameters.at(index);
        const qsizetype i = args.indexOf(QLatin1String(p.option), at + 2);
        QString value;
        if (i >= 0 && i + 1 < args.size())
            value = args.at(i + 1);
        else if (index == 0 && positional)
            value = *positional;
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
        if (reply.errorName() == QLatin1String(IntentRules::invalidArgs)
            || reply.errorName() == QLatin1String(IntentRules::failedName))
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
