#include "kit/meeting_links.h"

#include <QRegularExpression>

#include <array>

namespace MeetingLinks {

namespace {

// A link character: anything but white space, angle brackets and the double
// quotation mark.
#define LINK_CHAR R"([^\s<>"])"
// Whole labels only, so that "evilzoom.us" is not taken for Zoom.
#define SUBDOMAIN R"((?:[a-z0-9-]+\.)*)"

struct Pattern {
    Service service;
    const char* expression;
};

constexpr std::array<Pattern, 5> patterns{{
    {Service::zoom, "https://" SUBDOMAIN R"(zoom\.us/(?:j|my|w)/)" LINK_CHAR "+"},
    {Service::meet, R"(https://meet\.google\.com/[a-z]{3}-[a-z]{4}-[a-z]{3})" LINK_CHAR "*"},
    {Service::teams, R"(https://(?:teams\.microsoft\.com|teams\.live\.com)/)" LINK_CHAR "+"},
    {Service::webex, "https://" SUBDOMAIN R"(webex\.com/)" LINK_CHAR "+"},
    {Service::facetime, R"(https://facetime\.apple\.com/join)" LINK_CHAR "+"},
}};

#undef LINK_CHAR
#undef SUBDOMAIN

const QList<QRegularExpression>& compiled()
{
    static const QList<QRegularExpression> list = [] {
        QList<QRegularExpression> out;
        for (const Pattern& p : patterns)
            out.append(QRegularExpression(QString::fromLatin1(p.expression),
                                          QRegularExpression::CaseInsensitiveOption));
        return out;
    }();
    return list;
}

} // namespace

QString rawValue(Service service)
{
    switch (service) {
    case Service::zoom:
        return QStringLiteral("Zoom");
    case Service::meet:
        return QStringLiteral("Google Meet");
    case Service::teams:
        return QStringLiteral("Teams");
    case Service::webex:
        return QStringLiteral("Webex");
    case Service::facetime:
        return QStringLiteral("FaceTime");
    }
    return {};
}

std::optional<Service> service(const QString& raw)
{
    for (const Pattern& p : patterns) {
        if (rawValue(p.service) == raw)
            return p.service;
    }
    return std::nullopt;
}

std::optional<Link> find(const QList<std::optional<QString>>& texts)
{
    const QList<QRegularExpression>& expressions = compiled();
    for (const std::optional<QString>& text : texts) {
        if (!text || text->isEmpty())
            continue;
        const QString searched = text->left(maxTextLength);
        for (qsizetype i = 0; i < expressions.size(); ++i) {
            const QRegularExpressionMatch match = expressions.at(i).match(searched);
            if (!match.hasMatch())
                continue;
            const QUrl url(match.captured(), QUrl::StrictMode);
            // The match starts with "https://" in any case; the parsed
            // address must agree, or it is no link to open.
            if (url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty())
                return Link{patterns.at(std::size_t(i)).service, url};
        }
    }
    return std::nullopt;
}

} // namespace MeetingLinks
