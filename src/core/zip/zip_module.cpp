// The only code that links the archive library. The backup loads this module
// when it runs, so an ordinary start never maps the library.

#include "core/zip/zip_module_api.h"
#include "core/zip_archive.h"

#include <zip.h>

#include <cstdio>
#include <ctime>

namespace {

using Status = ZipArchive::Reader::Status;

bool writeArchive(const char* path, const char* const* names, const QByteArray* contents, std::size_t count,
                  long long modified)
{
    int error = 0;
    zip_t* archive = zip_open(path, ZIP_CREATE | ZIP_EXCL, &error);
    if (!archive)
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        // The buffers are read at zip_close; the caller keeps them alive.
        zip_source_t* source = zip_source_buffer(archive, contents[i].constData(),
                                                 static_cast<zip_uint64_t>(contents[i].size()), 0);
        const zip_int64_t index = source ? zip_file_add(archive, names[i], source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            if (source)
                zip_source_free(source);
            zip_discard(archive);
            std::remove(path);
            return false;
        }
        zip_file_set_mtime(archive, static_cast<zip_uint64_t>(index), static_cast<time_t>(modified), 0);
    }
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        std::remove(path);
        return false;
    }
    return true;
}

void* openArchive(const char* path)
{
    int error = 0;
    return zip_open(path, ZIP_RDONLY, &error);
}

int readEntry(void* handle, const char* name, long long limit, QByteArray* out)
{
    auto* archive = static_cast<zip_t*>(handle);
    out->clear();
    const zip_int64_t index = zip_name_locate(archive, name, 0);
    if (index < 0)
        return int(Status::missing);
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &st) != 0)
        return int(Status::damaged);
    if ((st.valid & ZIP_STAT_SIZE) && st.size > static_cast<zip_uint64_t>(limit))
        return int(Status::tooLarge);
    zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0);
    if (!file)
        return int(Status::damaged);
    char buffer[64 * 1024];
    for (;;) {
        const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
        if (n < 0) {
            zip_fclose(file);
            return int(Status::damaged);
        }
        if (n == 0)
            break;
        // The size in the directory may lie; the limit holds for what is read.
        if (out->size() + n > limit) {
            zip_fclose(file);
            out->clear();
            return int(Status::tooLarge);
        }
        out->append(buffer, static_cast<qsizetype>(n));
    }
    // A checksum error shows only at the end.
    if (zip_fclose(file) != 0) {
        out->clear();
        return int(Status::damaged);
    }
    return int(Status::ok);
}

void closeArchive(void* handle)
{
    if (handle)
        zip_discard(static_cast<zip_t*>(handle));
}

long long countEntries(void* handle) { return zip_get_num_entries(static_cast<zip_t*>(handle), 0); }

bool describeEntry(void* handle, long long index, QByteArray* name, long long* size, unsigned* mode)
{
    auto* archive = static_cast<zip_t*>(handle);
    zip_stat_t st;
    zip_stat_init(&st);
    if (index < 0 || zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &st) != 0 ||
        !(st.valid & ZIP_STAT_NAME))
        return false;
    *name = QByteArray(st.name);
    *size = (st.valid & ZIP_STAT_SIZE) ? static_cast<long long>(st.size) : 0;
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    *mode = 0;
    if (zip_file_get_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, &system, &attributes) == 0 &&
        system == ZIP_OPSYS_UNIX)
        *mode = attributes >> 16;
    return true;
}

const ZipModuleApi api{zipModuleVersion, writeArchive, openArchive, readEntry, closeArchive, countEntries, describeEntry};

} // namespace

extern "C" QUELLIX_EXPORT const ZipModuleApi* quellix_zip_module() { return &api; }
