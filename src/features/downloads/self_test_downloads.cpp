#include "core/self_test.h"

#include "core/paths.h"
#include "core/run.h"
#include "features/downloads/downloads.h"

#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QObject>

namespace SelfTest {

namespace {

/// What became of the last load, for the report of a failed check.
QString lastLoad;

std::optional<QString> loadAndWait(const QUrl& url, const QString& folder)
{
    QObject context;
    bool finished = false;
    std::optional<QString> result;
    Downloads::shared().loadDirectly(url, folder, &context, [&](const std::optional<QString>& file) {
        result = file;
        finished = true;
    });
    // A local copy is quick; a loaded machine may still take many seconds.
    QElapsedTimer took;
    took.start();
    waitUntil([&] { return finished; }, 1200, 50);
    const QString outcome = !finished ? QStringLiteral("nicht fertig") : result ? *result : QStringLiteral("keine Datei");
    lastLoad = QStringLiteral("%1 nach %2 ms").arg(outcome).arg(took.elapsed());
    return result;
}

bool write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace

void downloads()
{
    const QString folder = Paths::dataFile(QStringLiteral("download"));
    const QString target = QDir(folder).filePath(QStringLiteral("ziel"));
    QDir().mkpath(target);
    const QString image = QDir(folder).filePath(QStringLiteral("Quelle Bild.png"));
    QImage picture(64, 64, QImage::Format_RGB32);
    picture.fill(QColor(214, 60, 122));
    if (!picture.save(image)) {
        check(QStringLiteral("Laden: Testbild"), false);
        return;
    }
    const auto first = loadAndWait(QUrl::fromLocalFile(image), target);
    check(QStringLiteral("Laden: Datei-Link landet im Zielordner mit ihrem Namen"),
          first && QFileInfo(*first).fileName() == QLatin1String("Quelle Bild.png") && QFileInfo::exists(*first),
          lastLoad);
    const auto second = loadAndWait(QUrl::fromLocalFile(image), target);
    check(QStringLiteral("Laden: gleicher Name überschreibt nichts («… 2»)"),
          second && QFileInfo(*second).fileName() == QLatin1String("Quelle Bild 2.png"));

    const QString page = QDir(folder).filePath(QStringLiteral("seite.html"));
    write(page, QByteArrayLiteral("<html><body>Hallo</body></html>"));
    const auto html = loadAndWait(QUrl::fromLocalFile(page), target);
    const QDir targetDir(target);
    check(QStringLiteral("Laden: eine Web-Seite gilt nicht als Datei"),
          !html && targetDir.exists()
              && targetDir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size() == 2);

    const QString film = targetDir.filePath(QStringLiteral("Film.mp4"));
    write(film, QByteArrayLiteral("schon da"));
    const QString free = Downloads::freeURL(film);
    QFile kept(film);
    check(QStringLiteral("Laden: umgewandeltes Video überschreibt keine bestehende Datei («Film (2).mp4»)"),
          QFileInfo(free).fileName() == QLatin1String("Film (2).mp4") && kept.open(QIODevice::ReadOnly)
              && kept.readAll() == "schon da");
    kept.close();
    QFile::remove(film);

    check(QStringLiteral("Laden: kopiergeschützter Dienst wird abgelehnt"),
          Downloads::shared().start(QUrl(QStringLiteral("https://open.spotify.com/track/abc")), DownloadFormat::audio)
              == nullptr);

    Downloads::shared().findTools();
    const auto tool = Downloads::shared().ytDlp();
    if (!tool) {
        skip(QStringLiteral("Laden über Plattformen: yt-dlp ist nicht installiert"));
        return;
    }
    QObject context;
    std::optional<int> status;
    Run::async(*tool, {QStringLiteral("--version")}, 20, Run::Locale::c, &context, [&status](const Run::Result& r) { status = r.status; });
    waitUntil([&] { return status.has_value(); }, 500, 50);
    check(QStringLiteral("Laden: yt-dlp gefunden und startet (") + *tool + QLatin1Char(')'), status == 0);
}

} // namespace SelfTest
