#include "features/assistant/views/answer_label.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOption>
#include <QTextLine>

#include <cmath>
#include <utility>

namespace {

/// Lines laid out anew at most for each snapshot: the earlier ones are kept.
constexpr int restLines = 24;

/// The height of a text block of `height` as the plain label rounds it for
/// its alignment: it measures the text as if placed in a 2000 px box.
int alignedHeight(qreal height, Qt::Alignment align)
{
    qreal top = 0;
    if (align & Qt::AlignVCenter)
        top = (2000 - height) / 2;
    else if (align & Qt::AlignBottom)
        top = 2000 - height;
    return QRectF(0, top, 1, height).toAlignedRect().height();
}

/// Where the text block starts in a box of `boxHeight` for its alignment.
qreal blockTop(qreal height, int boxHeight, Qt::Alignment align)
{
    if (align & Qt::AlignVCenter)
        return (boxHeight - height) / 2;
    if (align & Qt::AlignBottom)
        return boxHeight - height;
    return 0;
}

} // namespace

AnswerLabel::AnswerLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
}

AnswerLabel::~AnswerLabel() = default;

bool AnswerLabel::ownLayout() const
{
    const Qt::Alignment a = alignment();
    // An empty label is no text label at all to QLabel: it keeps its sizes.
    return !text().isEmpty() && textFormat() == Qt::PlainText && wordWrap() && frameWidth() == 0 && indent() <= 0
        && !buddy()
        && !(textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::TextEditable))
        && !(a & (Qt::AlignRight | Qt::AlignHCenter | Qt::AlignJustify)) && layoutDirection() == Qt::LeftToRight;
}

QSize AnswerLabel::extra() const
{
    const QMargins m = contentsMargins();
    return {2 * margin() + m.left() + m.right(), 2 * margin() + m.top() + m.bottom()};
}

void AnswerLabel::forget()
{
    for (Lines& lines : m_lines)
        lines = Lines();
}

const AnswerLabel::Lines& AnswerLabel::linesAt(int width) const
{
    int slot = m_lines[0].width == width ? 0 : m_lines[1].width == width ? 1 : -1;
    if (slot < 0) {
        // The older width goes, unless it is the one on screen.
        slot = 1 - m_recent;
        if (m_lines[slot].width == m_shownWidth && m_shownWidth >= 0)
            slot = m_recent;
        m_lines[slot] = Lines();
        m_lines[slot].width = width;
    }
    m_recent = slot;
    Lines& lines = m_lines[slot];
    const QString now = text();
    if (now.size() != lines.text.size() || now != lines.text) {
        const QString before = std::exchange(lines.text, now);
        layOut(lines, before);
    }
    return lines;
}

void AnswerLabel::layOut(Lines& lines, const QString& before) const
{
    const QFontMetricsF fm(font());
    const qreal leading = fm.leading();
    const QString& all = lines.text;
    // The kept lines stay while the text begins with what they were laid
    // out from.
    const bool keep = lines.keptChars > 0 && all.size() >= lines.keptChars
        && QStringView(all).left(lines.keptChars) == QStringView(before).left(lines.keptChars);
    if (!keep) {
        lines.kept.clear();
        lines.keptChars = 0;
        lines.keptBottom = -leading;
    }

    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    option.setTextDirection(layoutDirection());
    option.setTabStopDistance(qRound(fm.horizontalAdvance(QLatin1Char('x')) * 8));
    const int textWidth = qMax(0, lines.width - extra().width());
    for (;;) {
        // Line breaks and tabs as the plain label treats them.
        QString rest = all.mid(lines.keptChars);
        rest.replace(QLatin1Char('\r'), QLatin1Char(' '));
        rest.replace(QLatin1Char('\n'), QChar::LineSeparator);
        auto layout = std::make_unique<QTextLayout>(rest, font());
        layout->setTextOption(option);
        layout->setCacheEnabled(true);
        // Lines start on whole pixels, one leading apart, as in one layout
        // of the whole text.
        qreal height = lines.keptBottom;
        std::vector<qreal> tops;
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            tops.push_back(height);
            line.setLineWidth(textWidth);
            height = std::ceil(height + leading);
            line.setPosition(QPointF(0, height));
            height += line.ascent() + line.descent();
            ++m_linesLaidOut;
        }
        layout->endLayout();
        const int count = layout->lineCount();
        if (count <= restLines) {
            lines.rest = std::move(layout);
            lines.bottom = count > 0 ? height : qMax<qreal>(0, lines.keptBottom);
            break;
        }
        // All but the last line are final whatever follows: a word that did
        // not fit still does not when the text grows after it.
        lines.keptChars += layout->lineAt(count - 1).textStart();
        lines.keptBottom = tops[static_cast<size_t>(count - 1)];
        lines.kept.push_back({std::move(layout), count - 1});
    }
    lines.height = qMax(alignedHeight(qMax<qreal>(0, lines.bottom), alignment()) + extra().height(), minimumHeight());
}

int AnswerLabel::heightForWidth(int width) const
{
    if (!ownLayout())
        return QLabel::heightForWidth(width);
    return linesAt(width).height;
}

QSize AnswerLabel::sizeHint() const
{
    if (!ownLayout())
        return QLabel::sizeHint();
    // The width it is shown at once it has one; before, the plain label's
    // first guess of 80 average characters.
    const int w = m_shownWidth >= 0 ? m_shownWidth
                                    : qMin(fontMetrics().averageCharWidth() * 80, maximumWidth()) + extra().width();
    return {w, heightForWidth(w)};
}

QSize AnswerLabel::minimumSizeHint() const
{
    if (!ownLayout())
        return QLabel::minimumSizeHint();
    // One line high; narrower it wraps (its layouts give it the card's width).
    return QSize(fontMetrics().horizontalAdvance(QLatin1Char('x')) * 4, fontMetrics().height()) + extra();
}

void AnswerLabel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange
        || event->type() == QEvent::StyleChange || event->type() == QEvent::ContentsRectChange)
        forget();
    QLabel::changeEvent(event);
}

void AnswerLabel::paintEvent(QPaintEvent* event)
{
    if (!ownLayout()) {
        QLabel::paintEvent(event);
        return;
    }
    m_shownWidth = width();
    const Lines& lines = linesAt(width());
    const int m = margin();
    const QRect box = contentsRect().adjusted(m, m, -m, -m);
    QStyleOption option;
    option.initFrom(this);
    QPainter p(this);
    p.setPen(QPen(option.palette.brush(foregroundRole()), p.pen().widthF()));
    p.setClipRect(box, Qt::IntersectClip);
    const QPointF origin(box.left(), box.top() + blockTop(qMax<qreal>(0, lines.bottom), box.height(), alignment()));
    // Only the lines in view: a long answer has hundreds.
    const QRect dirty = event->rect();
    auto draw = [&](const QTextLayout& layout, int count) {
        for (int i = 0; i < count; ++i) {
            const QTextLine line = layout.lineAt(i);
            const qreal top = origin.y() + line.y();
            if (top > dirty.bottom() + 1)
                return false;
            if (top + line.height() >= dirty.top())
                line.draw(&p, origin);
        }
        return true;
    };
    for (const Piece& piece : lines.kept) {
        const QTextLine last = piece.layout->lineAt(piece.lines - 1);
        if (origin.y() + last.y() + last.height() < dirty.top())
            continue;
        if (!draw(*piece.layout, piece.lines))
            return;
    }
    if (lines.rest)
        draw(*lines.rest, lines.rest->lineCount());
}
