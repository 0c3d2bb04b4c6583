// A plain application window for the end-to-end tests: its title and
// WM_CLASS come from the command line (RESOURCE_NAME sets the instance, the
// application name the class), so the test can pair it with a desktop entry.
//
//   app_window CLASS TITLE

#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>

namespace {
class Window final : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(), size()), QColor(235, 235, 235)); }
};
} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    QGuiApplication::setApplicationName(args.at(1));
    Window window;
    window.setTitle(args.at(2));
    window.resize(360, 240);
    window.show();
    return app.exec();
}
