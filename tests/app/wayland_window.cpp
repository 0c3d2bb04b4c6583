// A native Wayland client for the tests (run it with QT_QPA_PLATFORM=wayland):
// one frameless, maximized window of one plain colour, so that a screenshot
// shows at once which pixels are its own. The text of the keys it gets goes
// to the file named second, where one is named (an empty name: none). With a
// file named third, a press in it drags that file (to copy), as a file
// manager does; the window then keeps the size the compositor gives it. A
// "%1" in that name stands for the drag's number (1, 2, ...), so each drag
// carries a file of its own. Each drag's end, as the compositor reports it
// to the source, is a line on the standard output: "Zug 1 beendet: kopiert"
// (the drop was taken) or "Zug 1 beendet: abgebrochen".

#include <QColor>
#include <QDrag>
#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>

#include <cstdio>

namespace {

class PlainWindow final : public QRasterWindow {
public:
    PlainWindow(const QColor& colour, const QString& keys, const QString& dragged)
        : m_colour(colour), m_keys(keys), m_dragged(dragged)
    {
    }

protected:
    void mousePressEvent(QMouseEvent*) override
    {
        if (m_dragged.isEmpty())
            return;
        ++m_drags;
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(QString(m_dragged).replace(QStringLiteral("%1"), QString::number(m_drags)))});
        drag->setMimeData(data);
        const Qt::DropAction done = drag->exec(Qt::CopyAction);
        std::printf("Zug %d beendet: %s\n", m_drags, done == Qt::IgnoreAction ? "abgebrochen" : "kopiert");
        std::fflush(stdout);
    }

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
    QString m_dragged;
    int m_drags = 0;
};

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QColor colour(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("#00c800"));
    const QString dragged = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    PlainWindow window(colour.isValid() ? colour : QColor(0, 200, 0), argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString(), dragged);
    window.setTitle(dragged.isEmpty() ? QStringLiteral("Natives Fenster") : QStringLiteral("Ziehquelle"));
    window.setFlag(Qt::FramelessWindowHint);
    if (dragged.isEmpty()) {
        window.showMaximized();
    } else {
        window.resize(240, 160);
        window.show();
    }
    return app.exec();
}
