#include "features/assistant/views/answer_label.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOption>
#include <QTextLine>

#include <cmath>

namespace {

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

/// The block height the last lay() left in a layout: the bottom of its last line.
qreal blockHeight(const QTextLayout& layout)
{
    if (layout.lineCount() == 0)
        return 0;
    const QTextLine last = layout.lineAt(layout.lineCount() - 1);
    return last.y() + last.ascent() + last.descent();
}

} // namespace

AnswerLabel::AnswerLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    m_layout.setCacheEnabled(true);
}

bool AnswerLabel::ownLayout() const
{
    const Qt::Alignment a = alignment();
    // An empty label is no text label at all to QLabel: it keeps its sizes.
    return !text().isEmpty() && textFormat() == Qt::PlainText && wordWrap() && frameWidth() == 0 && indent() <= 0 && !buddy()
        && !(textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::TextEditable))
        && !(a & (Qt::AlignRight | Qt::AlignHCenter | Qt::AlignJustify)) && layoutDirection() == Qt::LeftToRight;
}

void AnswerLabel::follow() const
{
    const QString now = text();
    if (now.size() == m_text.size() && now == m_text)
        return;
    m_text = now;
    m_layoutWidth = -1;
    m_heights.clear();
}

QSize AnswerLabel::extra() const
{
    const QMargins m = contentsMargins();
    return {2 * margin() + m.left() + m.right(), 2 * margin() + m.top() + m.bottom()};
}

int AnswerLabel::lay(QTextLayout& layout, int textWidth) const
{
    ++m_layouts;
    // Line breaks and tabs as the plain label treats them.
    QString shown = m_text;
    shown.replace(QLatin1Char('\r'), QLatin1Char(' '));
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    const QFontMetricsF fm(font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    option.setTextDirection(layoutDirection());
    option.setTabStopDistance(qRound(fm.horizontalAdvance(QLatin1Char('x')) * 8));
    layout.setText(shown);
    layout.setFont(font());
    layout.setTextOption(option);
    // Lines start on whole pixels, one leading apart.
    const qreal leading = fm.leading();
    qreal height = -leading;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(qMax(0, textWidth));
        height = std::ceil(height + leading);
        line.setPosition(QPointF(0, height));
        height += line.ascent() + line.descent();
    }
    layout.endLayout();
    return alignedHeight(qMax<qreal>(0, height), alignment());
}

int AnswerLabel::heightForWidth(int width) const
{
    if (!ownLayout())
        return QLabel::heightForWidth(width);
    follow();
    if (width == m_layoutWidth)
        return m_layoutHeight;
    if (const auto known = m_heights.constFind(width); known != m_heights.constEnd())
        return *known;
    const QSize around = extra();
    int h = 0;
    if (m_layoutWidth < 0 || width == this->width()) {
        // The width it is shown at keeps its lines for painting.
        m_layoutHeight = qMax(lay(m_layout, width - around.width()) + around.height(), minimumHeight());
        m_layoutWidth = width;
        if (width == this->width())
            m_shownWidth = width;
        h = m_layoutHeight;
    } else {
        QTextLayout other;
        h = qMax(lay(other, width - around.width()) + around.height(), minimumHeight());
    }
    if (m_heights.size() >= 4)
        m_heights.clear();
    m_heights.insert(width, h);
    return h;
}

QSize AnswerLabel::sizeHint() const
{
    if (!ownLayout())
        return QLabel::sizeHint();
    follow();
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
    const QSize around = extra();
    return QSize(fontMetrics().horizontalAdvance(QLatin1Char('x')) * 4, fontMetrics().height()) + around;
}

void AnswerLabel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange
        || event->type() == QEvent::StyleChange) {
        m_layoutWidth = -1;
        m_heights.clear();
    }
    QLabel::changeEvent(event);
}

void AnswerLabel::paintEvent(QPaintEvent* event)
{
    if (!ownLayout()) {
        QLabel::paintEvent(event);
        return;
    }
    follow();
    const int m = margin();
    const QRect box = contentsRect().adjusted(m, m, -m, -m);
    if (m_layoutWidth != width()) {
        m_layoutHeight = qMax(lay(m_layout, box.width()) + extra().height(), minimumHeight());
        m_layoutWidth = width();
    }
    m_shownWidth = width();
    QStyleOption option;
    option.initFrom(this);
    QPainter p(this);
    p.setPen(QPen(option.palette.brush(foregroundRole()), p.pen().widthF()));
    p.setClipRect(box, Qt::IntersectClip);
    const QPointF origin(box.left(), box.top() + blockTop(blockHeight(m_layout), box.height(), alignment()));
    // Only the lines in view: a long answer has hundreds.
    const QRect dirty = event->rect();
    for (int i = 0; i < m_layout.lineCount(); ++i) {
        const QTextLine line = m_layout.lineAt(i);
        const qreal top = origin.y() + line.y();
        if (top > dirty.bottom() + 1)
            break;
        if (top + line.height() < dirty.top())
            continue;
        line.draw(&p, origin);
    }
}
