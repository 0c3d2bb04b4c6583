#pragma once

// Reads a movie back as a user's tools see it.

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

/// ffprobe's streams and format of the file, as JSON; empty when it cannot read it.
inline QJsonObject probe(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_streams"),
                                        QStringLiteral("-show_format"), QStringLiteral("-of"), QStringLiteral("json"), path});
    p.waitForFinished(20000);
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}
