#pragma once

// Starts tests/support/vosk_script_server (built beside the tests) with a
// script and tells its address; the server ends with this object.

#include <QProcess>
#include <QTest>
#include <QUrl>

class VoskScript {
public:
    ~VoskScript() { stop(); }

    /// Empty when it listens; else why not. With `keepNotes` the lines it
    /// writes on standard error are kept for notes() instead of shown.
    QString start(const QStringList& args, bool keepNotes = false)
    {
        stop();
        m_server.setProcessChannelMode(keepNotes ? QProcess::SeparateChannels : QProcess::ForwardedErrorChannel);
        m_server.start(QStringLiteral(QUELLIX_BIN_DIR "/vosk_script_server"), args);
        if (!m_server.waitForStarted(5000))
            return QStringLiteral("vosk_script_server does not start");
        for (int i = 0; i < 200 && !m_server.canReadLine(); ++i)
            m_server.waitForReadyRead(50);
        m_port = m_server.readLine().trimmed().toInt();
        return m_port > 0 ? QString() : QStringLiteral("vosk_script_server gave no port");
    }
    void stop()
    {
        if (m_server.state() == QProcess::NotRunning)
            return;
        m_server.kill();
        m_server.waitForFinished(3000);
    }
    int port() const { return m_port; }
    /// What the server noted so far ("connection", "take 2", "text …").
    QStringList notes()
    {
        m_notes += QString::fromUtf8(m_server.readAllStandardError());
        return m_notes.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QUrl url() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(m_port)); }

private:
    QProcess m_server;
    int m_port = 0;
    QString m_notes;
};
