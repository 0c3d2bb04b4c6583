#include "core/zip_archive.h"

#include "core/module_library.h"
#include "core/regular_file.h"
#include "core/safe_file.h"
#include "core/zip/zip_module_api.h"

#include <QFile>
#include <QLoggingCategory>

#include <limits>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcZip, "ch.tarnwick.quellix.zip")

namespace {

const ZipModuleApi* loadModule()
{
    return ModuleLibrary::open<ZipModuleApi>("libquellix_zip.so", zipModuleEntry, zipModuleVersion, nullptr);
}

const ZipModuleApi* module()
{
    static const ZipModuleApi* api = loadModule();
    return api;
}

} // namespace

namespace ZipArchive {

bool available() { return module() != nullptr; }

std::optional<QByteArray> pack(const QList<Entry>& entries, const QDateTime& modified, QString* why)
{
    const auto fail = [why](const QString& text) {
        if (why)
            *why = text;
        return std::nullopt;
    };
    const ZipModuleApi* api = module();
    if (!api)
        return fail(QStringLiteral("die ZIP-Bibliothek fehlt"));
    QList<QByteArray> names;
    QList<QByteArray> contents;
    std::vector<const char*> namePointers;
    for (const Entry& entry : entries) {
        names << entry.name.toUtf8();
        contents << entry.bytes;
    }
    for (const QByteArray& name : std::as_const(names))
        namePointers.push_back(name.constData());
    QByteArray archive;
    int systemError = 0;
    if (!api->pack(namePointers.data(), contents.constData(), static_cast<std::size_t>(contents.size()),
                   modified.toSecsSinceEpoch(), &archive, &systemError))
        return fail(systemError != 0 ? SafeFile::reason(systemError) : QStringLiteral("Fehler der ZIP-Bibliothek"));
    return archive;
}

bool write(const QString& path, const QList<Entry>& entries, const QDateTime& modified, QString* why)
{
    const std::optional<QByteArray> archive = pack(entries, modified, why);
    if (!archive)
        return false;
    QString error;
    if (SafeFile::write(path, *archive, &error, SafeFile::Links::followTarget, SafeFile::NewFile::alwaysPrivate))
        return true;
    qCWarning(lcZip) << "archive not written:" << error;
    if (why)
        *why = SafeFile::reasonIn(error);
    return false;
}

Reader::Reader(const QString& path)
{
    const ZipModuleApi* api = module();
    QFile file;
    if (!api || RegularFile::open(path, file, std::numeric_limits<qint64>::max()) != RegularFile::Status::file)
        return;
    // The library takes a descriptor of its own; this one closes with `file`.
    const int fd = ::fcntl(file.handle(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return;
    m_handle = api->open(fd);
    if (!m_handle)
        ::close(fd);
}

Reader::~Reader()
{
    if (m_handle)
        module()->close(m_handle);
}

Reader::Status Reader::read(const QString& name, qint64 limit, QByteArray* out) const
{
    out->clear();
    if (!m_handle)
        return Status::damaged;
    return static_cast<Status>(module()->read(m_handle, name.toUtf8().constData(), limit, out));
}

std::optional<QList<Reader::Item>> Reader::items() const
{
    if (!m_handle)
        return std::nullopt;
    const long long count = module()->count(m_handle);
    if (count < 0)
        return std::nullopt;
    QList<Item> list;
    for (long long i = 0; i < count; ++i) {
        QByteArray name;
        Item item;
        if (!module()->describe(m_handle, i, &name, &item.size, &item.mode))
            return std::nullopt;
        item.name = QString::fromUtf8(name);
        list << item;
    }
    return list;
}

} // namespace ZipArchive
