// The identity entry of an installed copy (a desktop-entry file naming the
// release), which a damaged or foreign folder may hold anything in: it reads
// without harm, and the version and build that read are one line each.
#include "features/appupdate/service/app_install.h"

#include "fuzz_input.h"

#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using FuzzInput::require;
    static QTemporaryDir dir;
    {
        QFile out(dir.filePath(QLatin1String(AppInstall::identityFile)));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        out.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    if (const auto identity = AppInstall::readIdentity(dir.path()))
        require(!identity->version.contains(QLatin1Char('\n')) && !identity->build.contains(QLatin1Char('\n')));
    return 0;
}
