#include "core/zip_archive.h"

#include "core/module_library.h"
#include "core/zip/zip_module_api.h"

#include <QFile>
#include <QLoggingCategory>

#include <vector>

Q_LOGGING_CATEGORY(lcZip, "ch.tarnwick.quellix.zip")

namespace {

const ZipModuleApi* loadModule()
{
    QString error;
    using Entry = const ZipModuleApi* (*)();
    auto entry = reinterpret_cast<Entry>(ModuleLibrary::symbol("libquellix_zip.so", zipModuleEntry, &error));
    if (!entry) {
        qCWarning(lcZip) << "archive module missing:" << error;
        return nullptr;
    }
    const ZipModuleApi* api = entry();
    if (!api || api->version != zipModuleVersion) {
        qCWarning(lcZip) << "archive module does not match this program";
        return nullptr;
    }
    return api;
}

const ZipModuleApi* module()
{
    static const ZipModuleApi* api = loadModule();
    return api;
}

} // namespace

namespace ZipArchive {

bool available() { return module() != nullptr; }

bool write(const QString& path, const QList<Entry>& entries, const QDateTime& modified)
{
    const ZipModuleApi* api = module();
    if (!api)
        return false;
    QList<QByteArray> names;
    QList<QByteArray> contents;
    std::vector<const char*> namePointers;
    for (const Entry& entry : entries) {
        names << entry.name.toUtf8();
        contents << entry.bytes;
    }
    for (const QByteArray& name : std::as_const(names))
        namePointers.push_back(name.constData());
    return api->write(QFile::encodeName(path).constData(), namePointers.data(), contents.constData(),
                      static_cast<std::size_t>(contents.size()), modified.toSecsSinceEpoch());
}

Reader::Reader(const QString& path)
{
    if (const ZipModuleApi* api = module())
        m_handle = api->open(QFile::encodeName(path).constData());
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
