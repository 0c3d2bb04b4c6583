// A recognition server for tests that speaks the Vosk WebSocket protocol on
// 127.0.0.1 and answers from a script instead of a model:
//
//   vosk_script_server [--rate HZ] [--after BYTES] [--drop-after N] [--mute] STEP...
//   STEP = partial:TEXT | text:TEXT | next
//
// It prints its port on the first line of standard output. Each connection
// must open with {"config" : {"sample_rate" : HZ}} (default 16000; another
// rate is closed with code 1003). Every binary message is answered: while
// fewer than BYTES (default 3200) bytes of sound above a whisper have come
// since the last step, with the current partial; then with the next step.
// {"eof" : 1} is answered with the next "text" step (or an empty text) and the
// connection closes. --drop-after N closes the connection after N pieces of
// sound without a word; --mute accepts connections and never answers. Every
// connection starts the script anew; with "next" the script has a part for
// each take (a connection that sends sound) in turn, and takes after the last
// part hear nothing. Lines on standard error tell what came.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>
#include <QWebSocket>
#include <QWebSocketServer>

#include <cstdio>
#include <cstdlib>

namespace {

struct Step {
    bool final = false;
    QString text;
};

struct Script {
    int rate = 16000;
    qint64 after = 3200;
    int dropAfter = 0;
    /// One part per take; a script without "next" has one part for all.
    QList<QList<Step>> takes{QList<Step>()};
    bool parts = false;
    int takesSoFar = 0;
};

QString answer(const char* key, const QString& text)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject{{QLatin1String(key), text}}).toJson(QJsonDocument::Compact));
}

void note(const QString& line)
{
    std::fprintf(stderr, "vosk_script_server: %s\n", line.toUtf8().constData());
    std::fflush(stderr);
}

int peak(const QByteArray& pcm)
{
    int top = 0;
    const auto* s = reinterpret_cast<const qint16*>(pcm.constData());
    for (qsizetype i = 0; i < pcm.size() / 2; ++i)
        top = std::max(top, std::abs(int(s[i])));
    return top;
}

/// One client's take.
class Take final : public QObject {
public:
    Take(QWebSocket* socket, Script& script)
        : QObject(socket)
        , m_socket(socket)
        , m_script(script)
    {
        if (!script.parts)
            m_steps = script.takes.constFirst();
        connect(socket, &QWebSocket::textMessageReceived, this, &Take::text);
        connect(socket, &QWebSocket::binaryMessageReceived, this, &Take::sound);
        connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
    }

private:
    void text(const QString& message)
    {
        const QJsonObject object = QJsonDocument::fromJson(message.toUtf8()).object();
        if (object.contains(QLatin1String("config"))) {
            const int rate = object.value(QLatin1String("config"))[QLatin1String("sample_rate")].toInt();
            note(QStringLiteral("config sample_rate=%1").arg(rate));
            m_configured = rate == m_script.rate;
            if (!m_configured)
                m_socket->close(QWebSocketProtocol::CloseCodeDatatypeNotSupported, QStringLiteral("sample rate"));
            return;
        }
        if (object.value(QLatin1String("eof")).toInt() == 1) {
            note(QStringLiteral("eof after %1 bytes, %2 voiced").arg(m_bytes).arg(m_voicedTotal));
            QString last;
            while (m_next < m_steps.size())
                if (const Step& step = m_steps.at(m_next++); step.final) {
                    last = step.text;
                    break;
                }
            m_socket->sendTextMessage(answer("text", last));
            m_socket->close();
        }
    }

