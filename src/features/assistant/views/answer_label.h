#pragma once

#include <QHash>
#include <QLabel>
#include <QTextLayout>

/// The label of an answer that grows while it streams. A word-wrapped label
/// lays its whole text out again for every size its layouts ask about (the
/// preferred width, the widest word, one line, the width it gets) and once
/// more to paint: per snapshot of a long answer that is several layouts of
/// thousands of words. This one lays out each text once for the width it
/// is shown at, answers the layouts from that, and paints only the lines in
/// view; the lines fall where the plain label puts them. Once its text can
/// be selected it is an ordinary label again (selection needs the label's
/// own text document). Main thread only.
class AnswerLabel final : public QLabel {
    Q_OBJECT
public:
    explicit AnswerLabel(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;
    /// How many full layouts of the text were made (tests).
    int layoutsMade() const { return m_layouts; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    /// Plain, left-aligned, wrapped, unframed and not selectable: the case
    /// this label answers itself.
    bool ownLayout() const;
    /// Forgets what was laid out when the text changed since.
    void follow() const;
    /// Lays `text` out for a text width into `layout`; the height as the
    /// plain label measures it.
    int lay(QTextLayout& layout, int textWidth) const;
    /// Space around the text: margins, contents margins, frame.
    QSize extra() const;

    mutable QString m_text;
    mutable QTextLayout m_layout;
    mutable int m_layoutWidth = -1;
    mutable int m_layoutHeight = 0;
    /// The width it was last shown at, whatever the text.
    mutable int m_shownWidth = -1;
    mutable QHash<int, int> m_heights;
    mutable int m_layouts = 0;
};
