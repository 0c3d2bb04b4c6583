#include "features/devbar/rules/git_head.h"

#include <QDir>

#include <algorithm>

namespace GitHead {

namespace {

QString parentOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return {};
    if (slash == 0)
        return QStringLiteral("/");
    return path.left(slash);
}

bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

} // namespace

std::optional<QString> repositoryRoot(const QString& from, const FileExists& fileExists)
{
    QString path = from.isEmpty() ? QString() : QDir::cleanPath(from);
    while (!path.isEmpty() && path != u"/") {
        if (fileExists(path + QStringLiteral("/.git")))
            return path;
        path = parentOf(path);
    }
    return std::nullopt;
}

std::optional<QString> branch(const QString& root, const ReadFile& readFile)
{
    const QString gitPath = root + QStringLiteral("/.git");
    QString headPath = gitPath + QStringLiteral("/HEAD");
    // A folder reads as nothing here, so only a ".git" file is followed.
    if (const auto gitFile = readFile(gitPath)) {
        const QString text = QString::fromUtf8(*gitFile);
        const QString prefix = QStringLiteral("gitdir: ");
        if (text.startsWith(prefix)) {
            QString dir = text.mid(prefix.size()).trimmed();
            if (!dir.startsWith(u'/'))
                dir = root + u'/' + dir;
            headPath = QDir::cleanPath(dir) + QStringLiteral("/HEAD");
        }
    }
    const auto head = readFile(headPath);
    if (!head)
        return std::nullopt;
    return branch(*head);
}

std::optional<QString> branch(const QByteArray& headText)
{
    // HEAD is one line; whatever follows it is no part of the name.
    const qsizetype end = headText.indexOf('\n');
    const QString text = QString::fromUtf8(end < 0 ? headText : headText.left(end)).trimmed();
    const QString prefix = QStringLiteral("ref: refs/heads/");
    if (text.startsWith(prefix)) {
        const QString name = text.mid(prefix.size());
        if (name.isEmpty())
            return std::nullopt;
        return name;
    }
    if (text.size() > 6 && std::all_of(text.cbegin(), text.cend(), isHexDigit))
        return text.left(7);
    return std::nullopt;
}

} // namespace GitHead
