#include "features/today/shelf.h"

#include "core/run.h"

#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>

namespace {

constexpr double kListSeconds = 5;
constexpr double kShareSeconds = 30;

/// Device ids as kdeconnect-cli prints them, one per line; anything that
/// could be read as an option or holds other characters is skipped.
QStringList deviceIDs(const QString& output)
{
    static const QRegularExpression id(QStringLiteral("^[A-Za-z0-9_]+$"));
    QStringList out;
    for (const QString& line : output.split(u'\n', Qt::SkipEmptyParts)) {
        const QString trimmed = line.trimmed();
        if (id.match(trimmed).hasMatch())
            out << trimmed;
    }
    return out;
}

/// Shares the files one after another; false at the first failure.
void shareNext(const QString& tool, const QString& device, QStringList files, QPointer<QObject> context,
               std::function<void(bool)> done)
{
    if (files.isEmpty()) {
        done(true);
        return;
    }
    const QString file = files.takeFirst();
    Run::async(tool, {QStringLiteral("--device"), device, QStringLiteral("--share"), file}, kShareSeconds,
               Run::Locale::user, context,
               [tool, device, files, context, done](const Run::Result& result) {
                   if (result.status != 0) {
                       done(false);
                       return;
                   }
                   shareNext(tool, device, files, context, done);
               });
}

} // namespace

Shelf& Shelf::shared()
{
    static Shelf* shelf = new Shelf;
    return *shelf;
}

std::unique_ptr<Shelf> Shelf::makeForTesting() { return std::unique_ptr<Shelf>(new Shelf); }

void Shelf::setFiles(const QList<QUrl>& files)
{
    if (files == m_files)
        return;
    m_files = files;
    Q_EMIT filesChanged();
}

void Shelf::add(const QList<QUrl>& urls)
{
    bool grew = false;
    for (const QUrl& url : urls) {
        if (m_files.contains(url))
            continue;
        m_files.append(url);
        grew = true;
    }
    if (grew)
        Q_EMIT filesChanged();
}

void Shelf::remove(const QUrl& url)
{
    m_files.removeAll(url);
    Q_EMIT filesChanged();
}

void Shelf::prune()
{
    m_files.removeIf([](const QUrl& url) { return !existsLocally(url); });
    Q_EMIT filesChanged();
}

bool Shelf::existsLocally(const QUrl& url) { return url.isLocalFile() && QFileInfo::exists(url.toLocalFile()); }

bool Shelf::shareable(const QList<QUrl>& urls)
{
    if (urls.isEmpty())
        return false;
    return std::all_of(urls.begin(), urls.end(), [](const QUrl& url) {
        return url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile();
    });
}

void Shelf::airDrop(const QList<QUrl>& urls, QObject* context, std::function<void(bool)> done)
{
    QPointer<QObject> guard(context);
    const auto finish = [guard, done](bool ok) {
        if (guard && done)
            done(ok);
    };
    const QString tool = Run::which(QStringLiteral("kdeconnect-cli"));
    if (tool.isEmpty() || !shareable(urls)) {
        if (context)
            QMetaObject::invokeMethod(context, [finish] { finish(false); }, Qt::QueuedConnection);
        return;
    }
    QStringList files;
    for (const QUrl& url : urls)
        files << QFileInfo(url.toLocalFile()).absoluteFilePath();
    Run::async(tool, {QStringLiteral("--list-available"), QStringLiteral("--id-only")}, kListSeconds, Run::Locale::c, context,
               [tool, files, guard, finish](const Run::Result& result) {
                   const QStringList devices = result.status == 0 ? deviceIDs(result.output) : QStringList();
                   if (devices.isEmpty()) {
                       finish(false);
                       return;
                   }
                   shareNext(tool, devices.constFirst(), files, guard, finish);
               });
}

void Shelf::airDropReachable(QObject* context, std::function<void(bool)> done)
{
    QPointer<QObject> guard(context);
    const QString tool = Run::which(QStringLiteral("kdeconnect-cli"));
    if (tool.isEmpty()) {
        if (context)
            QMetaObject::invokeMethod(context, [guard, done] { if (guard && done) done(false); }, Qt::QueuedConnection);
        return;
    }
    Run::async(tool, {QStringLiteral("--list-available"), QStringLiteral("--id-only")}, kListSeconds, Run::Locale::c, context,
               [done](const Run::Result& result) {
                   if (done)
                       done(result.status == 0 && !deviceIDs(result.output).isEmpty());
               });
}
