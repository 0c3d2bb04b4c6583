#include "features/zeru/rules/output_naming.h"

namespace OutputNaming {

namespace {

/// The last path component without its final extension.
QString baseName(const QUrl& source)
{
    const QString name = source.fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // A leading dot (".profile") marks a hidden file, not an extension.
    return dot > 0 ? name.left(dot) : name;
}

} // namespace

QString candidateName(const QUrl& source, const QString& tag, const QString& ext, qint64 n)
{
    const QString number = n > 1 ? QStringLiteral(" ") + QString::number(n) : QString();
    return baseName(source) + QStringLiteral(" (") + tag + number + QStringLiteral(").") + ext;
}

QUrl url(const QUrl& source, const QString& tag, const QString& ext, const std::function<bool(const QUrl&)>& exists)
{
    const QUrl folder = source.adjusted(QUrl::RemoveFilename);
    for (qint64 n = 1;; ++n) {
        QUrl candidate = folder;
        candidate.setPath(folder.path() + candidateName(source, tag, ext, n));
        if (!exists || !exists(candidate))
            return candidate;
    }
}

} // namespace OutputNaming
