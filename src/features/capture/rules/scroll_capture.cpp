#include "features/capture/rules/scroll_capture.h"

#include <QHash>

#include <algorithm>

quint64 ScrollCapture::fnv1a(const char* data, qsizetype size, qsizetype step)
{
    quint64 hash = 14695981039346656037ULL;
    step = qMax<qsizetype>(1, step);
    for (qsizetype i = 0; i < size; i += step) {
        hash ^= quint8(data[i]);
        hash *= 1099511628211ULL;
    }
    return hash;
}

int ScrollCapture::overlap(const QList<quint64>& upper, const QList<quint64>& lower)
{
    for (qsizetype k = qMin(upper.size(), lower.size()); k >= 1; --k) {
        if (std::equal(upper.end() - k, upper.end(), lower.begin()))
            return int(k);
    }
    return 0;
}

std::optional<int> ScrollCapture::shift(const QList<quint64>& upper, const QList<quint64>& lower)
{
    // Rows that stand often in the upper band (the background between
    // lines, blank lines) say nothing about where the page went.
    QHash<quint64, int> seen;
    for (quint64 row : upper)
        ++seen[row];
    const auto telling = [&](quint64 row) { return seen.value(row) <= 2; };
    std::optional<int> best;
    int bestScore = 0;
    for (qsizetype d = 0; d < upper.size(); ++d) {
        const qsizetype shared = qMin(upper.size() - d, lower.size());
        int same = 0;
        int other = 0;
        for (qsizetype r = 0; r < shared; ++r) {
            const quint64 row = lower[r];
            if (row == upper[r + d]) {
                same += telling(row);
            } else if (telling(upper[r + d])) {
                ++other;
            }
        }
        // The window's own rows (a status line) may differ; the page's
        // rows that show in both must agree more than not.
        const int score = same - other;
        if (same >= kShiftRows && score > bestScore) {
            bestScore = score;
            best = int(d);
        }
    }
    return best;
}

bool ScrollCapture::shouldStop(std::optional<quint64> previous, quint64 current, int frames, int limit)
{
    if (frames >= qMax(1, limit))
        return true;
    return previous && *previous == current;
}

QList<ScrollCapture::Piece> ScrollCapture::stitch(const QList<QList<quint64>>& strips)
{
    if (strips.isEmpty())
        return {};
    if (strips.size() == 1)
        return strips.first().isEmpty() ? QList<Piece>() : QList<Piece>{{0, 0, int(strips.first().size())}};
    qsizetype shortest = strips.first().size();
    for (const auto& s : strips)
        shortest = qMin(shortest, s.size());
    // Rows equal in every strip at the same distance from the top, or from
    // the bottom, did not move.
    int header = 0;
    while (header < shortest
           && std::all_of(strips.begin(), strips.end(), [&](const auto& s) { return s[header] == strips.first()[header]; }))
        ++header;
    int footer = 0;
    while (header + footer < shortest && std::all_of(strips.begin(), strips.end(), [&](const auto& s) {
               return s[s.size() - 1 - footer] == strips.first()[strips.first().size() - 1 - footer];
           }))
        ++footer;

    QList<Piece> pieces;
    if (header > 0)
        pieces.append({0, 0, header});
    const auto band = [&](int i) { return strips[i].mid(header, strips[i].size() - header - footer); };
    // Each strip's part of the page, band rows [top, end).
    QList<int> top(strips.size(), 0);
    QList<int> end(strips.size(), 0);
    QList<quint64> previous = band(0);
    end[0] = int(previous.size());
    for (int i = 1; i < strips.size(); ++i) {
        const QList<quint64> current = band(i);
        end[i] = int(current.size());
        if (const std::optional<int> moved = shift(previous, current)) {
            // What this strip shows again of the previous one comes from
            // this one: the rows of the previous strip below that (a status
            // line of the window's own) are not page.
            const int again = qMax(0, top[i - 1] - *moved);
            end[i - 1] = qMin(end[i - 1], *moved + again);
            top[i] = qMin(again, end[i]);
        } else {
            // Where the previous band ends shows at the top of this one;
            // when that is not found (a row of the band changed on its own),
            // its last rows are looked for anywhere in this band.
            qsizetype fresh = overlap(previous, current);
            if (fresh == 0) {
                const qsizetype m = std::min<qsizetype>({16, previous.size(), current.size()});
                const auto needle = previous.end() - m;
                for (qsizetype q = current.size() - m; m > 0 && q >= 0; --q) {
                    if (std::equal(needle, previous.end(), current.begin() + q)) {
                        fresh = q + m;
                        break;
                    }
                }
            }
            top[i] = int(fresh);
        }
        previous = current;
    }
    for (int i = 0; i < strips.size(); ++i) {
        if (end[i] > top[i])
            pieces.append({i, header + top[i], end[i] - top[i]});
    }
    if (footer > 0) {
        const int last = int(strips.size() - 1);
        pieces.append({last, int(strips[last].size() - footer), footer});
    }
    return pieces;
}
