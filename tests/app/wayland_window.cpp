// A native Wayland client for the tests (run it with QT_QPA_PLATFORM=wayland):
// one frameless, maximized window of one plain colour, so that a screenshot
// shows at once which pixels are its own. The text of the keys it gets goes
// to the file named second, where one is named.

#include <QColor>
#include <QFile>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>

namespace {

class PlainWindow final : public QRasterWindow {
public:
    PlainWindow(const QColor& colour, const QString& keys) : m_colour(colour), m_keys(keys) {}

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (m_keys.fileName().isEmpty())
            return;
        if (m_keys.isOpen() || m_keys.open(QIODevice::Append | QIODevice::Unbuffered)) {
            // Keys without text (Escape) count as well.
            m_keys.write(event->text().isEmpty() ? QByteArray("<") + QByteArray::number(event->key(), 16) + ">"
                                                 : event->text().toUtf8());
        }
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(QRect(QPoint(), size()), m_colour);
    }

private:
    QColor m_colour;
    QFile m_keys;
};

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QColor colour(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("#00c800"));
    PlainWindow window(colour.isValid() ? colour : QColor(0, 200, 0), argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString());
    window.setTitle(QStringLiteral("Natives Fenster"));
    window.setFlag(Qt::FramelessWindowHint);
    window.showMaximized();
    return app.exec();
}
