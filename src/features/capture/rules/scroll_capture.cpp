#include "features/capture/rules/scroll_capture.h"

#include <QHash>

#include <algorithm>
#include <optional>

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

namespace {

/// How often each row stands in the band.
QHash<quint64, int> rowCounts(const QList<quint64>& band)
{
    QHash<quint64, int> seen;
    for (quint64 row : band)
        ++seen[row];
    return seen;
}

} // namespace

std::optional<int> ScrollCapture::shift(const QList<quint64>& upper, const QList<quint64>& lower)
{
    // Rows that stand often in the upper band (the background between
    // lines, blank lines) say nothing about where the page went.
    const QHash<quint64, int> seen = rowCounts(upper);
    const auto telling = [&](quint64 row) { return seen.value(row) <= 2; };
    std::optional<int> best;
    int bestScore = 0;
    for (qsizetype d = 0; d < upper.size(); ++d) {
        const qsizetype shared = qMin(upper.size() - d, lower.size());
        int same = 0;
        int other = 0;
        // Rows that differ after the last telling row that agrees are the
        // upper strip's own rows under its page (a status line, a pager's
        // prompt), not a sign against this shift.
        int pending = 0;
        for (qsizetype r = 0; r < shared; ++r) {
            const quint64 row = lower[r];
            if (row == upper[r + d]) {
                if (telling(row)) {
                    ++same;
                    other += pending;
                    pending = 0;
                }
            } else if (telling(upper[r + d])) {
                ++pending;
            }
        }
        // The window's own rows may differ; the page's rows that show in
        // both must agree more than not.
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
    // Background rows where every strip's page happens to begin or end the
    // same (the blank rows above a terminal's first line) are page, not a
    // toolbar: rows that stand often in the moving band.
    QHash<quint64, int> inBand;
    for (const auto& s : strips) {
        for (qsizetype r = header; r < s.size() - footer; ++r)
            ++inBand[s[r]];
    }
    const auto common = [&](quint64 row) { return inBand.value(row) > 2 * strips.size(); };
    const int steadyHeader = header;
    const int steadyFooter = footer;
    while (header > 0 && common(strips.first()[header - 1]))
        --header;
    while (footer > 0 && common(strips.first()[strips.first().size() - footer]))
        --footer;
    // The band's first and last rows that are the same in every strip: blank
    // page, or the window's own margin around the page (a terminal's inner
    // border, as wide above as below).
    const int steadyTop = steadyHeader - header;
    const int steadyBottom = steadyFooter - footer;

    QList<Piece> pieces;
    if (header > 0)
        pieces.append({0, 0, header});
    const auto band = [&](int i) { return strips[i].mid(header, strips[i].size() - header - footer); };
    // Each strip's part of the page, band rows [top, end).
    QList<int> top(strips.size(), 0);
    QList<int> end(strips.size(), 0);
    QList<QList<quint64>> bands;
    for (int i = 0; i < strips.size(); ++i) {
        bands.append(band(i));
        end[i] = int(bands.constLast().size());
    }
    QList<std::optional<int>> moves(strips.size());
    // The rows under the page that scroll with nothing (a pager's prompt
    // line, a status line that changes its text): learnt at a seam that
    // content matched, where the previous band's rows stop agreeing with
    // this one's and none of its telling rows agrees further down; left out
    // at the seams that content does not tell (a step of a whole page).
    // Likewise the margin above the page, left out of each strip but the
    // first: steady first rows of a band that do not show what the page
    // shows there at such a seam, and at least as many as the steady rows
    // at the bottom (a blank row of the page may look like the margin).
    std::optional<int> status;
    int margin = qMin(steadyTop, steadyBottom);
    for (int i = 1; i < strips.size(); ++i) {
        moves[i] = shift(bands[i - 1], bands[i]);
        if (!moves[i])
            continue;
        const QList<quint64>& upper = bands[i - 1];
        const QList<quint64>& lower = bands[i];
        const qsizetype shared = qMin(upper.size() - *moves[i], lower.size());
        qsizetype above = 0;
        while (above < qMin<qsizetype>(steadyTop, shared) && lower[above] != upper[above + *moves[i]])
            ++above;
        margin = qMax(margin, int(above));
        qsizetype agreeing = above;
        while (agreeing < shared && lower[agreeing] == upper[agreeing + *moves[i]])
            ++agreeing;
        const QHash<quint64, int> seen = rowCounts(upper);
        bool laterAgrees = false;
        for (qsizetype r = agreeing; r < shared && !laterAgrees; ++r)
            laterAgrees = lower[r] == upper[r + *moves[i]] && seen.value(lower[r]) <= 2;
        const int below = int(upper.size() - *moves[i] - agreeing);
        if (!laterAgrees && below < upper.size() / 4)
            status = qMin(status.value_or(below), below);
    }
    // A pager paged a whole screen at a time, to its end or to the capture's
    // limit, gives no seam that content matches. Its prompt is then the
    // band's last rows that are the same in each strip between the first
    // (the file's name there) and the last (its end there, or the limit):
    // two such strips tell. Rows above them that the page shows too (blank
    // ones) are page; a run as long as a quarter of the band is the page's
    // own.
    if (!status && strips.size() >= 4) {
        const QList<quint64>& model = bands[1];
        const qsizetype most = model.size() / 4;
        const auto sameFromBottom = [&](qsizetype k) {
            return std::all_of(bands.begin() + 2, bands.end() - 1, [&](const QList<quint64>& b) {
                return b.size() > k && b[b.size() - 1 - k] == model[model.size() - 1 - k];
            });
        };
        qsizetype run = 0;
        while (run < most && sameFromBottom(run))
            ++run;
        if (run == most)
            run = 0;
        while (run > 0 && std::find(model.begin(), model.end() - run, model[model.size() - run]) != model.end() - run)
            --run;
        if (run > 0)
            status = int(run);
    }
    for (int i = 1; i < strips.size(); ++i) {
        const QList<quint64>& previous = bands[i - 1];
        const QList<quint64>& current = bands[i];
        if (const std::optional<int> moved = moves[i]) {
            // What this strip shows again of the previous one comes from
            // this one: the rows of the previous strip below that (a status
            // line of the window's own) are not page.
            const int again = std::max({0, top[i - 1] - *moved, margin});
            end[i - 1] = qMin(end[i - 1], *moved + again);
            top[i] = qMin(again, end[i]);
        } else if (status && *status > 0) {
            // A whole page further: the previous strip's page ends above its
            // status rows, and this strip's begins below its margin.
            end[i - 1] = qMax(top[i - 1], end[i - 1] - *status);
            top[i] = qMin(margin, end[i]);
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
