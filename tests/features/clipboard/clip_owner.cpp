// Puts on the X clipboard what a real application offers there, and keeps
// offering it until another owner takes the clipboard (or 60 s pass):
//
//   clip_owner keepassxc [TEXT]   a password (or TEXT): the concealing hint and the text
//   clip_owner nautilus PATH...   copied files: gnome-copied-files, uri-list, text
//   clip_owner firefox            a copied picture: PNG and the HTML around it
//   clip_owner transient TEXT     text marked as the program's own
//   clip_owner picture W H        a W × H noise PNG (large: sent in pieces)
//   clip_owner text TEXT          plain text, as an editor copies it
//   clip_owner hung               text, then the owner stops answering
//
// Prints "ready" once it owns the clipboard, then "asked TARGET" for every
// request for the clipboard it receives (before it answers it): a test can
// wait behind another program's read of the copy. A line "again" on its
// input claims the clipboard anew with the same offer ("claimed").

#include <QAbstractNativeEventFilter>
#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

QByteArray png(int w, int h, bool noise)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(20, 110, 220));
    if (noise) {
        QRandomGenerator random(7);
        for (int y = 0; y < h; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < w; ++x)
                line[x] = random.generate() | 0xff000000;
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG", noise ? 100 : -1);
    return bytes;
}

/// Reports the clipboard requests the X server hands this owner.
class RequestReport final : public QAbstractNativeEventFilter {
public:
    explicit RequestReport(xcb_connection_t* c) : m_c(c)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 9, "CLIPBOARD"), nullptr);
        if (reply)
            m_clipboard = reply->atom;
        std::free(reply);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_SELECTION_REQUEST)
            return false;
        const auto* request = static_cast<const xcb_selection_request_event_t*>(message);
        if (request->selection != m_clipboard)
            return false;
        xcb_get_atom_name_reply_t* name = xcb_get_atom_name_reply(m_c, xcb_get_atom_name(m_c, request->target), nullptr);
        const QByteArray target = name ? QByteArray(xcb_get_atom_name_name(name), xcb_get_atom_name_name_length(name))
                                       : QByteArray::number(request->target);
        std::free(name);
        std::printf("asked %s\n", target.constData());
        std::fflush(stdout);
        return false;
    }

private:
    xcb_connection_t* m_c;
    xcb_atom_t m_clipboard = XCB_ATOM_NONE;
};

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return 2;
    const QString mode = args.first();
    // A fresh copy of the offer for each claim (the clipboard takes it).
    const auto offer = [&args, &mode]() -> QMimeData* {
        auto* data = new QMimeData;
        if (mode == QLatin1String("keepassxc")) {
            data->setText(args.size() > 1 ? args.at(1) : QStringLiteral("Pa$$w0rt-geheim"));
            data->setData(QStringLiteral("x-kde-passwordManagerHint"), "secret");
        } else if (mode == QLatin1String("nautilus")) {
            QByteArray gnome = "copy";
            QByteArray uris;
            QStringList names;
            for (const QString& path : args.mid(1)) {
                const QByteArray uri = QUrl::fromLocalFile(path).toEncoded();
                gnome += '\n' + uri;
                uris += uri + "\r\n";
                names << path;
            }
            data->setData(QStringLiteral("x-special/gnome-copied-files"), gnome);
            data->setData(QStringLiteral("text/uri-list"), uris);
            data->setText(names.join(QLatin1Char('\n')));
        } else if (mode == QLatin1String("firefox")) {
            data->setData(QStringLiteral("image/png"), png(320, 200, false));
            data->setHtml(QStringLiteral("<img src=\"https://example.org/bild.png\" alt=\"Bild\">"));
        } else if (mode == QLatin1String("transient")) {
            data->setText(args.value(1));
            data->setData(QStringLiteral("application/x-quellix-transient"), QByteArray());
        } else if (mode == QLatin1String("picture")) {
            data->setData(QStringLiteral("image/png"), png(args.value(1).toInt(), args.value(2).toInt(), true));
        } else if (mode == QLatin1String("text")) {
            data->setText(args.value(1));
        } else if (mode == QLatin1String("hung")) {
            data->setText(QStringLiteral("niemand antwortet"));
        } else {
            delete data;
            return nullptr;
        }
        return data;
    };
    QMimeData* data = offer();
    if (!data)
        return 2;
    auto* x11 = app.nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return 2;
    RequestReport report(x11->connection());
    app.installNativeEventFilter(&report);
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setMimeData(data);
    QObject::connect(clipboard, &QClipboard::dataChanged, &app, [clipboard] {
        if (!clipboard->ownsClipboard())
            QCoreApplication::quit();
    });
    QTimer::singleShot(60000, &app, &QCoreApplication::quit);
    // "again" on the input: the same offer claimed anew, as an application
    // does when its copy is made once more (watchers see a new change).
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&input, clipboard, &offer] {
        char line[64];
        const ssize_t n = ::read(0, line, sizeof line);
        if (n <= 0) {
            input.setEnabled(false);
            return;
        }
        if (QByteArray(line, int(n)).contains("again")) {
            clipboard->setMimeData(offer());
            std::puts("claimed");
            std::fflush(stdout);
        }
    });
    std::puts("ready");
    std::fflush(stdout);
    if (mode == QLatin1String("hung")) {
        // Owns the clipboard and never answers a request.
        QThread::sleep(20);
        return 0;
    }
    return app.exec();
}
