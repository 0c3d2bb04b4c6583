#include "features/voice/rules/voice_command.h"

#include "features/voice/rules/speech_text.h"

#include <QList>
#include <QRegularExpression>
#include <QStringList>

#include <functional>

namespace {

struct Phrase {
    QStringList entries;
    VoiceCommand command;
};

struct Prefix {
    QStringList entries;
    std::function<VoiceCommand(const QString&)> make;
};

const QList<Phrase>& phrases()
{
    static const QList<Phrase> table{
        {{QStringLiteral("fokus starten"), QStringLiteral("starte fokus"), QStringLiteral("start focus"), QStringLiteral("fokus")},
         VoiceCommand::startFocus()},
        {{QStringLiteral("dunkelmodus an"), QStringLiteral("dark mode on"), QStringLiteral("dunkler modus")}, VoiceCommand::darkMode(true)},
        {{QStringLiteral("dunkelmodus aus"), QStringLiteral("dark mode off"), QStringLiteral("heller modus")}, VoiceCommand::darkMode(false)},
    };
    return table;
}

const QList<Prefix>& prefixes()
{
    static const QList<Prefix> table{
        {{QStringLiteral("suche auf youtube nach "), QStringLiteral("such auf youtube nach "), QStringLiteral("search youtube for "),
          QStringLiteral("youtube ")},
         &VoiceCommand::searchYouTube},
        {{QStringLiteral("füge zur liste hinzu "), QStringLiteral("füge hinzu "), QStringLiteral("neue aufgabe "), QStringLiteral("notiere "),
          QStringLiteral("erinnere mich an "), QStringLiteral("add to my list "), QStringLiteral("add task "), QStringLiteral("remind me to ")},
         &VoiceCommand::addTask},
        {{QStringLiteral("suche nach "), QStringLiteral("suche "), QStringLiteral("google "), QStringLiteral("search for "), QStringLiteral("search ")},
         &VoiceCommand::searchWeb},
        {{QStringLiteral("öffne "), QStringLiteral("starte "), QStringLiteral("open "), QStringLiteral("launch "), QStringLiteral("start ")},
         &VoiceCommand::openApp},
    };
    return table;
}

QUrl searchPage(const QString& host, const QString& path, const QString& key, const QString& value)
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(host);
    url.setPath(path);
    // Every reserved character of the value is encoded, "+" and "&" included.
    url.setQuery(key + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(value)), QUrl::StrictMode);
    return url;
}

} // namespace

std::optional<VoiceCommand> VoiceCommand::parse(const QString& spoken)
{
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    // Canonical composition, so an "ö" sent as o plus a combining mark still matches.
    QString text = spoken.normalized(QString::NormalizationForm_C);
    text.replace(QLatin1Char(':'), QLatin1Char(' '));
    const QString clean = SpeechText::trimmed(text.split(whitespace, Qt::SkipEmptyParts).join(QLatin1Char(' ')),
                                              SpeechText::Trim::whitespaceAndPunctuation);
    const QString lower = clean.toLower();

    for (const Phrase& rule : phrases()) {
        if (rule.entries.contains(lower))
            return rule.command;
    }
    for (const Prefix& rule : prefixes()) {
        for (const QString& entry : rule.entries) {
            if (!lower.startsWith(entry))
                continue;
            const QString rest = SpeechText::trimmed(clean.mid(SpeechText::graphemeOffset(clean, entry.size())),
                                                     SpeechText::Trim::whitespaceAndPunctuation);
            if (!rest.isEmpty())
                return rule.make(rest);
            break;
        }
    }
    return std::nullopt;
}

std::optional<QUrl> VoiceCommand::url() const
{
    switch (kind) {
    case Kind::searchWeb:
        return searchPage(QStringLiteral("duckduckgo.com"), QStringLiteral("/"), QStringLiteral("q"), text);
    case Kind::searchYouTube:
        return searchPage(QStringLiteral("www.youtube.com"), QStringLiteral("/results"), QStringLiteral("search_query"), text);
    case Kind::openApp:
    case Kind::addTask:
    case Kind::darkMode:
    case Kind::startFocus:
        break;
    }
    return std::nullopt;
}
