#include "features/agent/rules/line_diff.h"

#include <QStringView>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace LineDiff {

namespace {

/// The first line feed at or after p, or end: eight code units at a time
/// where SSE2 is there, a plain loop elsewhere.
const QChar* nextFeed(const QChar* p, const QChar* end)
{
#if defined(__SSE2__)
    const __m128i feed = _mm_set1_epi16('\n');
    for (; end - p >= 8; p += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(units, feed));
        if (mask != 0)
            return p + __builtin_ctz(unsigned(mask)) / 2;
    }
#endif
    while (p != end && *p != u'\n')
        ++p;
    return p;
}

QList<QStringView> firstLines(const QString& text, int cap)
{
    QList<QStringView> out;
    if (cap <= 0)
        return out;
    const QChar* p = text.constData();
    const QChar* end = p + text.size();
    out.reserve(std::min<qsizetype>(cap, text.size() / 32 + 16));
    while (out.size() < cap) {
        const QChar* feed = nextFeed(p, end);
        out.append(QStringView(p, feed - p));
        if (feed == end)
            break;
        p = feed + 1;
    }
    return out;
}

// The alignment is the one a longest-common-subsequence table gives when it is
// walked from the front: equal lines pair up, and at a difference the old line
// goes first whenever dropping it still leaves a shortest edit script. Only the
// remaining edit distance of a point matters for that choice, so the table is
// replaced by a search from the end (Myers, O((m + n) · D)): for every number
// of edits d it keeps, per diagonal k = i − j, the smallest i from which the
// rest can be done in d edits. Along a diagonal that distance never grows
// towards the end, so "can (i, j) be finished in d edits" is one comparison.
//
// The walk needs the levels from the largest d downwards, the search makes them
// from 0 upwards. Only every stride-th level is kept; the walk recomputes the
// levels of one stride at a time from the kept level below them. That costs at
// most a second search and keeps about 2·√(m + n) levels instead of all D.

/// The search frontier after d edits: x[(k − lo) / 2] for the diagonals
/// lo, lo + 2, …, each the first i on diagonal k finishing in at most d edits.
struct Level {
    int lo = 0;
    std::vector<int> x;

    bool reaches(int i, int k) const
    {
        if (k < lo || k >= lo + 2 * static_cast<int>(x.size()) || (k - lo) % 2 != 0)
            return false;
        return i >= x[static_cast<size_t>((k - lo) / 2)];
    }
};

class BackwardSearch {
public:
    BackwardSearch(const std::vector<int>& a, const std::vector<int>& b)
        : m_a(a), m_b(b), m_m(static_cast<int>(a.size())), m_n(static_cast<int>(b.size())), m_delta(m_m - m_n)
    {
    }

    Level first() const
    {
        Level level;
        level.lo = m_delta;
        level.x.push_back(snake(m_m, m_delta));
        return level;
    }

    Level next(const Level& prev, int d) const
    {
        Level level;
        int lo = m_delta - d;
        if (lo < -m_n)
            lo += (-m_n - lo + 1) / 2 * 2;
        int hi = m_delta + d;
        if (hi > m_m)
            hi -= (hi - m_m + 1) / 2 * 2;
        level.lo = lo;
        level.x.reserve(static_cast<size_t>((hi - lo) / 2 + 1));
        const int prevEnd = prev.lo + 2 * static_cast<int>(prev.x.size());
        for (int k = lo; k <= hi; k += 2) {
            // The first point (i, i − k) of this diagonal whose step into the
            // previous level is on the grid; the end itself for the last diagonal.
            const int first = std::max(0, k);
            int best = k == m_delta ? m_m : unreached();
            // Dropping an old line: (i, j) → (i + 1, j) on diagonal k + 1.
            if (k + 1 >= prev.lo && k + 1 < prevEnd) {
                const int i = std::max(prev.x[static_cast<size_t>((k + 1 - prev.lo) / 2)] - 1, first);
                if (i <= m_m - 1 && i <= m_n + k)
                    best = std::min(best, i);
            }
            // Taking a new line: (i, j) → (i, j + 1) on diagonal k − 1.
            if (k - 1 >= prev.lo && k - 1 < prevEnd) {
                const int i = std::max(prev.x[static_cast<size_t>((k - 1 - prev.lo) / 2)], first);
                if (i <= m_m && i <= m_n + k - 1)
                    best = std::min(best, i);
            }
            level.x.push_back(best == unreached() ? best : snake(best, k));
        }
        return level;
    }

    /// True when the level holds the start (0, 0).
    static bool done(const Level& level) { return level.reaches(0, 0); }

private:
    /// Past every point: no point of the diagonal finishes in d edits.
    int unreached() const { return m_m + 1; }

    int snake(int i, int k) const
    {
        int j = i - k;
        while (i > 0 && j > 0 && m_a[static_cast<size_t>(i - 1)] == m_b[static_cast<size_t>(j - 1)]) {
            --i;
            --j;
        }
        return i;
    }

    const std::vector<int>& m_a;
    const std::vector<int>& m_b;
    const int m_m;
    const int m_n;
    const int m_delta;
};

