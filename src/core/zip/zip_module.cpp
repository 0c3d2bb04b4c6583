// The only code that links the archive library. The backup loads this module
// when it runs, so an ordinary start never maps the library.

#include "core/zip/zip_module_api.h"
#include "core/zip_archive.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace {

using Status = ZipArchive::Reader::Status;

// The errno behind a failure of the library, or 0 when it gave none.
int systemErrorOf(const zip_error_t* error)
{
    if (zip_error_code_zip(error) == ZIP_ER_MEMORY)
        return ENOMEM;
    return zip_error_system_type(error) == ZIP_ET_SYS ? zip_error_code_system(error) : 0;
}

bool packArchive(const char* const* names, const QByteArray* contents, std::size_t count, long long modified,
                 QByteArray* out, int* systemError)
{
    out->clear();
    *systemError = 0;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = buffer ? zip_open_from_source(buffer, ZIP_TRUNCATE, &error) : nullptr;
    if (!archive) {
        *systemError = systemErrorOf(&error);
        zip_error_fini(&error);
        if (buffer)
            zip_source_free(buffer);
        return false;
    }
    zip_error_fini(&error);
    // The archive's bytes stay in the buffer after the archive is closed.
    zip_source_keep(buffer);
    const auto abandon = [&] {
        *systemError = systemErrorOf(zip_get_error(archive));
        zip_discard(archive);
        zip_source_free(buffer);
        return false;
    };
    for (std::size_t i = 0; i < count; ++i) {
        // The buffers are read at zip_close; the caller keeps them alive.
        zip_source_t* source = zip_source_buffer(archive, contents[i].constData(),
                                                 static_cast<zip_uint64_t>(contents[i].size()), 0);
        const zip_int64_t index = source ? zip_file_add(archive, names[i], source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            if (source)
                zip_source_free(source);
            return abandon();
        }
        zip_file_set_mtime(archive, static_cast<zip_uint64_t>(index), static_cast<time_t>(modified), 0);
    }
    if (zip_close(archive) != 0)
        return abandon();
    zip_stat_t st;
    zip_stat_init(&st);
    bool read = zip_source_stat(buffer, &st) == 0 && (st.valid & ZIP_STAT_SIZE) && zip_source_open(buffer) == 0;
    if (read) {
        out->resize(static_cast<qsizetype>(st.size));
        read = zip_source_read(buffer, out->data(), st.size) == static_cast<zip_int64_t>(st.size);
        zip_source_close(buffer);
    }
    if (!read) {
        *systemError = systemErrorOf(zip_source_error(buffer));
        out->clear();
    }
    zip_source_free(buffer);
    return read;
}

void* openArchive(int fd)
{
    int error = 0;
    return zip_fdopen(fd, 0, &error);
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
    // The size in the directory may lie: the limit holds for what is
    // unpacked, and no more than the limit is ever held, however much the
    // entry would unpack to.
    const auto limitBytes = static_cast<qsizetype>(limit);
    if (st.valid & ZIP_STAT_SIZE)
        out->reserve(static_cast<qsizetype>(std::min<zip_uint64_t>(st.size, static_cast<zip_uint64_t>(limit))));
    char buffer[64 * 1024];
    for (;;) {
        // One byte past the limit is enough to know the entry is too large.
        const auto wanted = std::min<qint64>(qint64(sizeof buffer), qint64(limitBytes - out->size()) + 1);
        const zip_int64_t n = zip_fread(file, buffer, static_cast<zip_uint64_t>(wanted));
        if (n < 0) {
            zip_fclose(file);
            out->clear();
            return int(Status::damaged);
        }
        if (n == 0)
            break;
        if (out->size() + n > limitBytes) {
            zip_fclose(file);
            out->clear();
            return int(Status::tooLarge);
        }
        // Grown as a list grows, but never past the limit.
        if (out->capacity() < out->size() + n)
            out->reserve(std::min(std::max(out->capacity() * 2, out->size() + qsizetype(n)), limitBytes));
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

const ZipModuleApi api{zipModuleVersion, packArchive, openArchive, readEntry, closeArchive, countEntries, describeEntry};

} // namespace

extern "C" QUELLIX_EXPORT const ZipModuleApi* quellix_zip_module() { return &api; }
