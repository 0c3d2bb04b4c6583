#pragma once

#include "kit/export.h"

#include <QList>
#include <QtGlobal>

#include <optional>

QUELLIX_EXPORT_BEGIN

/// The pure rules of the scrolling capture: how far strips overlap, when to
/// stop scrolling, and how strips with a fixed header and footer go together.
/// Rows are compared by their fingerprints. Pure; any thread.
namespace ScrollCapture {

/// FNV-1a 64 over every `step`-th byte.
quint64 fnv1a(const char* data, qsizetype size, qsizetype step = 1);

/// The largest k for which the last k of `upper` equal the first k of
/// `lower`; 0 when none (or a list is empty).
int overlap(const QList<quint64>& upper, const QList<quint64>& lower);

/// Telling rows (rows that stand at most twice in `upper`) that must agree
/// before shift() believes a match.
inline constexpr int kShiftRows = 4;

/// How far the page moved from `upper` to `lower`: the d for which row r of
/// `lower` shows row r + d of `upper`, judged by the telling rows of both
/// that agree, less those that do not (a status line of the window may
/// differ); nothing when no shift has kShiftRows agreeing rows and more
/// agreeing than disagreeing.
std::optional<int> shift(const QList<quint64>& upper, const QList<quint64>& lower);

/// True once `frames` reaches `limit` (a limit below 1 counts as 1), or
/// when the strip did not move (the same fingerprint as the one before).
bool shouldStop(std::optional<quint64> previous, quint64 current, int frames, int limit);

/// Rows [from, from + count) of strip `strip`, in the order they are stacked.
struct Piece {
    int strip = 0;
    int from = 0;
    int count = 0;
    friend bool operator==(const Piece&, const Piece&) = default;
};

/// Stacks strips of a scrolled window, each given by its rows' fingerprints
/// top to bottom. Rows that stay put in every strip (a toolbar above, a
/// status bar below) are a header and footer taken once, but not rows that
/// stand often in the moving band (the background above a terminal's first
/// line); of the moving band
/// between them, each seam is matched by content (shift()): the rows a strip
/// shows again come from it, and what the previous strip showed below them
/// (its status line) is left out, also at the last, short step. Where
/// content does not tell, the largest tail of the previous band that starts
/// this one counts, else the place of its last 16 rows anywhere in this
/// one; a seam without a match is stacked edge to edge. Rows under the
/// page that change without scrolling (a pager's prompt) are learnt at a
/// seam that content matched, or else as the last rows alike in every strip
/// but the first and the last, and left out at the seams of whole pages and
/// at the end of the last strip (the pager's "(END)"); so
/// are the steady rows above the page that show no page there (a terminal's
/// inner border), kept in the first strip only.
QList<Piece> stitch(const QList<QList<quint64>>& strips);

} // namespace ScrollCapture

QUELLIX_EXPORT_END
