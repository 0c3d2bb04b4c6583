// A transfer into a file that is still running when the application ends is
// stopped and its worker joined as the application object goes: nothing of
// the network library runs on while the program tears down around it.
// A plain program rather than a Qt Test: the application's end is the event.

#include "core/http.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

QStringList threadNames()
{
    QStringList names;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        names << (comm.open(QIODevice::ReadOnly) ? QString::fromUtf8(comm.readAll().trimmed()) : task);
    }
    return names;
}

int threads() { return int(threadNames().size()); }

/// A server that takes the connection (the kernel does, into its queue) and
/// never answers; its port.
int silentServer()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return -1;
    return ntohs(address.sin_port);
}

} // namespace

int main(int argc, char** argv)
{
    const int port = silentServer();
    if (port < 0) {
        std::puts("FAIL: no local server");
        return 1;
    }
    QTemporaryDir folder;
    int before = 0;
    {
        auto app = std::make_unique<QCoreApplication>(argc, argv);
        if (!Http::available()) {
            std::puts("SKIP: the network module is missing");
            return 0;
        }
        before = threads();
        Http::Request request;
        request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/never").arg(port));
        request.saveTo = folder.filePath(QStringLiteral("part"));
        request.timeoutMs = 600'000;
        // No context: nothing but the application's end stops it.
        const Http::Call call = Http::send(request, nullptr, [](const Http::Reply&) {});
        // Its worker runs once the process has a thread more.
        const QDeadlineTimer patience(30'000);
        while (threads() <= before && !patience.hasExpired())
            QThread::msleep(10);
        if (threads() <= before) {
            std::puts("FAIL: the transfer's worker never started");
            return 1;
        }
    }
    // The application object has gone: its end stopped and joined the
    // worker (a joined thread leaves the kernel's list a moment later; one
    // still running stays for the transfer's ten minutes).
    const QDeadlineTimer gone(10'000);
    while (threads() > before && !gone.hasExpired())
        QThread::msleep(10);
    const int after = threads();
    if (after > before) {
        std::printf("FAIL: %d threads still run after the application ended (%d before the transfer): %s\n", after, before,
                    qPrintable(threadNames().join(QStringLiteral(", "))));
        return 1;
    }
    std::puts("PASS: the transfer's worker ended with the application");
    return 0;
}
