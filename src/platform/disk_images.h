#pragma once

#include "kit/export.h"

#include <QString>
#include <QStringList>

QUELLIX_EXPORT_BEGIN

/// Disk images (ISO, IMG) opened read-only through the desktop's disk
/// service (UDisks2 on the system bus): a read-only loop device, then its
/// file systems mounted where the service puts them. The calls block, for
/// up to a few seconds each: call them off the main thread. Any thread; one
/// instance per process (`shared()`), tests install their own.
class DiskImages {
public:
    struct Attached {
        /// Where the image's file systems are mounted, in the service's order.
        QStringList mountPoints;
        /// Why nothing could be mounted (German), else empty.
        QString error;
    };

    virtual ~DiskImages() = default;

    static DiskImages& shared();
    /// Makes `images` the active one (the caller keeps it and installs
    /// nullptr before destroying it); nullptr restores UDisks2.
    static void install(DiskImages* images);

    /// Every mount point the service knows now.
    virtual QStringList mounted() = 0;
    /// Opens the image read-only and mounts what it holds.
    virtual Attached attach(const QString& imagePath) = 0;
    /// Unmounts the mount point (never by force) and, once nothing of its
    /// loop device stays mounted, deletes the loop device. False while the
    /// file system is in use.
    virtual bool detach(const QString& mountPoint) = 0;
};

QUELLIX_EXPORT_END
