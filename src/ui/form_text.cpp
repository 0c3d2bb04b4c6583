#include "ui/form_text.h"

#include "ui/theme.h"

#include <QEvent>
#include <QLabel>

#include <array>

namespace {

/// A wrapping label that remembers its height at the last few widths. A
/// layout asks each label for its height again and again while it settles
/// (hint, minimum, each nesting level), and a plain label lays its text out
/// anew for every question: on a page of long captions that is most of the
/// time its first showing takes. The answers are kept for as long as what
/// they depend on stays the same.
class WrappedLabel final : public QLabel {
public:
    WrappedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

    int heightForWidth(int width) const override
    {
        const Shape shape{text(), margin(), indent(), contentsMargins(), alignment(), wordWrap()};
        if (!(shape == m_shape)) {
            m_shape = shape;
            m_known = {};
        }
        for (const Known& known : m_known)
            if (known.width == width && known.height >= 0)
                return known.height;
        const int height = QLabel::heightForWidth(width);
        m_known[m_next] = {width, height};
        m_next = (m_next + 1) % m_known.size();
        return height;
    }

protected:
    void changeEvent(QEvent* event) override
    {
        // A new font or style lays the text out differently.
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            m_known = {};
        QLabel::changeEvent(event);
    }

private:
    struct Shape {
        QString text;
        int margin = 0;
        int indent = 0;
        QMargins contents;
        Qt::Alignment alignment;
        bool wrap = false;
        bool operator==(const Shape& other) const
        {
            return margin == other.margin && indent == other.indent && contents == other.contents
                && alignment == other.alignment && wrap == other.wrap && text == other.text;
        }
    };
    struct Known {
        int width = -1;
        int height = -1;
    };
    mutable Shape m_shape;
    mutable std::array<Known, 4> m_known{};
    mutable size_t m_next = 0;
};

} // namespace

namespace FormText {

QLabel* plain(const QString& text, QWidget* parent)
{
    auto* label = new WrappedLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QLabel* note(const QString& text)
{
    QLabel* label = plain(text);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QLabel* caption(const QString& text)
{
    QLabel* label = note(text);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    return label;
}

QLabel* failure(const QString& text)
{
    QLabel* label = caption(text);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, Palette::danger());
    label->setPalette(p);
    return label;
}

QLabel* weighted(const QString& text, QFont::Weight weight, double scale)
{
    QLabel* label = plain(text);
    QFont font = label->font();
    font.setWeight(weight);
    font.setPointSizeF(font.pointSizeF() * scale);
    label->setFont(font);
    return label;
}

} // namespace FormText
