// yt-dlp's output lines and error text, pages fetched from anywhere and the
// names servers suggest all come from outside.
#include "features/downloads/rules/download_plan.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString text = QString::fromUtf8(bytes);
    for (const QString& line : text.split(QLatin1Char('\n')))
        DownloadPlan::parse(line);
    DownloadPlan::reason(text);
    DownloadPlan::pageImage(text, QUrl(QStringLiteral("https://example.org/post/1")));
    const QString name = DownloadPlan::fileName(text, QUrl(QStringLiteral("https://example.org/") + text), std::nullopt);
    // A name is always one non-empty component that fits a file system.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.'))
        || name.contains(QChar(0)) || name.toUtf8().size() > 255)
        __builtin_trap();
    if (const auto suggested = DownloadPlan::dispositionName(bytes))
        DownloadPlan::fileName(*suggested, std::nullopt, QStringLiteral("video/mp4"));
    return 0;
}
