#pragma once

#include "kit/export.h"

#include <QLabel>
#include <QTextLayout>

#include <array>
#include <memory>
#include <vector>

QUELLIX_EXPORT_BEGIN

/// The label of an answer that grows while it streams. A word-wrapped label
/// lays its whole text out again for every size its layouts ask about (the
/// preferred width, the widest word, one line, the width it gets) and once
/// more to paint: per snapshot of a long answer that is several layouts of
/// thousands of words. This one keeps the lines it laid out for the widths
/// it is asked about; when the text only grew, the lines before the last
/// cannot change, and only the rest is laid out again. It paints only the
/// lines in view; they fall where the plain label puts them. Once its text
/// can be selected it is an ordinary label again (selection needs the
/// label's own text document). Main thread only.
class AnswerLabel final : public QLabel {
    Q_OBJECT
public:
    explicit AnswerLabel(QWidget* parent = nullptr);
    ~AnswerLabel() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;
    /// How many lines were laid out so far (tests).
    int linesLaidOut() const { return m_linesLaidOut; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    /// Lines of one layout, the first `lines` of which are final.
    struct Piece {
        std::unique_ptr<QTextLayout> layout;
        int lines = 0;
    };
    /// The text's lines at one width (of the widget).
    struct Lines {
        int width = -1;
        QString text;
        std::vector<Piece> kept;
        /// Characters in the kept pieces, and the running height after them.
        int keptChars = 0;
        qreal keptBottom = 0;
        std::unique_ptr<QTextLayout> rest;
        qreal bottom = 0;
        int height = 0;
    };

    /// Plain, left-aligned, wrapped, unframed and not selectable: the case
    /// this label answers itself.
    bool ownLayout() const;
    /// The lines at that widget width, laid out for the current text.
    const Lines& linesAt(int width) const;
    /// Lays out lines.text, keeping what still holds of the lines of `before`.
    void layOut(Lines& lines, const QString& before) const;
    /// Space around the text: margins, contents margins, frame.
    QSize extra() const;
    void forget();

    mutable std::array<Lines, 2> m_lines;
    mutable int m_recent = 0;
    mutable int m_shownWidth = -1;
    mutable int m_linesLaidOut = 0;
};

QUELLIX_EXPORT_END