    void sound(const QByteArray& pcm)
    {
        if (!m_configured) {
            m_socket->close(QWebSocketProtocol::CloseCodeProtocolError, QStringLiteral("no config"));
            return;
        }
        if (m_script.parts && m_pieces == 0) {
            // The first sound makes this connection the next take.
            const int take = m_script.takesSoFar++;
            m_steps = take < m_script.takes.size() ? m_script.takes.at(take) : QList<Step>();
            note(QStringLiteral("take %1").arg(take + 1));
        }
        m_bytes += pcm.size();
        ++m_pieces;
        if (peak(pcm) > 300) {
            m_voiced += pcm.size();
            m_voicedTotal += pcm.size();
        }
        if (m_script.dropAfter > 0 && m_pieces >= m_script.dropAfter) {
            note(QStringLiteral("dropping the connection"));
            m_socket->abort();
            return;
        }
        if (m_voiced >= m_script.after && m_next < m_steps.size()) {
            m_voiced = 0;
            const Step& step = m_steps.at(m_next++);
            note(QStringLiteral("%1 %2").arg(step.final ? QStringLiteral("text") : QStringLiteral("partial"), step.text));
            if (step.final) {
                m_partial.clear();
                m_socket->sendTextMessage(answer("text", step.text));
            } else {
                m_partial = step.text;
                m_socket->sendTextMessage(answer("partial", step.text));
            }
            return;
        }
        m_socket->sendTextMessage(answer("partial", m_partial));
    }

    QWebSocket* m_socket;
    Script& m_script;
    QList<Step> m_steps;
    qsizetype m_next = 0;
    qint64 m_voiced = 0;
    qint64 m_voicedTotal = 0;
    qint64 m_bytes = 0;
    int m_pieces = 0;
    QString m_partial;
    bool m_configured = false;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({{QStringLiteral("rate"), QStringLiteral("sample rate to accept"), QStringLiteral("hz"), QStringLiteral("16000")},
                       {QStringLiteral("after"), QStringLiteral("voiced bytes per step"), QStringLiteral("bytes"), QStringLiteral("3200")},
                       {QStringLiteral("drop-after"), QStringLiteral("close after N pieces"), QStringLiteral("n"), QStringLiteral("0")},
                       {QStringLiteral("mute"), QStringLiteral("accept, never answer")}});
    parser.addPositionalArgument(QStringLiteral("steps"), QStringLiteral("partial:TEXT or text:TEXT"));
    parser.process(app);

    Script script;
    script.rate = parser.value(QStringLiteral("rate")).toInt();
    script.after = parser.value(QStringLiteral("after")).toLongLong();
    script.dropAfter = parser.value(QStringLiteral("drop-after")).toInt();
    for (const QString& arg : parser.positionalArguments()) {
        if (arg.startsWith(QLatin1String("partial:")))
            script.takes.last() << Step{false, arg.mid(8)};
        else if (arg.startsWith(QLatin1String("text:")))
            script.takes.last() << Step{true, arg.mid(5)};
        else if (arg == QLatin1String("next")) {
            script.parts = true;
            script.takes << QList<Step>();
        } else {
            note(QStringLiteral("unknown step ") + arg);
            return 2;
        }
    }

    QTextStream out(stdout);
    if (parser.isSet(QStringLiteral("mute"))) {
        auto* tcp = new QTcpServer(&app);
        if (!tcp->listen(QHostAddress::LocalHost))
            return 1;
        QObject::connect(tcp, &QTcpServer::newConnection, tcp, [tcp] {
            while (QTcpSocket* s = tcp->nextPendingConnection())
                s->setParent(tcp); // held open, never answered
        });
        out << tcp->serverPort() << Qt::endl;
        return app.exec();
    }

    QWebSocketServer server(QStringLiteral("vosk_script_server"), QWebSocketServer::NonSecureMode);
    if (!server.listen(QHostAddress::LocalHost))
        return 1;
    QObject::connect(&server, &QWebSocketServer::newConnection, &server, [&server, &script] {
        while (QWebSocket* socket = server.nextPendingConnection()) {
            note(QStringLiteral("connection"));
            new Take(socket, script);
        }
    });
    out << server.serverPort() << Qt::endl;
    return app.exec();
}
