#include "features/capture/rules/shelf_watch.h"

#include <QRegularExpression>

bool ShelfWatch::isImageName(const QString& name)
{
    if (name.startsWith(QLatin1Char('.')))
        return false;
    const QString lower = name.toLower();
    return lower.endsWith(QLatin1String(".png")) || lower.endsWith(QLatin1String(".jpg"))
        || lower.endsWith(QLatin1String(".jpeg"));
}

bool ShelfWatch::isToolName(const QString& name)
{
    static const QRegularExpression names(
        QStringLiteral("^(?:"
                       "Screenshot from \\d{4}-\\d{2}-\\d{2} .+"     // GNOME
                       "|Bildschirmfoto vom \\d{4}-\\d{2}-\\d{2} .+" // GNOME, German
                       "|Bildschirmfoto \\d+-\\d{2}-\\d{2} um .+"    // ours
                       "|Screenshot_\\d{8}_\\d{6}.*"                 // KDE Spectacle
                       "|Screenshot_\\d{4}-\\d{2}-\\d{2}_.+"         // Xfce
                       "|\\d{4}-\\d{2}-\\d{2}-\\d{6}_\\d+x\\d+_scrot.*" // scrot
                       "|flameshot.*"
                       ")\\.(?:png|jpe?g)$"),
        QRegularExpression::CaseInsensitiveOption);
    return names.match(name).hasMatch();
}

bool ShelfWatch::counts(Folder folder, const QString& name)
{
    if (!isImageName(name))
        return false;
    return folder == Folder::screenshots || isToolName(name);
}

std::optional<QString> ShelfWatch::pick(const QList<Candidate>& files, const QDateTime& started, QSet<QString>& seen)
{
    const QDateTime after = started.addMSecs(-1000);
    const Candidate* best = nullptr;
    for (const Candidate& c : files) {
        if (c.path.isEmpty() || !c.born.isValid() || c.born <= after || seen.contains(c.path))
            continue;
        if (!best || c.born > best->born)
            best = &c;
        seen.insert(c.path);
    }
    return best ? std::optional<QString>(best->path) : std::nullopt;
}
