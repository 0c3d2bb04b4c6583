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

namespace {

using ScrollCapture::Piece;
using Strips = QList<QList<quint64>>;

/// The rows of every strip around its moving band.
struct Frame {
    /// Rows above and below the band, taken once.
    int header = 0;
    int footer = 0;
    /// The band's first and last rows that are the same in every strip: blank
    /// page, or the window's own margin around the page (a terminal's inner
    /// border, as wide above as below).
    int steadyTop = 0;
    int steadyBottom = 0;
};

/// Rows equal in every strip at the same distance from the top, or from the
/// bottom, did not move: how many there are at each edge.
std::pair<int, int> unmovedRows(const Strips& strips)
{
    const QList<quint64>& first = strips.first();
    qsizetype shortest = first.size();
    for (const auto& s : strips)
        shortest = qMin(shortest, s.size());
    int top = 0;
    while (top < shortest
           && std::all_of(strips.begin(), strips.end(), [&](const auto& s) { return s[top] == first[top]; }))
        ++top;
    int bottom = 0;
    while (top + bottom < shortest && std::all_of(strips.begin(), strips.end(), [&](const auto& s) {
               return s[s.size() - 1 - bottom] == first[first.size() - 1 - bottom];
           }))
        ++bottom;
    return {top, bottom};
}

Frame frameOf(const Strips& strips)
{
    const auto [unmovedTop, unmovedBottom] = unmovedRows(strips);
    // Background rows where every strip's page happens to begin or end the
    // same (the blank rows above a terminal's first line) are page, not a
    // toolbar: rows that stand often in the moving band.
    QHash<quint64, int> inBand;
    for (const auto& s : strips) {
        for (qsizetype r = unmovedTop; r < s.size() - unmovedBottom; ++r)
            ++inBand[s[r]];
    }
    const auto common = [&](quint64 row) { return inBand.value(row) > 2 * strips.size(); };
    const QList<quint64>& first = strips.first();
    Frame frame;
    frame.header = unmovedTop;
    frame.footer = unmovedBottom;
    while (frame.header > 0 && common(first[frame.header - 1]))
        --frame.header;
    while (frame.footer > 0 && common(first[first.size() - frame.footer]))
        --frame.footer;
    frame.steadyTop = unmovedTop - frame.header;
    frame.steadyBottom = unmovedBottom - frame.footer;
    return frame;
}

/// Each strip's rows between its header and footer.
Strips bandsOf(const Strips& strips, const Frame& frame)
{
    Strips bands;
    for (const QList<quint64>& s : strips)
        bands.append(s.mid(frame.header, s.size() - frame.header - frame.footer));
    return bands;
}

/// What the seams between bands tell. The rows under the page that scroll
/// with nothing (a pager's prompt line, a status line that changes its
/// text): learnt at a seam that content matched, where the previous band's
/// rows stop agreeing with this one's and none of its telling rows agrees
/// further down; left out at the seams that content does not tell (a step
/// of a whole page). Likewise the margin above the page, left out of each
/// strip but the first: steady first rows of a band that do not show what
/// the page shows there at such a seam, and at least as many as the steady
/// rows at the bottom (a blank row of the page may look like the margin).
struct Seams {
    /// shift() from the band before to this one; nothing for the first
    /// band and where content does not tell.
    QList<std::optional<int>> moves;
    std::optional<int> status;
    int margin = 0;
};

/// The steady first rows of `lower` that do not show what `upper` shows
/// there: margin of the window's own.
int marginAt(const QList<quint64>& upper, const QList<quint64>& lower, int moved, int steadyTop)
{
    const qsizetype shared = qMin(upper.size() - moved, lower.size());
    qsizetype above = 0;
    while (above < qMin<qsizetype>(steadyTop, shared) && lower[above] != upper[above + moved])
        ++above;
    return int(above);
}

/// The rows at the bottom of `upper` that stop agreeing with `lower` below
/// its margin, when no telling row agrees further down and they are fewer
/// than a quarter of the band.
std::optional<int> statusRowsAt(const QList<quint64>& upper, const QList<quint64>& lower, int moved, int margin)
{
    const qsizetype shared = qMin(upper.size() - moved, lower.size());
    qsizetype agreeing = margin;
    while (agreeing < shared && lower[agreeing] == upper[agreeing + moved])
        ++agreeing;
    const QHash<quint64, int> seen = rowCounts(upper);
    bool laterAgrees = false;
    for (qsizetype r = agreeing; r < shared && !laterAgrees; ++r)
        laterAgrees = lower[r] == upper[r + moved] && seen.value(lower[r]) <= 2;
    const int below = int(upper.size() - moved - agreeing);
    if (!laterAgrees && below < upper.size() / 4)
        return below;
    return std::nullopt;
}

Seams matchSeams(const Strips& bands, const Frame& frame)
{
    Seams seams;
    seams.moves.resize(bands.size());
    seams.margin = qMin(frame.steadyTop, frame.steadyBottom);
    for (int i = 1; i < bands.size(); ++i) {
        const std::optional<int> moved = ScrollCapture::shift(bands[i - 1], bands[i]);
        seams.moves[i] = moved;
        if (!moved)
            continue;
        const int above = marginAt(bands[i - 1], bands[i], *moved, frame.steadyTop);
        seams.margin = qMax(seams.margin, above);
        if (const std::optional<int> below = statusRowsAt(bands[i - 1], bands[i], *moved, above))
            seams.status = qMin(seams.status.value_or(*below), *below);
    }
    return seams;
}

/// A pager paged a whole screen at a time, to its end or to the capture's
/// limit, gives no seam that content matches. Its prompt is then the band's
/// last rows that are the same in each strip between the first (the file's
/// name there) and the last (its end there, or the limit): two such strips
/// tell. Rows above them that the page shows too (blank ones) are page; a
/// run as long as a quarter of the band is the page's own. Needs four
/// bands.
std::optional<int> statusOfWholePages(const Strips& bands)
{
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
        return int(run);
    return std::nullopt;
}

/// Where the previous band ends shows at the top of this one; when that is
/// not found (a row of the band changed on its own), its last rows are
/// looked for anywhere in this band. The first row of `current` that
/// `previous` did not show; 0 when neither tells.
int firstNewRow(const QList<quint64>& previous, const QList<quint64>& current)
{
    qsizetype fresh = ScrollCapture::overlap(previous, current);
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
    return int(fresh);
}

/// A strip's part of the page: band rows [top, end).
struct PagePart {
    int top = 0;
    int end = 0;
    /// Rows left out above `end` (the last strip's status rows), of which
    /// the last `keepBelow` (the window's margin under them) are kept.
    int cut = 0;
    int keepBelow = 0;
};

QList<PagePart> pageParts(const Strips& bands, const Seams& seams, int steadyBottom)
{
    QList<PagePart> parts;
    for (const QList<quint64>& band : bands)
        parts.append({0, int(band.size())});
    for (int i = 1; i < bands.size(); ++i) {
        PagePart& previous = parts[i - 1];
        PagePart& current = parts[i];
        if (const std::optional<int> moved = seams.moves[i]) {
            // What this strip shows again of the previous one comes from
            // this one: the rows of the previous strip below that (a status
            // line of the window's own) are not page.
            const int again = std::max({0, previous.top - *moved, seams.margin});
            previous.end = qMin(previous.end, *moved + again);
            current.top = qMin(again, current.end);
        } else if (seams.status && *seams.status > 0) {
            // A whole page further: the previous strip's page ends above its
            // status rows, and this strip's begins below its margin.
            previous.end = qMax(previous.top, previous.end - *seams.status);
            current.top = qMin(seams.margin, current.end);
        } else {
            current.top = firstNewRow(bands[i - 1], bands[i]);
        }
    }
    // The last strip's status rows are no page either: a pager's last prompt
    // ("(END)", "lines 162-201/201 (END)") or the one where the capture
    // stopped. The window's own margin below them stays, taken once.
    if (bands.size() > 1 && seams.status && *seams.status > 0) {
        PagePart& last = parts.last();
        last.cut = qMin(*seams.status, last.end - last.top);
        last.keepBelow = qMin(steadyBottom, last.cut);
    }
    return parts;
}

/// The header from the first strip, each strip's part of the page, the
/// footer from the last strip.
QList<Piece> piecesOf(const Strips& strips, const Frame& frame, const QList<PagePart>& parts)
{
    QList<Piece> pieces;
    if (frame.header > 0)
        pieces.append({0, 0, frame.header});
    for (int i = 0; i < parts.size(); ++i) {
        const PagePart& part = parts[i];
        const int end = part.end - part.cut;
        if (end > part.top)
            pieces.append({i, frame.header + part.top, end - part.top});
        if (part.keepBelow > 0)
            pieces.append({i, frame.header + part.end - part.keepBelow, part.keepBelow});
    }
    if (frame.footer > 0) {
        const int last = int(strips.size() - 1);
        pieces.append({last, int(strips[last].size() - frame.footer), frame.footer});
    }
    return pieces;
}

} // namespace

QList<ScrollCapture::Piece> ScrollCapture::stitch(const QList<QList<quint64>>& strips)
{
    if (strips.isEmpty())
        return {};
    if (strips.size() == 1)
        return strips.first().isEmpty() ? QList<Piece>() : QList<Piece>{{0, 0, int(strips.first().size())}};
    const Frame frame = frameOf(strips);
    const Strips bands = bandsOf(strips, frame);
    Seams seams = matchSeams(bands, frame);
    if (!seams.status && strips.size() >= 4)
        seams.status = statusOfWholePages(bands);
    return piecesOf(strips, frame, pageParts(bands, seams, frame.steadyBottom));
}
