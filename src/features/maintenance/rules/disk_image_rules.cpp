#include "features/maintenance/rules/disk_image_rules.h"

namespace DiskImageRules {

bool isAppImage(const QString& fileName, const QByteArray& header)
{
    if (!fileName.endsWith(QLatin1String(".appimage"), Qt::CaseInsensitive) || fileName.size() <= 9)
        return false;
    if (header.size() < headerBytes || !header.startsWith("\x7f" "ELF"))
        return false;
    return header.at(8) == 'A' && header.at(9) == 'I' && (header.at(10) == 1 || header.at(10) == 2);
}

QString displayName(const QString& fileName)
{
    return fileName.endsWith(QLatin1String(".appimage"), Qt::CaseInsensitive) ? fileName.chopped(9) : fileName;
}

} // namespace DiskImageRules
