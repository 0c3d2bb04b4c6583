// A native Wayland client for the tests (run it with QT_QPA_PLATFORM=wayland):
// one frameless, maximized window of one plain colour, so that a screenshot
// shows at once which pixels are its own.

#include <QColor>
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>

namespace {

class PlainWindow final : public QRasterWindow {
public:
    explicit PlainWindow(const QColor& colour) : m_colour(colour) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(QRect(QPoint(), size()), m_colour);
    }

private:
    QColor m_colour;
};

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QColor colour(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("#00c800"));
    PlainWindow window(colour.isValid() ? colour : QColor(0, 200, 0));
    window.setTitle(QStringLiteral("Natives Fenster"));
    window.setFlag(Qt::FramelessWindowHint);
    window.showMaximized();
    return app.exec();
}
