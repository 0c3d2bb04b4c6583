#pragma once

// What a store wrote into its settings that the key table does not declare:
// a backup would carry it out and refuse it on the way back in.

#include "core/backup.h"
#include "core/defaults.h"

#include <QStringList>

namespace DeclaredKeys {

/// The keys the store holds that have no restore class, sorted.
inline QStringList undeclared(const Defaults& store)
{
    QStringList out;
    const QVariantMap values = store.allValues();
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (!Backup::restoreClass(it.key()))
            out << it.key();
    }
    return out;
}

} // namespace DeclaredKeys
