#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

/// A recorded server answer from tests/data/assistant/.
inline QByteArray fixture(const char* name)
{
    QFile file(QStringLiteral(QUELLIX_TEST_DATA "/assistant/") + QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return file.readAll();
}
