// Puts on the X clipboard what a real application offers there, and keeps
// offering it until another owner takes the clipboard (or 60 s pass):
//
//   clip_owner keepassxc [TEXT]   a password (or TEXT): the concealing hint and the text
//   clip_owner nautilus PATH...   copied files: gnome-copied-files, uri-list, text
//   clip_owner firefox            a copied picture: PNG and the HTML around it
//   clip_owner transient TEXT     text marked as the program's own
//   clip_owner picture W H        a W × H noise PNG (large: sent in pieces)
//   clip_owner hung               text, then the owner stops answering
//
// Prints "ready" once it owns the clipboard.

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <cstdio>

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

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return 2;
    const QString mode = args.first();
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
    } else if (mode == QLatin1String("hung")) {
        data->setText(QStringLiteral("niemand antwortet"));
    } else {
        return 2;
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setMimeData(data);
    QObject::connect(clipboard, &QClipboard::dataChanged, &app, [clipboard] {
        if (!clipboard->ownsClipboard())
            QCoreApplication::quit();
    });
    QTimer::singleShot(60000, &app, &QCoreApplication::quit);
    std::puts("ready");
    std::fflush(stdout);
    if (mode == QLatin1String("hung")) {
        // Owns the clipboard and never answers a request.
        QThread::sleep(20);
        return 0;
    }
    return app.exec();
}
