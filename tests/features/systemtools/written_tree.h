#pragma once

// Files of a written /proc or /sys tree under a test's own root folder.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

/// Writes `bytes` to `root` + `path`, making the folders on the way.
inline void writeFile(const QString& root, const QString& path, const QByteArray& bytes)
{
    const QString full = root + path;
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile file(full);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}
