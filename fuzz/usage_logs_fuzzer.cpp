// The coding agents' log lines and OpenCode's rows are outside input: every
// reader takes any bytes without harm, and what it gives stays sane.

#include "features/usage/rules/opencode_usage.h"
#include "features/usage/rules/usage_readers.h"

#include <cstdint>
#include <cstdlib>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

void checkScan(const FileScan& scan)
{
    for (const ModelTokens::Entry& entry : scan.models)
        require(!entry.model.isNull());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QDateTime modified = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    checkScan(ClaudeUsage::scan(bytes));
    checkScan(CodexUsage::scan(bytes, modified));
    const FileScan copilot = CopilotUsage::scan(bytes, modified);
    checkScan(copilot);
    for (const ModelTokens::Entry& entry : copilot.models)
        require(entry.tokens >= 0);

    const QString text = QString::fromUtf8(bytes);
    (void)ModelUsageTime::iso(text);
    require(shortName(text).size() <= text.size());
    QList<QStringList> rows;
    for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts))
        rows.append(line.split(u'\t'));
    for (const ModelUsage& m : OpenCodeUsage::parseRows(rows))
        require(m.provider == AIProvider::opencode);
    (void)OpenCodeUsage::parseActivity(rows, modified);
    return 0;
}
