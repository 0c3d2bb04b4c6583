#include "platform/vosk/vosk_recognizer.h"

#include "kit/vosk_protocol.h"
#include "platform/vosk/vosk_module_api.h"

#include <QLoggingCategory>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>
#include <QWebSocket>

Q_LOGGING_CATEGORY(lcVosk, "ch.tarnwick.quellix.speech")

VoskRecognizer::VoskRecognizer(const QUrl& engine, QObject* parent)
    : SpeechRecognizer()
    , m_engine(engine)
    , m_deadline(new QTimer(this))
{
    setParent(parent);
    m_deadline->setSingleShot(true);
    connect(m_deadline, &QTimer::timeout, this, [this] {
        qCDebug(lcVosk) << "engine gave no answer in time";
        fail();
    });
}

VoskRecognizer::~VoskRecognizer()
{
    drop();
}

void VoskRecognizer::start(const QString& language)
{
    Q_UNUSED(language) // the server's model decides
    drop();
    m_finishing = false;
    m_lastPartial.clear();
    auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    m_socket = socket;
    connect(socket, &QWebSocket::connected, this, [this, socket] {
        if (socket == m_socket)
            connected();
    });
    connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString& message) {
        if (socket == m_socket)
            answer(message);
    });
    connect(socket, &QWebSocket::disconnected, this, [this, socket] {
        if (socket != m_socket)
            return;
        qCDebug(lcVosk) << "engine closed the connection" << socket->closeCode() << socket->closeReason();
        // The server closes after its final answer; before it, the take is lost.
        fail();
    });
    // A refused or failed connection may end without disconnected().
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this, socket](QAbstractSocket::SocketError error) {
        if (socket != m_socket)
            return;
        qCDebug(lcVosk) << "engine connection error" << error << socket->errorString();
        fail();
    });
    socket->setMaxAllowedIncomingMessageSize(VoskProtocol::maxAnswerBytes);
    m_deadline->start(connectMs);
    socket->open(m_engine);
}

void VoskRecognizer::connected()
{
    m_deadline->stop();
    m_open = true;
    m_socket->sendTextMessage(QString::fromLatin1(VoskProtocol::configMessage(sampleRate())));
    for (const QByteArray& piece : std::as_const(m_queue))
        m_socket->sendBinaryMessage(piece);
    m_queue.clear();
    m_queued = 0;
    if (m_finishing) {
        m_socket->sendTextMessage(QString::fromLatin1(VoskProtocol::eofMessage()));
        m_deadline->start(finalMs);
    }
    Q_EMIT ready();
}

void VoskRecognizer::feed(const QByteArray& pcm)
{
    if (!m_socket || m_finishing || pcm.isEmpty())
        return;
    if (m_open) {
        m_socket->sendBinaryMessage(pcm);
        return;
    }
    if (m_queued + pcm.size() > maxQueuedBytes)
        return;
    m_queue << pcm;
    m_queued += pcm.size();
}

void VoskRecognizer::finish()
{
    if (!m_socket || m_finishing)
        return;
    m_finishing = true;
    if (m_open) {
        m_socket->sendTextMessage(QString::fromLatin1(VoskProtocol::eofMessage()));
        m_deadline->start(finalMs);
    }
}

void VoskRecognizer::cancel()
{
    drop();
}

qint64 VoskRecognizer::backlogBytes() const
{
    // What the socket has not handed to the system yet, frames included.
    return m_queued + (m_socket ? m_socket->bytesToWrite() : 0);
}

void VoskRecognizer::answer(const QString& message)
{
    const VoskProtocol::Answer got = VoskProtocol::parse(message.toUtf8());
    switch (got.kind) {
    case VoskProtocol::Answer::Kind::none:
        return;
    case VoskProtocol::Answer::Kind::partial:
        if (got.text != m_lastPartial && !m_finishing) {
            m_lastPartial = got.text;
            Q_EMIT partial(got.text);
        }
        return;
    case VoskProtocol::Answer::Kind::result:
        m_lastPartial.clear();
        if (!got.text.isEmpty())
            Q_EMIT result(got.text);
        // A slot may have cancelled or restarted the take.
        if (m_finishing && m_socket)
            end();
        return;
    }
}

void VoskRecognizer::end()
{
    drop();
    Q_EMIT finished();
}

void VoskRecognizer::fail()
{
    if (!m_socket)
        return;
    drop();
    Q_EMIT failed(unavailableText());
}

void VoskRecognizer::drop()
{
    m_deadline->stop();
    m_queue.clear();
    m_queued = 0;
    m_open = false;
    if (QWebSocket* socket = m_socket.data()) {
        m_socket.clear();
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

namespace {

SpeechRecognizer* create(const QUrl& engine)
{
    return new VoskRecognizer(engine);
}

const VoskModuleApi api{voskModuleVersion, &create};

} // namespace

extern "C" QUELLIX_EXPORT const VoskModuleApi* quellix_vosk_module()
{
    // A first socket loads the TLS backend and its configuration, hundreds
    // of milliseconds: done where the module is opened, which a window does
    // on a worker thread, not in its first start().
    [[maybe_unused]] static const bool tls = [] {
#if QT_CONFIG(ssl)
        const bool supported = QSslSocket::supportsSsl();
        if (supported)
            QSslConfiguration::defaultConfiguration();
        return supported;
#else
        return false;
#endif
    }();
    return &api;
}
