// A small application for the auto-quit test: a window (unless started with
// --no-window) and the org.freedesktop.Application interface on the bus name
// given as its first argument. Closing the window leaves it running; the
// "quit" action prints "quit" and ends it.

#include <QApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QLabel>
#include <QTextStream>

class ApplicationAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    explicit ApplicationAdaptor(QObject* parent) : QDBusAbstractAdaptor(parent) {}
public Q_SLOTS:
    void Activate(const QVariantMap&) {}
    void Open(const QStringList&, const QVariantMap&) {}
    void ActivateAction(const QString& name, const QVariantList&, const QVariantMap&)
    {
        if (name != QLatin1String("quit"))
            return;
        QTextStream(stdout) << "quit" << Qt::endl;
        QCoreApplication::quit();
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    const QStringList args = app.arguments();
    if (args.size() < 2)
        return 2;
    const QString name = args.at(1);
    QObject root;
    new ApplicationAdaptor(&root);
    QString path = QLatin1Char('/') + name;
    path.replace(QLatin1Char('.'), QLatin1Char('/'));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(path, &root) || !bus.registerService(name))
        return 3;
    QLabel window(QStringLiteral("Probe"));
    window.setWindowTitle(name);
    window.resize(300, 100);
    if (!args.contains(QStringLiteral("--no-window")))
        window.show();
    QTextStream(stdout) << "ready" << Qt::endl;
    return app.exec();
}

#include "quit_probe.moc"