/// Every level of the search, handed out from the last one downwards. While
/// they fit in `budget` numbers all levels are kept (the usual case: a
/// change leaves few edits between the lines that can pair up); past that
/// only every stride-th is.
class Levels {
public:
    explicit Levels(const BackwardSearch& search, int lines)
        : m_search(search), m_stride(std::max(16, static_cast<int>(std::ceil(std::sqrt(lines + 1.0)))))
    {
        constexpr size_t budget = size_t(4) << 20;
        std::vector<Level> all;
        all.push_back(search.first());
        size_t stored = all.back().x.size();
        int d = 0;
        while (!BackwardSearch::done(all.back()) && stored <= budget) {
            ++d;
            all.push_back(search.next(all.back(), d));
            stored += all.back().x.size();
        }
        if (BackwardSearch::done(all.back())) {
            m_all = std::move(all);
            m_distance = d;
            return;
        }
        // Too many to keep: the checkpoints so far, and the block since the last.
        m_blockStart = d / m_stride * m_stride;
        for (int k = 0; k * m_stride < m_blockStart; ++k)
            m_kept.push_back(std::move(all[static_cast<size_t>(k * m_stride)]));
        m_block.assign(std::make_move_iterator(all.begin() + m_blockStart), std::make_move_iterator(all.end()));
        all.clear();
        while (!BackwardSearch::done(m_block.back())) {
            ++d;
            Level level = search.next(m_block.back(), d);
            if (d % m_stride == 0) {
                m_kept.push_back(std::move(m_block.front()));
                m_block.clear();
                m_blockStart = d;
            }
            m_block.push_back(std::move(level));
        }
        m_kept.push_back(m_block.front());
        m_distance = d;
    }

    int distance() const { return m_distance; }

    /// Level d; d only ever goes down between calls.
    const Level& at(int d)
    {
        if (!m_all.empty())
            return m_all[static_cast<size_t>(d)];
        if (d < m_blockStart) {
            m_blockStart = d / m_stride * m_stride;
            m_block.clear();
            m_block.push_back(m_kept[static_cast<size_t>(d / m_stride)]);
            for (int l = m_blockStart + 1; l <= d; ++l)
                m_block.push_back(m_search.next(m_block.back(), l));
        }
        return m_block[static_cast<size_t>(d - m_blockStart)];
    }

private:
    const BackwardSearch& m_search;
    const int m_stride;
    std::vector<Level> m_all;
    std::vector<Level> m_kept;
    std::vector<Level> m_block;
    int m_blockStart = 0;
    int m_distance = 0;
};

/// Lines to numbers: equal lines get equal numbers. Open addressing over
/// the lines' hashes, so that numbering costs one hash and about one
/// comparison per line.
class LineNumbers {
public:
    explicit LineNumbers(qsizetype lines)
    {
        // At most two slots in three filled even when every line differs.
        size_t size = 16;
        while (size < size_t(lines) * 3 / 2)
            size *= 2;
        m_slots.assign(size, Slot{});
        m_mask = size - 1;
    }

    int number(QStringView line)
    {
        const size_t h = hash(line);
        // A slot keeps part of its line's hash beside the number: a probe
        // that meets another line is told apart there, without a second
        // look-up elsewhere in memory.
        const auto tag = quint32(h >> 32);
        for (size_t at = h & m_mask;; at = (at + 1) & m_mask) {
            Slot& slot = m_slots[at];
            if (slot.number < 0) {
                slot = Slot{tag, int(m_lines.size())};
                m_lines.push_back(line);
                return slot.number;
            }
            if (slot.tag == tag && m_lines[size_t(slot.number)] == line)
                return slot.number;
        }
    }

    int count() const { return int(m_lines.size()); }

private:
    /// A quick hash of the line's code units, eight bytes at a time: the
    /// table compares the lines themselves on equal hashes, so it need not
    /// be more (Qt's string hash is a keyed one, several times slower).
    static size_t hash(QStringView line)
    {
        const auto* p = reinterpret_cast<const unsigned char*>(line.data());
        size_t left = size_t(line.size()) * sizeof(QChar);
        quint64 h = 0x9E3779B97F4A7C15ull ^ left;
        const auto mix = [&h](quint64 w) {
            h = (h ^ w) * 0xBF58476D1CE4E5B9ull;
            h ^= h >> 31;
        };
        for (; left >= 8; p += 8, left -= 8) {
            quint64 w;
            std::memcpy(&w, p, 8);
            mix(w);
        }
        if (left > 0) {
            quint64 w = 0;
            std::memcpy(&w, p, left);
            mix(w);
        }
        h *= 0x94D049BB133111EBull;
        return size_t(h ^ (h >> 29));
    }

    struct Slot {
        quint32 tag = 0;
        int number = -1;
    };
    std::vector<Slot> m_slots;
    std::vector<QStringView> m_lines;
    size_t m_mask = 0;
};

/// Every line of the new text as added: the answer for an empty old text.
QList<Line> allAdded(const QList<QStringView>& b)
{
    QList<Line> out;
    out.reserve(b.size());
    for (QStringView line : b)
        out.append(Line::added(line.toString()));
    return out;
}

