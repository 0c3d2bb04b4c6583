#include "platform/speech_output.h"

#include "core/run.h"
#include "core/sound_gate.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <cmath>

SpeechOutput::Engines SpeechOutput::Engines::fromPath()
{
    return {Run::which(QStringLiteral("espeak-ng")), Run::which(QStringLiteral("spd-say"))};
}

SpeechOutput::SpeechOutput(Settings settings, QObject* parent)
    : SpeechOutput(std::move(settings), Engines::fromPath(), parent)
{
}

SpeechOutput::SpeechOutput(Settings settings, Engines engines, QObject* parent)
    : QObject(parent), m_settings(std::move(settings)), m_engines(std::move(engines))
{
}

SpeechOutput::~SpeechOutput()
{
    stop();
}

bool SpeechOutput::available(QString* why) const
{
    if (!m_engines.espeak.isEmpty() || !m_engines.spdSay.isEmpty())
        return true;
    if (why)
        *why = QStringLiteral("Keine Sprachausgabe gefunden. Installiere espeak-ng oder speech-dispatcher.");
    return false;
}

bool SpeechOutput::systemVoiceAvailable(QString* why) const
{
    if (!m_engines.spdSay.isEmpty())
        return true;
    if (why)
        *why = systemVoiceMissingText();
    return false;
}

QString SpeechOutput::systemVoiceMissingText()
{
    return QStringLiteral("Die Systemstimme braucht speech-dispatcher. Installiere speech-dispatcher oder wähle eine "
                          "andere Stimme.");
}

int SpeechOutput::wordsPerMinute(double rate)
{
    if (!std::isfinite(rate))
        rate = 0.5;
    return int(std::lround(175.0 * std::clamp(rate, 0.2, 1.0) / 0.5));
}

bool SpeechOutput::isSystem(const Utterance& utterance)
{
    return utterance.voice == QStringLiteral("system");
}

QString SpeechOutput::program(const Utterance& utterance) const
{
    // The system voice is speech-dispatcher's, whatever else is installed.
    if (isSystem(utterance))
        return m_engines.spdSay;
    return m_engines.espeak.isEmpty() ? m_engines.spdSay : m_engines.espeak;
}

QStringList SpeechOutput::arguments(const Utterance& utterance) const
{
    const QString engine = program(utterance);
    if (engine.isEmpty())
        return {};
    if (engine == m_engines.espeak) {
        const bool ownVoice = utterance.voice && !utterance.voice->isEmpty();
        return {QStringLiteral("-v"), ownVoice ? *utterance.voice : QStringLiteral("de"), QStringLiteral("-s"),
                QString::number(wordsPerMinute(utterance.rate))};
    }
    // spd-say: -100…100 around the normal pace; the system voice keeps the
    // dispatcher's own default voice and language, every other one asks it
    // for German.
    const int rate = int(std::lround(std::clamp((utterance.rate - 0.5) / 0.25, -1.0, 1.0) * 100));
    QStringList argv{QStringLiteral("-w"), QStringLiteral("-e"), QStringLiteral("-r"), QString::number(rate)};
    if (!isSystem(utterance))
        argv << QStringLiteral("-l") << QStringLiteral("de");
    return argv;
}

void SpeechOutput::speak(const QString& text)
{
    const Utterance utterance = m_settings ? m_settings(text) : Utterance{text, std::nullopt, 0.5};
    if (SoundGate::quiet()) {
        // Said silently: whoever waits for the end of the answer goes on.
        QTimer::singleShot(0, this, &SpeechOutput::finished);
        return;
    }
    // The desktop's speech says one thing at a time: the new text replaces
    // what it says. Everything else waits its turn.
    if (isSystem(utterance))
        stop();
    m_queue.append(utterance);
    if (!m_process)
        startNext();
}

void SpeechOutput::startNext()
{
    if (m_process || m_queue.isEmpty())
        return;
    start(m_queue.takeFirst());
}

void SpeechOutput::fail(const QString& message)
{
    m_lastError = message;
    Q_EMIT failed(message);
}

