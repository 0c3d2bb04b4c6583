#pragma once

#include "kit/export.h"

#include "core/backup.h"

QUELLIX_EXPORT_BEGIN

/// The stores' own readers of the backed-up data files: an archive's file is
/// checked with the same size limit and the same decoder its store uses
/// when it loads the file at start, so nothing is restored that the store
/// would set aside. Pure; any thread.
class StoreReaders final : public Backup::PartReader {
public:
    QString unreadableReason(const QString& file, const QByteArray& bytes) const override;
    qint64 readLimit(const QString& file) const override;
};

QUELLIX_EXPORT_END
