// A small application with a menu bar, for the command bar's menu search:
// "Datei" with "Neu" and "Exportieren als PDF" (which writes the file
// "exported" into the folder given as its argument), "Bearbeiten" with a
// disabled "Rückgängig", and "Ansicht" › "Zoom" › "Vergrössern".
// With MENU_APP_BUSY_MS set, its main thread is busy that long five times a
// second, as an application on a loaded machine now and then answers late.
#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QMenuBar>
#include <QThread>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Menüprobe"));
    QMenu* file = window.menuBar()->addMenu(QStringLiteral("Datei"));
    file->addAction(QStringLiteral("Neu"));
    QObject::connect(file->addAction(QStringLiteral("Exportieren als PDF")), &QAction::triggered, [&] {
        QFile marker(folder + QStringLiteral("/exported"));
        if (marker.open(QIODevice::WriteOnly))
            marker.write("ok");
    });
    QMenu* edit = window.menuBar()->addMenu(QStringLiteral("Bearbeiten"));
    edit->addAction(QStringLiteral("Rückgängig"))->setEnabled(false);
    QMenu* view = window.menuBar()->addMenu(QStringLiteral("Ansicht"));
    view->addMenu(QStringLiteral("Zoom"))->addAction(QStringLiteral("Vergrössern"));
    window.resize(400, 200);
    window.show();
    QTimer busy;
    if (const int ms = qEnvironmentVariableIntValue("MENU_APP_BUSY_MS"); ms > 0) {
        QObject::connect(&busy, &QTimer::timeout, [ms] { QThread::msleep(ulong(ms)); });
        busy.start(200);
    }
    return app.exec();
}
