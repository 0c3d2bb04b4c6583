// A large file from a loopback server: the program's direct transfer (body
// streamed into a hidden temporary in the save folder, then renamed under
// its free name) against `curl -o`, the tool a user would reach for. Both
// fetch the same file from the same server into the same folder; curl's
// process start (a few milliseconds) is part of its time, the program's
// rename into the save folder part of its own.
//
//   downloads_bench [megabytes]   (default 1024)

#include "features/downloads/downloads.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <optional>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

/// A port on the loopback nobody listens on right now.
int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1024;
    if (QStandardPaths::findExecutable("curl").isEmpty() || QStandardPaths::findExecutable("python3").isEmpty()) {
        std::puts("downloads_bench: needs curl and python3");
        return 1;
    }
    QTemporaryDir dir;
    const QString served = dir.filePath("served");
    QDir().mkpath(served);
    {
        QFile big(QDir(served).filePath("gross.mp4"));
        if (!big.open(QIODevice::WriteOnly) || !big.resize(megabytes * 1024 * 1024)) {
            std::puts("downloads_bench: cannot make the file");
            return 1;
        }
    }
    const int port = freePort();
    QProcess server;
    server.start("python3", {"-m", "http.server", "--bind", "127.0.0.1", QString::number(port), "--directory", served});
    const QString url = QStringLiteral("http://127.0.0.1:%1/gross.mp4").arg(port);
    for (int i = 0; i < 100; ++i) {
        if (QProcess::execute("curl", {"-s", "-o", "/dev/null", "-r", "0-0", url}) == 0)
            break;
        QThread::msleep(50);
    }

    // Three rounds, the order swapped each round so neither side always
    // meets a warmer server or page cache; the median of each side counts.
    auto curlRun = [&]() -> std::optional<double> {
        QElapsedTimer timer;
        timer.start();
        const int code = QProcess::execute("curl", {"-s", "-o", dir.filePath("curl.mp4"), url});
        const double seconds = timer.nsecsElapsed() / 1e9;
        const bool whole = code == 0 && QFileInfo(dir.filePath("curl.mp4")).size() == megabytes * 1024 * 1024;
        QFile::remove(dir.filePath("curl.mp4"));
        return whole ? std::optional(seconds) : std::nullopt;
    };
    const QString target = dir.filePath("ziel");
    auto ownRun = [&]() -> std::optional<double> {
        std::optional<QString> saved;
        QEventLoop loop;
        QElapsedTimer timer;
        timer.start();
        Downloads::shared().loadDirectly(QUrl(url), target, &app, [&](const std::optional<QString>& file) {
            saved = file;
            loop.quit();
        });
        loop.exec();
        const double seconds = timer.nsecsElapsed() / 1e9;
        const bool whole = saved && QFileInfo(*saved).size() == megabytes * 1024 * 1024;
        if (saved)
            QFile::remove(*saved);
        return whole ? std::optional(seconds) : std::nullopt;
    };
    QList<double> curlSeconds;
    QList<double> ownSeconds;
    for (int round = 0; round < 3; ++round) {
        const auto first = round % 2 == 0 ? curlRun() : ownRun();
        const auto second = round % 2 == 0 ? ownRun() : curlRun();
        if (!first || !second) {
            std::puts("downloads_bench: a transfer failed");
            server.terminate();
            server.waitForFinished(3000);
            return 1;
        }
        curlSeconds << (round % 2 == 0 ? *first : *second);
        ownSeconds << (round % 2 == 0 ? *second : *first);
    }
    server.terminate();
    server.waitForFinished(3000);
    auto median = [](QList<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    auto list = [](const QList<double>& values) {
        QStringList texts;
        for (double value : values)
            texts << QString::number(value, 'f', 2);
        return texts.join(QLatin1String(" ")).toStdString();
    };
    const double curlMedian = median(curlSeconds);
    const double ownMedian = median(ownSeconds);
    std::printf("%lld MiB over loopback, 3 rounds: curl -o %s s, Quellix %s s; medians %.2f s and %.2f s, "
                "ratio %.2f× (target ≤ 1.0×)\n",
                static_cast<long long>(megabytes), list(curlSeconds).c_str(), list(ownSeconds).c_str(), curlMedian,
                ownMedian, ownMedian / curlMedian);
    return 0;
}
