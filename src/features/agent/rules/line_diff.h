#pragma once

#include "kit/export.h"

#include <QList>
#include <QString>

QUELLIX_EXPORT_BEGIN

/// Whole-line differences between two texts, for the diff view of a changed
/// file. Pure; any thread.
namespace LineDiff {

struct Line {
    enum class Kind { same, removed, added };
    Kind kind = Kind::same;
    /// The line without its line feed.
    QString text;

    static Line same(QString t) { return {Kind::same, std::move(t)}; }
    static Line removed(QString t) { return {Kind::removed, std::move(t)}; }
    static Line added(QString t) { return {Kind::added, std::move(t)}; }

    friend bool operator==(const Line& a, const Line& b) { return a.kind == b.kind && a.text == b.text; }
    friend bool operator!=(const Line& a, const Line& b) { return !(a == b); }
};

/// The lines of both texts in display order, from a longest common
/// subsequence of the first `cap` lines of each (lines past the cap are left
/// out). An empty text counts as one empty line; on a tie a removal comes
/// before an addition. `cap` must not be negative.
QList<Line> lines(const QString& oldText, const QString& newText, int cap);

} // namespace LineDiff

QUELLIX_EXPORT_END
