// The line diff as a program of its own, for agent_bench to time next to GNU
// diff the same way: reads two files, writes the merged listing (" " kept,
// "-" removed, "+" added, one line each) to standard output.
//
//     line_diff_probe <old> <new>

#include "features/agent/rules/line_diff.h"

#include <QFile>

#include <climits>
#include <cstdio>

namespace {

QString read(const char* path)
{
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    // GNU diff's listing has no line of its own for the final line feed.
    if (bytes.endsWith('\n'))
        bytes.chop(1);
    return QString::fromUtf8(bytes);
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
    QByteArray listing;
    listing.reserve((oldText.size() + newText.size()) * 3 / 2);
    for (const LineDiff::Line& line : LineDiff::lines(oldText, newText, INT_MAX)) {
        listing += line.kind == LineDiff::Line::Kind::same ? ' ' : line.kind == LineDiff::Line::Kind::removed ? '-' : '+';
        listing += line.text.toUtf8();
        listing += '\n';
    }
    std::fwrite(listing.constData(), 1, size_t(listing.size()), stdout);
    return 0;
}
