#pragma once

#include "kit/export.h"

#include <QByteArray>

#include <cstddef>

QUELLIX_EXPORT_BEGIN

// The table the archive module hands to the core library. Both sides are
// built together, so the layout only has to agree within one build.
struct ZipModuleApi {
    int version;
    /// A new archive at `path` (failing when anything is there) with the
    /// entries in order; a half-written file is removed again.
    bool (*write)(const char* path, const char* const* names, const QByteArray* contents, std::size_t count,
                  long long modified);
    /// An archive opened for reading, or null.
    void* (*open)(const char* path);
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

inline constexpr int zipModuleVersion = 2;
inline constexpr const char* zipModuleEntry = "quellix_zip_module";

QUELLIX_EXPORT_END
