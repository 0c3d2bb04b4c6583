#pragma once

#include "kit/export.h"

#include <QByteArray>

#include <cstddef>

QUELLIX_EXPORT_BEGIN

// The table the archive module hands to the core library. Both sides are
// built together, so the layout only has to agree within one build.
struct ZipModuleApi {
    int version;
    /// The bytes of a new archive with the entries in order, built in memory:
    /// the caller decides how they reach the disk. False on failure, with the
    /// errno behind it in `systemError` (0 when the library gave none).
    bool (*pack)(const char* const* names, const QByteArray* contents, std::size_t count, long long modified,
                 QByteArray* out, int* systemError);
    /// The archive read from `fd`, an open descriptor of a regular file, or
    /// null. The archive owns the descriptor once opened; on failure the
    /// caller still does.
    void* (*open)(int fd);
    /// One entry into `out`, at most `limit` bytes; the result is a
    /// ZipArchive::Reader::Status.
    int (*read)(void* archive, const char* name, long long limit, QByteArray* out);
    void (*close)(void* archive);
    /// The number of entries, or -1.
    long long (*count)(void* archive);
    /// Entry `index`: its name, its stated size and its Unix mode (0 when the
    /// archive records none). False for a damaged entry.
    bool (*describe)(void* archive, long long index, QByteArray* name, long long* size, unsigned* mode);
};

inline constexpr int zipModuleVersion = 3;
inline constexpr const char* zipModuleEntry = "quellix_zip_module";

QUELLIX_EXPORT_END
