#pragma once

// What the program under test writes to its error channel (its log), kept
// for the test to read and passed on to the test's own error channel. The
// program is started with QProcess::ForwardedOutputChannel and the debug
// categories the test reads turned on in QT_LOGGING_RULES.

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdio>

class ProgramLog {
public:
    /// Reads the process's error channel from now on, also across restarts.
    void follow(QProcess& process)
    {
        QObject::connect(&process, &QProcess::readyReadStandardError, &process, [this, &process] {
            const QByteArray more = process.readAllStandardError();
            m_log += more;
            std::fwrite(more.constData(), 1, size_t(more.size()), stderr);
        });
    }
    /// Where the log stands now: lines() from here on are those written later.
    qsizetype mark() const { return m_log.size(); }
    /// The lines from the mark on that contain the text.
    QStringList lines(const QString& text, qsizetype from = 0) const
    {
        return QString::fromUtf8(m_log.mid(from)).split(QLatin1Char('\n')).filter(text);
    }

private:
    QByteArray m_log;
};
