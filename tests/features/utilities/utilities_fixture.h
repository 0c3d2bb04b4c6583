#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QWidget>

/// A TCP server in a process of its own: python3 listening on `port` (0 for
/// any) at `host`, printing the port it got.
struct ListenerProcess {
    QProcess process;
    qint64 port = 0;

    /// `shared`: SO_REUSEPORT, so that a second process can listen on the
    /// same port; an IPv6 host "::" also takes IPv4 (dual-stack).
    bool start(qint64 wanted = 0, const QString& host = QStringLiteral("127.0.0.1"), bool shared = false)
    {
        const QString script = QStringLiteral(
            "import socket,sys,time\n"
            "h=sys.argv[1]\n"
            "s=socket.socket(socket.AF_INET6 if ':' in h else socket.AF_INET)\n"
            "s.setsockopt(socket.SOL_SOCKET,socket.SO_REUSEADDR,1)\n"
            "if sys.argv[3]=='1': s.setsockopt(socket.SOL_SOCKET,socket.SO_REUSEPORT,1)\n"
            "if h=='::': s.setsockopt(socket.IPPROTO_IPV6,socket.IPV6_V6ONLY,0)\n"
            "s.bind((h,int(sys.argv[2])))\n"
            "s.listen()\n"
            "print(s.getsockname()[1],flush=True)\n"
            "time.sleep(120)\n");
        process.start(QStringLiteral("python3"),
                      {QStringLiteral("-c"), script, host, QString::number(wanted), shared ? QStringLiteral("1") : QStringLiteral("0")});
        if (!process.waitForReadyRead(10000))
            return false;
        port = process.readLine().trimmed().toLongLong();
        return port > 0;
    }
    qint32 pid() const { return static_cast<qint32>(process.processId()); }
    QString command() const
    {
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid()));
        return comm.open(QIODevice::ReadOnly) ? QString::fromUtf8(comm.readAll()).trimmed() : QString();
    }
    ~ListenerProcess()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(3000);
        }
    }
};

/// Reference pictures for people to look at: written to tests/data/utilities
/// when QUELLIX_UPDATE_REFERENCE=1.
inline void keepUtilityPicture(QWidget& widget, const char* name)
{
    if (qEnvironmentVariableIntValue("QUELLIX_UPDATE_REFERENCE") != 1)
        return;
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    QImage shot(widget.size(), QImage::Format_ARGB32_Premultiplied);
    shot.fill(widget.palette().color(QPalette::Window));
    widget.render(&shot, {}, {}, QWidget::DrawChildren);
    shot.save(QDir(QStringLiteral(QUELLIX_TEST_DATA "/utilities")).filePath(QString::fromLatin1(name)));
}
