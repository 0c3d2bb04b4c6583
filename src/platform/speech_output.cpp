#include "platform/speech_output.h"

#include "core/run.h"
#include "core/sound_gate.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <cmath>

SpeechOutput::SpeechOutput(Settings settings, QObject* parent)
    : QObject(parent), m_settings(std::move(settings)), m_espeak(Run::which(QStringLiteral("espeak-ng"))),
      m_spdSay(Run::which(QStringLiteral("spd-say")))
{
}

SpeechOutput::~SpeechOutput()
{
    stop();
}

bool SpeechOutput::available(QString* why) const
{
    if (!m_espeak.isEmpty() || !m_spdSay.isEmpty())
        return true;
    if (why)
        *why = QStringLiteral("Keine Sprachausgabe gefunden. Installiere espeak-ng oder speech-dispatcher.");
    return false;
}

int SpeechOutput::wordsPerMinute(double rate)
{
    if (!std::isfinite(rate))
        rate = 0.5;
    return int(std::lround(175.0 * std::clamp(rate, 0.2, 1.0) / 0.5));
}

QStringList SpeechOutput::arguments(const Utterance& utterance) const
{
    const bool ownVoice = utterance.voice && !utterance.voice->isEmpty() && *utterance.voice != u"system";
    if (!m_espeak.isEmpty()) {
        return {QStringLiteral("-v"), ownVoice ? *utterance.voice : QStringLiteral("de"), QStringLiteral("-s"),
                QString::number(wordsPerMinute(utterance.rate))};
    }
    // spd-say: -100…100 around the normal pace; "system" keeps the
    // dispatcher's own default voice and language.
    const int rate = int(std::lround(std::clamp((utterance.rate - 0.5) / 0.25, -1.0, 1.0) * 100));
    QStringList argv{QStringLiteral("-w"), QStringLiteral("-e"), QStringLiteral("-r"), QString::number(rate)};
    if (utterance.voice != QStringLiteral("system"))
        argv << QStringLiteral("-l") << QStringLiteral("de");
    return argv;
}

void SpeechOutput::speak(const QString& text)
{
    stop();
    if (SoundGate::quiet()) {
        // Said silently: whoever waits for the end of the answer goes on.
        QTimer::singleShot(0, this, &SpeechOutput::finished);
        return;
    }
    QString why;
    if (!available(&why)) {
        m_lastError = why;
        Q_EMIT failed(why);
        return;
    }
    const Utterance utterance = m_settings ? m_settings(text) : Utterance{text, std::nullopt, 0.5};
    auto* process = new QProcess(this);
    m_process = process;
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->setStandardOutputFile(QProcess::nullDevice());
    connect(process, &QProcess::finished, this, [this, process](int code, QProcess::ExitStatus status) {
        process->deleteLater();
        if (m_process != process)
            return; // stopped or replaced: no end to report
        m_process = nullptr;
        if (status == QProcess::NormalExit && code == 0) {
            m_lastError.clear();
            Q_EMIT finished();
        } else {
            m_lastError = QStringLiteral("Die Sprachausgabe ist fehlgeschlagen.");
            Q_EMIT failed(m_lastError);
        }
    });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart || m_process != process)
            return;
        m_process = nullptr;
        process->deleteLater();
        m_lastError = QStringLiteral("Die Sprachausgabe liess sich nicht starten.");
        Q_EMIT failed(m_lastError);
    });
    process->start(m_espeak.isEmpty() ? m_spdSay : m_espeak, arguments(utterance));
    process->write(utterance.text.toUtf8());
    process->closeWriteChannel();
}

void SpeechOutput::stop()
{
    QProcess* process = m_process;
    m_process = nullptr;
    if (!process)
        return;
    process->kill();
    if (m_espeak.isEmpty() && !m_spdSay.isEmpty())
        QProcess::startDetached(m_spdSay, {QStringLiteral("-C")});
}

bool SpeechOutput::speaking() const
{
    return m_process != nullptr;
}

QList<SpeechVoice> SpeechOutput::voices() const
{
    if (m_espeak.isEmpty())
        return {};
    // "Pty Language Age/Gender VoiceName File Other Languages"
    const Run::Result listed = Run::program(m_espeak, {QStringLiteral("--voices=de")}, 3);
    QList<SpeechVoice> list;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList lines = listed.output.split(u'\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList fields = lines.at(i).trimmed().split(blanks);
        // MBROLA voices need their own package and fail without it.
        if (fields.size() < 5 || !fields.at(1).startsWith(QLatin1String("de")) || fields.at(4).startsWith(QLatin1String("mb/")))
            continue;
        list.append(SpeechVoice{fields.at(4), fields.at(3), fields.at(1)});
    }
    return list;
}