void SpeechOutput::start(const Utterance& utterance)
{
    const QString engine = program(utterance);
    if (engine.isEmpty()) {
        QString why;
        if (isSystem(utterance))
            systemVoiceAvailable(&why);
        else
            available(&why);
        fail(why);
        startNext();
        return;
    }
    auto* process = new QProcess(this);
    m_process = process;
    m_processIsDispatcher = engine == m_engines.spdSay;
    const bool system = isSystem(utterance);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->setStandardOutputFile(QProcess::nullDevice());
    connect(process, &QProcess::finished, this, [this, process, system](int code, QProcess::ExitStatus status) {
        process->deleteLater();
        if (m_process != process)
            return; // stopped or replaced: no end to report
        m_process = nullptr;
        if (status == QProcess::NormalExit && code == 0) {
            m_lastError.clear();
            Q_EMIT finished();
        } else {
            // spd-say fails when no speech-dispatcher answers (none runs, and
            // it cannot be started).
            fail(system ? QStringLiteral("Die Systemstimme antwortet nicht: speech-dispatcher läuft nicht.")
                        : QStringLiteral("Die Sprachausgabe ist fehlgeschlagen."));
        }
        startNext();
    });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart || m_process != process)
            return;
        m_process = nullptr;
        process->deleteLater();
        fail(QStringLiteral("Die Sprachausgabe liess sich nicht starten."));
        startNext();
    });
    process->start(engine, arguments(utterance));
    process->write(utterance.text.toUtf8());
    process->closeWriteChannel();
}

void SpeechOutput::stop()
{
    m_queue.clear();
    halt();
}

void SpeechOutput::halt()
{
    QProcess* process = m_process;
    m_process = nullptr;
    if (!process)
        return;
    process->kill();
    // The dispatcher keeps speaking what it was given: cancel it there.
    if (m_processIsDispatcher)
        QProcess::startDetached(m_engines.spdSay, {QStringLiteral("-C")});
}

bool SpeechOutput::speaking() const
{
    return m_process != nullptr || !m_queue.isEmpty();
}

namespace {

const QStringList voicesArguments{QStringLiteral("--voices=de")};

/// espeak-ng's voice list: "Pty Language Age/Gender VoiceName File Other Languages".
QList<SpeechVoice> parseVoices(const QString& output)
{
    QList<SpeechVoice> list;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList lines = output.split(u'\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList fields = lines.at(i).trimmed().split(blanks);
        // MBROLA voices need their own package and fail without it.
        if (fields.size() < 5 || !fields.at(1).startsWith(QLatin1String("de")) || fields.at(4).startsWith(QLatin1String("mb/")))
            continue;
        list.append(SpeechVoice{fields.at(4), fields.at(3), fields.at(1)});
    }
    return list;
}

} // namespace

QList<SpeechVoice> SpeechOutput::voices() const
{
    if (m_engines.espeak.isEmpty())
        return {};
    return parseVoices(Run::program(m_engines.espeak, voicesArguments, 3, Run::Locale::c).output);
}

void SpeechOutput::listVoices()
{
    if (m_engines.espeak.isEmpty() || m_lister)
        return;
    m_lister = new QProcess(this);
    m_lister->setProcessChannelMode(QProcess::SeparateChannels);
    m_lister->setStandardErrorFile(QProcess::nullDevice());
    m_lister->setProcessEnvironment(Run::environment(Run::Locale::c));
    // A listing that hangs is given up like the waiting one above.
    QTimer::singleShot(3000, m_lister, &QProcess::kill);
    connect(m_lister, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        QProcess* lister = std::exchange(m_lister, nullptr);
        lister->deleteLater();
        if (status != QProcess::NormalExit || code != 0)
            return;
        QList<SpeechVoice> listed = parseVoices(QString::fromUtf8(lister->readAllStandardOutput()));
        if (listed == m_listed)
            return;
        m_listed = std::move(listed);
        Q_EMIT voicesListed();
    });
    connect(m_lister, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart && m_lister)
            std::exchange(m_lister, nullptr)->deleteLater();
    });
    m_lister->start(m_engines.espeak, voicesArguments);
}
