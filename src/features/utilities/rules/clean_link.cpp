#include "features/utilities/rules/clean_link.h"

#include <QSet>
#include <QStringDecoder>
#include <QUrl>

namespace CleanLink {

namespace {

const QSet<QString>& tracking()
{
    static const QSet<QString> names{
        QStringLiteral("fbclid"),   QStringLiteral("gclid"),       QStringLiteral("dclid"),
        QStringLiteral("msclkid"),  QStringLiteral("gbraid"),      QStringLiteral("wbraid"),
        QStringLiteral("twclid"),   QStringLiteral("ttclid"),      QStringLiteral("mc_cid"),
        QStringLiteral("mc_eid"),   QStringLiteral("igshid"),      QStringLiteral("igsh"),
        QStringLiteral("_hsenc"),   QStringLiteral("_hsmi"),       QStringLiteral("vero_id"),
        QStringLiteral("oly_anon_id"), QStringLiteral("oly_enc_id"),
    };
    return names;
}

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

/// The part before the first "=", percent-decoded and lowered; empty when
/// the decoding fails.
QString normalizedName(QStringView parameter)
{
    const qsizetype equals = parameter.indexOf(u'=');
    const QStringView name = equals < 0 ? parameter : parameter.left(equals);
    return percentDecoded(name).value_or(QString()).toLower();
}

bool isSignature(const QString& name)
{
    return name == u"signature" || name == u"sig" || name == u"token" || name.startsWith(u"x-amz-")
        || name.startsWith(u"x-goog-");
}

bool isTracking(const QString& name) { return name.startsWith(u"utm_") || tracking().contains(name); }

bool hasWhiteSpace(QStringView text)
{
    for (const QChar c : text) {
        if (c.isSpace())
            return true;
    }
    return false;
}

/// A web link with a host and without user name or password. QUrl accepts
/// an empty user info ("https://@host") silently, so the authority is
/// looked at as written.
bool acceptable(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme != u"https" && scheme != u"http")
        return false;
    if (url.host().isEmpty())
        return false;
    const qsizetype start = text.indexOf(QStringLiteral("://"));
    if (start < 0)
        return false;
    qsizetype end = start + 3;
    while (end < text.size() && text.at(end) != u'/' && text.at(end) != u'?' && text.at(end) != u'#')
        ++end;
    return !QStringView(text).mid(start + 3, end - start - 3).contains(u'@');
}

} // namespace

std::optional<QString> percentDecoded(QStringView text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'%') {
            bytes.append(QString(c).toUtf8());
            continue;
        }
        if (i + 2 >= text.size())
            return std::nullopt;
        const int high = hexValue(text.at(i + 1));
        const int low = hexValue(text.at(i + 2));
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.append(char(high * 16 + low));
        i += 2;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

std::optional<QString> clean(const QString& text)
{
    if (text.size() > maxLength)
        return std::nullopt;
    const QString t = text.trimmed();
    if (hasWhiteSpace(t) || !acceptable(t))
        return std::nullopt;
    const qsizetype question = t.indexOf(u'?');
    if (question < 0)
        return t;
    const qsizetype hash = t.indexOf(u'#');
    if (hash >= 0 && hash < question)
        return t;
    const qsizetype queryEnd = hash < 0 ? t.size() : hash;
    const QStringView query = QStringView(t).mid(question + 1, queryEnd - question - 1);
    const QList<QStringView> parameters = query.split(u'&');
    QList<QStringView> kept;
    for (const QStringView parameter : parameters) {
        const QString name = normalizedName(parameter);
        if (isSignature(name))
            return t;
        if (!isTracking(name))
            kept.append(parameter);
    }
    if (kept.size() == parameters.size())
        return t;
    QString result = t.left(question);
    if (!kept.isEmpty()) {
        result += u'?';
        for (qsizetype i = 0; i < kept.size(); ++i) {
            if (i > 0)
                result += u'&';
            result += kept.at(i);
        }
    }
    result += QStringView(t).mid(queryEnd);
    return result;
}

} // namespace CleanLink
