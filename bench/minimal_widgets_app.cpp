// The yardstick of the start bench: the least a Qt Widgets program with a
// local socket does. It listens on a Unix socket (the path is its argument),
// then shows one frameless window titled "Minimal Insel" at the top of the screen.
// A second argument names a shared library it opens first, as the program
// opens its own: the start bench measures what loading them alone costs.

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc > 2 && !::dlopen(argv[2], RTLD_LAZY | RTLD_GLOBAL)) {
        std::fprintf(stderr, "%s\n", ::dlerror());
        return 3;
    }
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, argv[1], sizeof(address.sun_path) - 1);
    ::unlink(argv[1]);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(fd, 8) != 0)
        return 1;
    QSocketNotifier notifier(fd, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [fd] {
        const int peer = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer >= 0)
            ::close(peer);
    });

    QWidget window;
    window.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    window.setWindowTitle(QStringLiteral("Minimal Insel"));
    window.setStyleSheet(QStringLiteral("background: black"));
    window.setGeometry(600, 0, 200, 32);
    window.show();
    return app.exec();
}
