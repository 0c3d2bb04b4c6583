#pragma once

// A private sound server for tests (scripts/sound-server.sh), spoken to over
// the PulseAudio protocol: its own runtime folder, two null sinks
// ("quellix_a", the default, and "quellix_b"), a null source ("quellix_mic"),
// stream restore as on a desktop. Start it before anything in the process
// talks to the sound server: it points PULSE_SERVER at itself, for this
// process and every child. pactl's JSON is the oracle.

#include "support/patience.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class PrivatePulse {
public:
    ~PrivatePulse() { stop(); }

    /// Empty when it runs; else why not (for QSKIP).
    QString start()
    {
        for (const char* tool : {"pipewire", "wireplumber", "pactl", "paplay", "sox"})
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                return QStringLiteral("needs %1 (scripts/install-deps.sh)").arg(QLatin1String(tool));
        if (!m_dir.isValid())
            return QStringLiteral("no temporary folder");
        qputenv("PULSE_SERVER", server().toUtf8());
        return launch();
    }

    /// Starts the server again after kill() (same socket, what it stored kept).
    QString launch()
    {
        m_daemon.setProcessChannelMode(QProcess::MergedChannels);
        m_daemon.start(QStringLiteral("bash"), {serverScript(), m_dir.path()});
        if (!m_daemon.waitForStarted(patience))
            return QStringLiteral("the sound server does not start");
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < patience) {
            if (m_daemon.state() != QProcess::Running)
                return QStringLiteral("the sound server ended: ") + QString::fromUtf8(m_daemon.readAll()).left(300);
            // Ready once its session manager has chosen the defaults.
            if (json({QStringLiteral("info")})[QStringLiteral("default_sink_name")].toString().startsWith(u"quellix_"))
                return {};
            QTest::qWait(50);
        }
        return QStringLiteral("the sound server does not answer within %1 s").arg(patience / 1000);
    }

    /// The private server of the tests (its usage is in the script).
    static QString serverScript() { return QStringLiteral(QUELLIX_TEST_DATA "/../../scripts/sound-server.sh"); }

    void kill()
    {
        m_daemon.kill();
        m_daemon.waitForFinished(3000);
    }

    void stop()
    {
        for (QProcess* p : std::as_const(m_players)) {
            p->kill();
            p->waitForFinished(2000);
            delete p;
        }
        m_players.clear();
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            if (!m_daemon.waitForFinished(3000))
                kill();
        }
    }

    QString server() const { return QStringLiteral("unix:") + m_dir.filePath(QStringLiteral("run/pulse/native")); }

    /// paplay looping a sox tone under the given application name; the
    /// caller may kill it.
    QProcess* play(const QString& appName)
    {
        const QString tone = m_dir.filePath(QStringLiteral("tone.wav"));
        if (!QFile::exists(tone))
            QProcess::execute(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("8000"),
                                                      QStringLiteral("-c"), QStringLiteral("1"), tone,
                                                      QStringLiteral("synth"), QStringLiteral("120"),
                                                      QStringLiteral("sine"), QStringLiteral("440"),
                                                      QStringLiteral("vol"), QStringLiteral("0.2")});
        auto* p = new QProcess;
        p->start(QStringLiteral("paplay"), {QStringLiteral("--property=application.name=") + appName, tone});
        p->waitForStarted(3000);
        m_players << p;
        return p;
    }

    /// Makes the default source a microphone that says `words` (German,
    /// espeak-ng) over and over: the monitor of a sink it is played into.
    /// Empty when it speaks; else why not.
    QString speakIntoMicrophone(const QString& words)
    {
        const QString wav = m_dir.filePath(QStringLiteral("spoken.wav"));
        if (QProcess::execute(QStringLiteral("espeak-ng"), {QStringLiteral("-v"), QStringLiteral("de"), QStringLiteral("-w"), wav, words}) != 0)
            return QStringLiteral("espeak-ng does not speak");
        if (!pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"), QStringLiteral("sink_name=quellix_voice")})
            || !pactl({QStringLiteral("set-default-source"), QStringLiteral("quellix_voice.monitor")}))
            return QStringLiteral("no microphone sink");
        auto* p = new QProcess;
        p->start(QStringLiteral("sh"), {QStringLiteral("-c"),
                                        QStringLiteral("while :; do paplay --device=quellix_voice '%1' || exit 1; done").arg(wav)});
        m_players << p;
        return p->waitForStarted(3000) ? QString() : QStringLiteral("paplay does not start");
    }

    /// `pactl --format=json <args>` parsed; an empty document when it fails.
    static QJsonDocument json(const QStringList& args)
    {
        QProcess p;
        p.start(QStringLiteral("pactl"), QStringList{QStringLiteral("--format=json")} + args);
        if (!p.waitForFinished(5000) || p.exitCode() != 0)
            return {};
        return QJsonDocument::fromJson(p.readAllStandardOutput());
    }
    /// `pactl <args>` until the server takes it: a device that a module has
    /// just made reaches the server's lists a moment after the load is
    /// answered, and a command that names it is refused until then.
    static bool pactl(const QStringList& args)
    {
        return QTest::qWaitFor([&args] { return QProcess::execute(QStringLiteral("pactl"), args) == 0; }, patience);
    }

    /// The sink input of that application.name, from pactl.
    static QJsonObject sinkInput(const QString& appName)
    {
        const QJsonArray list = json({QStringLiteral("list"), QStringLiteral("sink-inputs")}).array();
        for (const QJsonValue& v : list)
            if (v[QStringLiteral("properties")][QStringLiteral("application.name")].toString() == appName)
                return v.toObject();
        return {};
    }
    /// A sink or source by name.
    static QJsonObject device(const QString& kind, const QString& name)
    {
        const QJsonArray list = json({QStringLiteral("list"), kind}).array();
        for (const QJsonValue& v : list)
            if (v[QStringLiteral("name")].toString() == name)
                return v.toObject();
        return {};
    }
    /// The raw volume value of the first channel of a pactl entry.
    static int volumeValue(const QJsonObject& entry)
    {
        const QJsonObject volume = entry[QStringLiteral("volume")].toObject();
        return volume.isEmpty() ? -1 : volume.begin().value()[QStringLiteral("value")].toInt(-1);
    }

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QList<QProcess*> m_players;
};
