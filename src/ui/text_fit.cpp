#include "ui/text_fit.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace {

constexpr const char* property = "quellixShortenedTexts";
constexpr const char* linesProperty = "quellixWrappedLines";

} // namespace

namespace TextFit {

namespace {

/// Keeps a button's face shortened to its width.
class ButtonFit final : public QObject {
public:
    static constexpr const char* name = "quellixButtonFit";

    ButtonFit(QAbstractButton* button, int reserve) : QObject(button), m_button(button), m_reserve(reserve)
    {
        setObjectName(QLatin1String(name));
        button->installEventFilter(this);
    }
    void set(const QString& text, int reserve)
    {
        m_text = text;
        m_reserve = reserve;
        apply();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_button && (event->type() == QEvent::Resize || event->type() == QEvent::FontChange))
            apply();
        return false;
    }

private:
    void apply()
    {
        const int width = std::max(0, m_button->width() - m_reserve);
        const QString face = elided(m_button, m_text, m_button->fontMetrics(), width);
        if (m_button->text() != face)
            m_button->setText(face);
    }

    QAbstractButton* m_button;
    QString m_text;
    int m_reserve;
};

} // namespace

void fitButton(QAbstractButton* button, const QString& text, int reserve)
{
    auto* fit = static_cast<ButtonFit*>(
        button->findChild<QObject*>(QLatin1String(ButtonFit::name), Qt::FindDirectChildrenOnly));
    if (!fit) {
        fit = new ButtonFit(button, reserve);
        // Its face follows its width, never the other way round.
        QSizePolicy policy = button->sizePolicy();
        policy.setHorizontalPolicy(QSizePolicy::Ignored);
        button->setSizePolicy(policy);
    }
    fit->set(text, reserve);
}

void note(QWidget* owner, const QString& text, bool isShortened)
{
    if (!owner)
        return;
    QStringList list = shortened(owner);
    const bool listed = list.contains(text);
    if (isShortened && !listed)
        list << text;
    else if (!isShortened && listed)
        list.removeAll(text);
    else if (owner->property(property).isValid())
        return;
    owner->setProperty(property, list);
}

QString elided(QWidget* owner, const QString& text, const QFontMetricsF& metrics, qreal width, Qt::TextElideMode mode)
{
    const QString shown = metrics.elidedText(text, mode, width);
    note(owner, text, shown != text);
    return shown;
}

QString elided(QWidget* owner, const QString& text, const QFontMetrics& metrics, int width, Qt::TextElideMode mode)
{
    const QString shown = metrics.elidedText(text, mode, width);
    note(owner, text, shown != text);
    return shown;
}

QList<std::pair<qsizetype, qsizetype>> wrap(const QString& text, const QFont& font, qreal width, Words words)
{
    QList<std::pair<qsizetype, qsizetype>> out;
    if (width <= 0)
        return out;
    // A line feed ends a paragraph; each is laid out by itself.
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size();
        const QString paragraph = text.mid(start, end - start);
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(words == Words::whole ? QTextOption::WordWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        const qsizetype before = out.size();
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            out.append({start + line.textStart(), line.textLength()});
        }
        layout.endLayout();
        // An empty paragraph still takes its line.
        if (out.size() == before)
            out.append({start, 0});
        start = end + 1;
    }
    return out;
}

QSizeF wrappedSize(const QString& text, const QFont& font, qreal width)
{
    const QFontMetricsF metrics(font);
    qreal widest = 0;
    const auto lines = wrap(text, font, width);
    for (const auto& [start, length] : lines)
        widest = std::max(widest, metrics.horizontalAdvance(text.mid(start, length).trimmed()));
    return {widest, metrics.lineSpacing() * qreal(lines.size())};
}

void drawWrapped(QWidget* owner, QPainter& painter, const QRectF& box, const QString& text)
{
    const QFontMetricsF metrics(painter.font());
    const auto laid = wrap(text, painter.font(), box.width());
    QStringList shown;
    qreal y = box.top();
    bool cut = false;
    for (const auto& [start, length] : laid) {
        if (y + metrics.height() > box.bottom() + 0.5) {
            cut = true;
            break;
        }
        const QString line = text.mid(start, length).trimmed();
        painter.drawText(QPointF(box.left(), y + metrics.ascent()), line);
        shown << line;
        y += metrics.lineSpacing();
    }
    note(owner, text, cut);
    keepLines(owner, text, box.width(), painter.font(), shown);
}

void keepLines(QWidget* owner, const QString& text, qreal width, const QFont& font, const QStringList& lines)
{
    if (!owner)
        return;
    QVariantList kept = owner->property(linesProperty).toList();
    const QStringList entry = QStringList{text, QString::number(width, 'g', 12), font.toString()} + lines;
    // One entry per text: a repaint replaces what the text showed before.
    kept.erase(std::remove_if(kept.begin(), kept.end(), [&](const QVariant& v) { return v.toStringList().value(0) == text; }),
               kept.end());
    kept.append(QVariant(entry));
    owner->setProperty(linesProperty, kept);
}

QList<Wrapped> wrapped(const QWidget* widget)
{
    QList<Wrapped> out;
    if (!widget)
        return out;
    for (const QVariant& v : widget->property(linesProperty).toList()) {
        const QStringList entry = v.toStringList();
        if (entry.size() < 3)
            continue;
        Wrapped w;
        w.text = entry.at(0);
        w.width = entry.at(1).toDouble();
        w.font.fromString(entry.at(2));
        w.lines = entry.mid(3);
        out << w;
    }
    return out;
}

void restart(QWidget* owner)
{
    if (!owner)
        return;
    owner->setProperty(property, QStringList());
    owner->setProperty(linesProperty, QVariant());
}

QStringList shortened(const QWidget* widget)
{
    return widget ? widget->property(property).toStringList() : QStringList();
}

bool fitsItself(const QWidget* widget)
{
    return widget && widget->property(property).isValid();
}

} // namespace TextFit
