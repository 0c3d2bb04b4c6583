#include "features/agent/rules/line_diff.h"

#include <QStringView>

#include <vector>

namespace LineDiff {

namespace {

QList<QStringView> firstLines(const QString& text, int cap)
{
    QList<QStringView> out;
    if (cap <= 0)
        return out;
    qsizetype start = 0;
    while (out.size() < cap) {
        const qsizetype feed = text.indexOf(QLatin1Char('\n'), start);
        if (feed < 0) {
            out.append(QStringView(text).mid(start));
            break;
        }
        out.append(QStringView(text).mid(start, feed - start));
        start = feed + 1;
    }
    return out;
}

} // namespace

QList<Line> lines(const QString& oldText, const QString& newText, int cap)
{
    const QList<QStringView> a = firstLines(oldText, cap);
    const QList<QStringView> b = firstLines(newText, cap);
    QList<Line> out;
    if (a.size() == 1 && a.front().isEmpty()) {
        out.reserve(b.size());
        for (QStringView line : b)
            out.append(Line::added(line.toString()));
        return out;
    }

    const qsizetype m = a.size();
    const qsizetype n = b.size();
    const qsizetype width = n + 1;
    // One flat table; the cap keeps it at most (cap + 1)² entries.
    std::vector<int> t(static_cast<size_t>((m + 1) * width), 0);
    auto at = [&](qsizetype i, qsizetype j) -> int& { return t[static_cast<size_t>(i * width + j)]; };
    for (qsizetype i = m - 1; i >= 0; --i) {
        for (qsizetype j = n - 1; j >= 0; --j) {
            if (a[i] == b[j])
                at(i, j) = at(i + 1, j + 1) + 1;
            else
                at(i, j) = std::max(at(i + 1, j), at(i, j + 1));
        }
    }

    out.reserve(m + n);
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < m && j < n) {
        if (a[i] == b[j]) {
            out.append(Line::same(a[i].toString()));
            ++i;
            ++j;
        } else if (at(i + 1, j) >= at(i, j + 1)) {
            out.append(Line::removed(a[i].toString()));
            ++i;
        } else {
            out.append(Line::added(b[j].toString()));
            ++j;
        }
    }
    for (; i < m; ++i)
        out.append(Line::removed(a[i].toString()));
    for (; j < n; ++j)
        out.append(Line::added(b[j].toString()));
    return out;
}

} // namespace LineDiff
