#include "ui/wordmark.h"

#include "kit/svg_path.h"
#include "ui/svg_painter_path.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>

#include <cmath>

namespace {

// The word in font units: absolute M, L, H, V, Q and Z only, baseline at
// y = 0, capitals up to about y = -710.
const char* const wordData =
    "M366.2 12.8H353.4Q195.5 12.8 107.7 -84.2Q20 -181.2 20 -354.3Q20 -526.9 107.5 -624.9"
    "Q195 -722.8 348.6 -722.8Q504.1 -722.8 590.7 -625.8Q677.2 -528.8 677.2 -354.3"
    "Q677.2 -234.4 631.3 -147.9Q585.4 -61.3 498.9 -17.6L627.8 142.2H470.8L366.2 12.8ZM348.6 -590.2"
    "Q273.5 -590.2 231.9 -528.3Q190.3 -466.5 190.3 -354.3Q190.3 -240.2 230.9 -179.5"
    "Q271.6 -118.9 348.6 -118.9Q424.2 -118.9 465.8 -180.7Q507.4 -242.5 507.4 -354.3"
    "Q507.4 -466.5 465.8 -528.3Q424.2 -590.2 348.6 -590.2ZM770.9 -207.3V-532.6H925V-479.4"
    "Q925 -436.1 924.5 -370.7Q924.1 -305.3 924.1 -283.4Q924.1 -219.2 927.2 -190.9"
    "Q930.3 -162.6 937.4 -149.8Q946.9 -133.2 962.1 -124.1Q977.3 -115.1 996.8 -115.1"
    "Q1044.9 -115.1 1072.2 -156Q1099.5 -196.9 1099.5 -269.6V-532.6H1252.7V0H1099.5V-77"
    "Q1064.8 -30.4 1026.1 -8.3Q987.3 13.8 940.7 13.8Q858 13.8 814.5 -42.8Q770.9 -99.4 770.9 -207.3Z"
    "M1860 -267.7V-219.2H1501.9Q1507.1 -159.3 1540.7 -129.4Q1574.2 -99.4 1634.1 -99.4"
    "Q1682.6 -99.4 1733.3 -115.3Q1783.9 -131.3 1837.2 -163.6V-32.3Q1783 -9.5 1728.5 2.1"
    "Q1674.1 13.8 1619.8 13.8Q1489.6 13.8 1417.5 -59.7Q1345.5 -133.2 1345.5 -265.8"
    "Q1345.5 -396.1 1416.3 -470.8Q1487.2 -545.5 1611.3 -545.5Q1724.5 -545.5 1792.2 -469.8"
    "Q1860 -394.2 1860 -267.7ZM1702.6 -324.3Q1702.6 -372.8 1677.2 -402.6Q1651.7 -432.3 1610.3 -432.3"
    "Q1566.1 -432.3 1538.3 -404.5Q1510.5 -376.6 1503.3 -324.3H1702.6ZM1957.5 -740H2110.6V0H1957.5"
    "V-740ZM2239.1 -740H2392.2V0H2239.1V-740ZM2520.6 -532.6H2673.8V0H2520.6V-532.6ZM2520.6 -740"
    "H2673.8V-601.1H2520.6V-740ZM2923.5 -272.5L2750.4 -532.6H2912.5L3010.5 -374.7L3109.9 -532.6"
    "H3272.1L3099 -273.4L3280.6 0H3118.4L3010.5 -168.4L2904 0H2741.8L2923.5 -272.5Z";

QRectF unionBounds()
{
    const auto& text = Wordmark::text();
    if (!text)
        return {};
    return text->boundingRect().united(Wordmark::plus().boundingRect());
}

class WordmarkView final : public QWidget {
public:
    WordmarkView(double height, const QColor& color, QWidget* parent) : QWidget(parent), m_color(color)
    {
        setFixedSize(int(std::ceil(height * Wordmark::aspectRatio())), int(std::ceil(height)));
        setObjectName(QStringLiteral("quellixWordmark"));
        setAccessibleName(QStringLiteral("Quellix"));
        static const bool factory = [] {
            // Assistive technology meets the mark as one picture named "Quellix".
            QAccessible::installFactory([](const QString&, QObject* object) -> QAccessibleInterface* {
                auto* widget = qobject_cast<QWidget*>(object);
                if (!widget || object->objectName() != u"quellixWordmark")
                    return nullptr;
                return new QAccessibleWidget(widget, QAccessible::Graphic, QStringLiteral("Quellix"));
            });
            return true;
        }();
        Q_UNUSED(factory);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        Wordmark::paint(painter, QRectF(rect()), m_color);
    }

private:
    QColor m_color;
};

} // namespace

QString Wordmark::textData() { return QString::fromLatin1(wordData); }

const std::optional<QPainterPath>& Wordmark::text()
{
    static const std::optional<QPainterPath> path = []() -> std::optional<QPainterPath> {
        const auto parsed = SVGPath::parse(textData());
        if (!parsed)
            return std::nullopt;
        return toPainterPath(*parsed);
    }();
    return path;
}

const QPainterPath& Wordmark::plus()
{
    static const QPainterPath path = [] {
        QPainterPath bars;
        bars.setFillRule(Qt::WindingFill);
        bars.addRoundedRect(QRectF(3330, -606, 300, 92), 46, 46);
        bars.addRoundedRect(QRectF(3434, -710, 92, 300), 46, 46);
        // Turned 8 degrees counter-clockwise on screen about (3480, -560).
        const QTransform turn(0.9902680687415704, -0.13917310096006544, 0.13917310096006544, 0.9902680687415704,
                              111.80405731697162, 478.87250983630713);
        return turn.map(bars);
    }();
    return path;
}

double Wordmark::aspectRatio()
{
    const QRectF b = unionBounds();
    return b.height() > 0 ? b.width() / b.height() : 3.4;
}

QColor Wordmark::plusColor() { return QColor(214, 60, 122); }

QPainterPath Wordmark::path(const QRectF& rect) const
{
    if (!text())
        return {};
    const QRectF b = unionBounds();
    if (b.width() <= 0 || b.height() <= 0)
        return {};
    const double scale = std::min(rect.height() / b.height(), rect.width() / b.width());
    QTransform t;
    t.translate(rect.center().x() - b.center().x() * scale, rect.center().y() - b.center().y() * scale);
    t.scale(scale, scale);
    return t.map(plusOnly ? plus() : *text());
}

void Wordmark::paint(QPainter& painter, const QRectF& rect, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Wordmark{false}.path(rect), color);
    painter.fillPath(Wordmark{true}.path(rect), plusColor());
    painter.restore();
}

QWidget* Wordmark::view(double height, const QColor& color, QWidget* parent)
{
    return new WordmarkView(height, color, parent);
}
