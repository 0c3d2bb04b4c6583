// The line diff as a program of its own, for agent_bench to time next to GNU
// diff the same way: reads two files, writes the merged listing (" " kept,
// "-" removed, "+" added, one line each) to standard output.
//
//     line_diff_probe <old> <new>

#include "features/agent/rules/line_diff.h"

#include <QFile>
#include <QStringEncoder>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

QString read(const char* path)
{
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const qint64 size = file.size();
    const uchar* bytes = size > 0 ? file.map(0, size) : nullptr;
    if (!bytes)
        return {};
    // GNU diff's listing has no line of its own for the final line feed.
    const qint64 length = size > 0 && bytes[size - 1] == '\n' ? size - 1 : size;
    return QString::fromUtf8(reinterpret_cast<const char*>(bytes), length);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "line_diff_probe <old> <new>\n");
        return 2;
    }
    const QString oldText = read(argv[1]);
    const QString newText = read(argv[2]);
    // The listing goes out through one buffer, as GNU diff's does.
    QStringEncoder utf8(QStringEncoder::Utf8);
    std::vector<char> buffer(1 << 16);
    char* at = buffer.data();
    const auto room = [&](qsizetype units) {
        if (buffer.data() + buffer.size() - at < units * 3 + 2) {
            std::fwrite(buffer.data(), 1, size_t(at - buffer.data()), stdout);
            at = buffer.data();
            if (qsizetype(buffer.size()) < units * 3 + 2)
                buffer.resize(size_t(units * 3 + 2));
            at = buffer.data();
        }
    };
    for (const LineDiff::Line& line : LineDiff::lines(oldText, newText, INT_MAX)) {
        room(line.text.size());
        *at++ = line.kind == LineDiff::Line::Kind::same ? ' ' : line.kind == LineDiff::Line::Kind::removed ? '-' : '+';
        at = utf8.appendToBuffer(at, line.text);
        *at++ = '\n';
    }
    std::fwrite(buffer.data(), 1, size_t(at - buffer.data()), stdout);
    // Like GNU diff, the probe leaves its memory to the end of the process.
    std::fflush(stdout);
    std::_Exit(0);
    return 0;
}
