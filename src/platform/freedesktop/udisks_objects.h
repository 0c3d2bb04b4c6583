#pragma once

#include "kit/export.h"

// What UDisks2's object manager answers, read into plain maps. Any thread.

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QMap>
#include <QStringList>
#include <QVariantMap>

QUELLIX_EXPORT_BEGIN

namespace UDisksObjects {

using Interfaces = QMap<QString, QVariantMap>;
using Objects = QMap<QDBusObjectPath, Interfaces>;

/// UDisks2 keeps mount points as NUL-terminated byte strings.
inline QString bytesText(const QByteArray& bytes)
{
    QByteArray b = bytes;
    while (b.endsWith('\0'))
        b.chop(1);
    return QString::fromUtf8(b);
}

inline QStringList mountPoints(const QVariant& value)
{
    QStringList out;
    const auto arg = qvariant_cast<QDBusArgument>(value);
    if (arg.currentType() != QDBusArgument::ArrayType)
        return out;
    arg.beginArray();
    while (!arg.atEnd()) {
        QByteArray bytes;
        arg >> bytes;
        out << bytesText(bytes);
    }
    arg.endArray();
    return out;
}

inline Objects readObjects(const QDBusMessage& reply)
{
    Objects objects;
    const auto arg = qvariant_cast<QDBusArgument>(reply.arguments().value(0));
    arg.beginMap();
    while (!arg.atEnd()) {
        QDBusObjectPath path;
        Interfaces interfaces;
        arg.beginMapEntry();
        arg >> path;
        arg.beginMap();
        while (!arg.atEnd()) {
            QString name;
            QVariantMap properties;
            arg.beginMapEntry();
            arg >> name >> properties;
            arg.endMapEntry();
            interfaces.insert(name, properties);
        }
        arg.endMap();
        arg.endMapEntry();
        objects.insert(path, interfaces);
    }
    arg.endMap();
    return objects;
}


} // namespace UDisksObjects

QUELLIX_EXPORT_END