/// Equal lines at the front always pair up; the search starts after them.
/// Appends them and gives their count.
qsizetype appendEqualFront(const QList<QStringView>& a, const QList<QStringView>& b, QList<Line>& out)
{
    qsizetype front = 0;
    while (front < a.size() && front < b.size() && a[front] == b[front]) {
        out.append(Line::same(a[front].toString()));
        ++front;
    }
    return front;
}

/// Both texts' lines past the front as numbers: equal numbers for equal
/// lines, compared in O(1); and how often each number occurs on each side.
struct NumberedLines {
    std::vector<int> old;
    std::vector<int> current;
    std::vector<int> inOld;
    std::vector<int> inNew;
};

NumberedLines numberLines(const QList<QStringView>& a, const QList<QStringView>& b, qsizetype front)
{
    LineNumbers numbers(a.size() + b.size() - 2 * front);
    NumberedLines lines;
    const auto numbered = [&](const QList<QStringView>& text, std::vector<int>& counts) {
        std::vector<int> result;
        result.reserve(static_cast<size_t>(text.size() - front));
        for (qsizetype i = front; i < text.size(); ++i) {
            const int x = numbers.number(text[i]);
            if (x == int(lines.inOld.size())) {
                lines.inOld.push_back(0);
                lines.inNew.push_back(0);
            }
            ++counts[static_cast<size_t>(x)];
            result.push_back(x);
        }
        return result;
    };
    lines.old = numbered(a, lines.inOld);
    lines.current = numbered(b, lines.inNew);
    return lines;
}

/// The numbers of `text` that occur in the other text (`inOther` counts them there).
std::vector<int> pairable(const std::vector<int>& text, const std::vector<int>& inOther)
{
    std::vector<int> kept;
    kept.reserve(text.size());
    for (int x : text)
        if (inOther[static_cast<size_t>(x)] > 0)
            kept.push_back(x);
    return kept;
}

/// The walk from the front past the equal ones: appends every remaining line
/// of both texts as same, removed or added, led by the search's levels over
/// the lines that can pair up.
void appendWalk(const QList<QStringView>& a, const QList<QStringView>& b, qsizetype front, const NumberedLines& numbered,
                Levels& levels, QList<Line>& out)
{
    const std::vector<int>& na = numbered.old;
    const std::vector<int>& nb = numbered.current;
    const int m = static_cast<int>(na.size());
    const int n = static_cast<int>(nb.size());
    int d = levels.distance(); // edits left between the kept lines from (ki, kj)
    int i = 0;
    int j = 0;
    int ki = 0;
    int kj = 0;
    const auto oldLine = [&](int at) { return a[front + at].toString(); };
    const auto newLine = [&](int at) { return b[front + at].toString(); };
    while (i < m && j < n) {
        const int x = na[static_cast<size_t>(i)];
        const int y = nb[static_cast<size_t>(j)];
        if (x == y) {
            out.append(Line::same(oldLine(i)));
            ++i;
            ++j;
            ++ki;
            ++kj;
            continue;
        }
        if (numbered.inNew[static_cast<size_t>(x)] == 0) {
            out.append(Line::removed(oldLine(i)));
            ++i;
            continue;
        }
        // A difference costs one edit; the old line goes first when the rest
        // can still be done in d − 1 edits from below.
        if (d > 0 && levels.at(d - 1).reaches(ki + 1, ki + 1 - kj)) {
            out.append(Line::removed(oldLine(i)));
            ++i;
            ++ki;
            --d;
            continue;
        }
        out.append(Line::added(newLine(j)));
        if (numbered.inOld[static_cast<size_t>(y)] > 0) {
            ++kj;
            --d;
        }
        ++j;
    }
    for (; i < m; ++i)
        out.append(Line::removed(oldLine(i)));
    for (; j < n; ++j)
        out.append(Line::added(newLine(j)));
}

} // namespace

QList<Line> lines(const QString& oldText, const QString& newText, int cap)
{
    const QList<QStringView> a = firstLines(oldText, cap);
    const QList<QStringView> b = firstLines(newText, cap);
    if (a.size() == 1 && a.front().isEmpty())
        return allAdded(b);
    QList<Line> out;
    out.reserve(a.size() + b.size());
    const qsizetype front = appendEqualFront(a, b, out);
    const NumberedLines numbered = numberLines(a, b, front);

    // A line that the other text does not have can never pair up: it is
    // left out of the search, which then works on the lines that can
    // (in a typical edit nearly all changed lines are such lines, and the
    // search's cost falls with them). The walk below puts them back where
    // the full search would have put them: an old line that cannot pair is
    // always best removed at once; a new one is added when removing the old
    // line at hand would not keep the edit script shortest. So the listing
    // is the same as from a search over every line.
    const std::vector<int> ka = pairable(numbered.old, numbered.inNew);
    const std::vector<int> kb = pairable(numbered.current, numbered.inOld);
    const BackwardSearch search(ka, kb);
    Levels levels(search, static_cast<int>(ka.size() + kb.size()));
    appendWalk(a, b, front, numbered, levels, out);
    return out;
}

} // namespace LineDiff
