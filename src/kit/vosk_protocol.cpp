#include "kit/vosk_protocol.h"

#include "kit/loopback_host.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace VoskProtocol {

QByteArray configMessage(int sampleRate)
{
    return QByteArray(R"({"config" : {"sample_rate" : )") + QByteArray::number(sampleRate) + "}}";
}

QByteArray eofMessage()
{
    return QByteArrayLiteral(R"({"eof" : 1})");
}

namespace {

QString plain(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        out += (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) ? QChar(u' ') : c;
    return out.simplified();
}

} // namespace

Answer parse(const QByteArray& message)
{
    if (message.size() > maxAnswerBytes)
        return {};
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(message, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return {};
    const QJsonObject object = doc.object();
    const QJsonValue text = object.value(QLatin1String("text"));
    if (text.isString())
        return {Answer::Kind::result, plain(text.toString())};
    const QJsonValue partial = object.value(QLatin1String("partial"));
    if (partial.isString())
        return {Answer::Kind::partial, plain(partial.toString())};
    return {};
}

bool engineAllowed(const QUrl& engine)
{
    if (!engine.isValid() || (engine.scheme() != u"ws" && engine.scheme() != u"wss") || !engine.userInfo().isEmpty())
        return false;
    return isLoopbackHost(engine.host());
}

} // namespace VoskProtocol
