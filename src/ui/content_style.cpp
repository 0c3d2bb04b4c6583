#include "ui/content_style.h"

#include "kit/plain_text.h"
#include "ui/island_theme.h"
#include "ui/symbols.h"
#include "ui/text_fit.h"
#include "ui/type_style.h"

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QSlider>
#include <QToolButton>
#include <QToolTip>
#include <QTextDocument>

#include <utility>

namespace {

/// A label that shortens its text to its width and line count.
class ElidedLabel final : public QLabel {
public:
    /// `words`: lines break between words only, and a word wider than the
    /// line is shortened in its middle (a file name keeps its ending).
    ElidedLabel(const QString& text, int lines, bool words, QWidget* parent)
        : QLabel(parent), m_full(text), m_lines(std::max(lines, 1)), m_words(words)
    {
        setTextFormat(Qt::PlainText);
        setWordWrap(false);
        // Asks for the whole text, takes what it gets down to nothing.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        QLabel::setText(m_full);
        TextFit::restart(this);
    }

    void setFull(const QString& text)
    {
        if (text == m_full)
            return;
        m_full = text;
        QLabel::setText(width() > 0 ? fitted(width()) : m_full);
        retip();
        TextFit::restart(this);
        TextFit::note(this, m_full, width() > 0 && cut(width()));
        updateGeometry();
    }

    QSize sizeHint() const override
    {
        const QFontMetrics fm(font());
        return {fm.horizontalAdvance(m_full) + 1, fm.lineSpacing() * shownLines(fm.horizontalAdvance(m_full) + 1)};
    }
    QSize minimumSizeHint() const override { return {0, QFontMetrics(font()).lineSpacing()}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return QFontMetrics(font()).lineSpacing() * shownLines(width); }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        const QString shown = fitted(width());
        if (shown != text()) {
            QLabel::setText(shown);
            retip();
        }
        TextFit::note(this, m_full, cut(width()));
        if (!m_words)
            TextFit::keepLines(this, m_full, width(), font(), text().split(QLatin1Char('\n')));
    }
    void changeEvent(QEvent* event) override
    {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::FontChange)
            updateGeometry();
    }

private:
    /// The whole text as the tooltip while it is cut. A tooltip of the
    /// owner's own (the list behind a line) is left alone.
    void retip()
    {
        if (toolTip() != m_fitTip)
            return;
        m_fitTip = text() == m_full ? QString() : ContentStyle::plainToolTip(m_full);
        setToolTip(m_fitTip);
    }

    /// The lines the text takes at this width, wrapped at word boundaries.
    QList<std::pair<int, int>> lay(int width) const
    {
        QList<std::pair<int, int>> out;
        if (width <= 0)
            return out;
        // A name breaks between its words only; a word wider than the line
        // is shortened in its middle below.
        const auto words = m_words ? TextFit::Words::whole : TextFit::Words::breakWhereWider;
        for (const auto& [start, length] : TextFit::wrap(m_full, font(), width, words))
            out.append({int(start), int(length)});
        return out;
    }
    int shownLines(int width) const { return std::clamp(int(lay(width).size()), 1, m_lines); }
    /// The text needs more lines than it may have at this width, or one of
    /// its words is wider than a line.
    bool cut(int width) const { return fitted(width) != m_full && fitted(width) != joined(width); }
    /// The lines as laid out, nothing shortened.
    QString joined(int width) const
    {
        QStringList out;
        for (const auto& [start, length] : lay(width))
            out << m_full.mid(start, length).trimmed();
        return out.join(QLatin1Char('\n'));
    }
    QString fitted(int width) const
    {
        const QList<std::pair<int, int>> lines = lay(width);
        const QFontMetrics fm(font());
        if (lines.size() <= 1 && (!m_words || fm.horizontalAdvance(m_full) <= width))
            return m_full;
        QStringList out;
        for (int i = 0; i < m_lines && i < lines.size(); ++i) {
            if (i == m_lines - 1 && lines.size() > m_lines) {
                out << fm.elidedText(m_full.mid(lines.at(i).first).simplified(), Qt::ElideRight, width);
                break;
            }
            const QString line = m_full.mid(lines.at(i).first, lines.at(i).second).trimmed();
            out << (m_words ? fm.elidedText(line, Qt::ElideMiddle, width) : line);
        }
        return out.join(QLatin1Char('\n'));
    }

    QString m_full;
    QString m_fitTip;
    int m_lines;
    bool m_words;
};

} // namespace

namespace ContentStyle {

QColor color(Role role)
{
    const IslandPalette p = IslandTheme::shared().palette();
    switch (role) {
    case Role::primary:
        return p.primaryText;
    case Role::secondary:
        return p.secondaryText;
    case Role::tertiary:
        return p.tertiaryText;
    case Role::warm:
        return p.warm;
    case Role::accentText:
        return p.accentText;
    case Role::onAccent:
        return p.onAccent;
    case Role::danger:
        return p.danger;
    }
    return p.primaryText;
}

namespace {

const char* const kRoleProperty = "quellixContentRole";
const char* const kSymbolProperty = "quellixContentSymbol";

void applyTint(QLabel* label, Role role)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color(role));
    pal.setColor(QPalette::Text, color(role));
    label->setPalette(pal);
}

/// A tinted label or symbol follows the island's palette for its life (a
/// switch to "Glas" at run time turns near-white text dark): one connection
/// a label, which reads the role and symbol it holds at the time.
void followPalette(QLabel* label)
{
    if (label->property(kRoleProperty).isValid())
        return;
    QObject::connect(&IslandTheme::shared(), &IslandTheme::paletteChanged, label, [label] {
        const Role role = Role(label->property(kRoleProperty).toInt());
        const QVariantList symbol = label->property(kSymbolProperty).toList();
        if (symbol.size() == 2)
            label->setPixmap(Symbols::pixmap(symbol.at(0).toString(), symbol.at(1).toInt(), color(role),
                                             label->devicePixelRatioF()));
        else
            applyTint(label, role);
    });
}

} // namespace

void tint(QLabel* label, Role role)
{
    followPalette(label);
    label->setProperty(kRoleProperty, int(role));
    label->setProperty(kSymbolProperty, QVariant());
    applyTint(label, role);
}

QLabel* text(const QString& value, const QFont& font, Role role, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(value);
    label->setFont(font);
    tint(label, role);
    return label;
}

void setSymbol(QLabel* label, const QString& name, int size, Role role)
{
    followPalette(label);
    label->setProperty(kRoleProperty, int(role));
    label->setProperty(kSymbolProperty, QVariantList{name, size});
    label->setPixmap(Symbols::pixmap(name, size, color(role), label->devicePixelRatioF()));
    label->setFixedSize(size, size);
}

QLabel* symbol(const QString& name, int size, Role role, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    setSymbol(label, name, size, role);
    return label;
}

QString plainToolTip(const QString& text)
{
    if (text.isEmpty())
        return {};
    // Qt lays a rich-text tooltip out at a width it guesses and breaks a
    // short one after a word or two: the lines are broken here, by the rule
    // every wrapped text follows, at a reading width, and shown as they are.
    constexpr int readingWidth = 360;
    QStringList lines;
    for (const auto& [start, length] : TextFit::wrap(text, QToolTip::font(), readingWidth))
        lines << text.mid(start, length).trimmed().toHtmlEscaped();
    return QStringLiteral("<p style='white-space:pre'>") + lines.join(QStringLiteral("<br>")) + QStringLiteral("</p>");
}

QString plainButtonText(const QString& text)
{
    return PlainText::withoutMnemonics(text);
}

QFont weighted(QFont font, QFont::Weight weight)
{
    font.setWeight(weight);
    return font;
}

QLabel* elided(const QString& value, const QFont& font, Role role, int lines, QWidget* parent)
{
    auto* label = new ElidedLabel(value, lines, false, parent);
    label->setFont(font);
    tint(label, role);
    return label;
}

QLabel* elidedName(const QString& value, const QFont& font, Role role, int lines, QWidget* parent)
{
    auto* label = new ElidedLabel(value, lines, true, parent);
    label->setFont(font);
    tint(label, role);
    return label;
}

void setElidedText(QLabel* label, const QString& text)
{
    if (auto* elided = dynamic_cast<ElidedLabel*>(label))
        elided->setFull(text);
    else
        label->setText(text);
}

void onPaletteChange(QObject* receiver, const std::function<void()>& refresh)
{
    QObject::connect(&IslandTheme::shared(), &IslandTheme::paletteChanged, receiver, refresh);
}

// ---- fields and buttons ------------------------------------------------------


namespace {

QString rgba(const QColor& c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
}

QString scrollBarSheet(const IslandPalette& p)
{
    QColor handle = p.secondaryText;
    handle.setAlphaF(0.4);
    QColor hover = p.secondaryText;
    hover.setAlphaF(0.7);
    return QStringLiteral("QScrollBar:vertical { background: transparent; width: 6px; margin: 0; border: none; }"
                          "QScrollBar:horizontal { background: transparent; height: 6px; margin: 0; border: none; }"
                          "QScrollBar::handle { background: %1; border-radius: 3px; }"
                          "QScrollBar::handle:vertical { min-height: 20px; }"
                          "QScrollBar::handle:horizontal { min-width: 20px; }"
                          "QScrollBar::handle:hover { background: %2; }"
                          "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: transparent; }"
                          "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }")
        .arg(rgba(handle), rgba(hover));
}

void styleField(QWidget* input, int side, const IslandPalette& p = islandPalette())
{
    const QString cls = QString::fromLatin1(input->metaObject()->className());
    input->setStyleSheet(cls + QStringLiteral(" { background: %1; color: %2; border: none; border-radius: 6px;"
                                              " padding: 4px %4px; selection-background-color: %3; }")
                                   .arg(rgba(p.field), rgba(p.primaryText), rgba(p.accent))
                                   .arg(side)
                         + scrollBarSheet(p));
}

void styleScrollArea(QAbstractScrollArea* area)
{
    area->setStyleSheet(QStringLiteral("QAbstractScrollArea, QAbstractScrollArea > QWidget > QWidget { background: transparent; }")
                        + scrollBarSheet(islandPalette()));
}
} // namespace

QString scrollBarSheet() { return scrollBarSheet(islandPalette()); }

void scrollArea(QAbstractScrollArea* area)
{
    styleScrollArea(area);
    ContentStyle::onPaletteChange(area, [area] { styleScrollArea(area); });
}

void field(QWidget* input)
{
    field(input, TypeStyle::islandBody(), 8);
}

void field(QWidget* input, const QFont& font, int side)
{
    input->setFont(font);
    styleField(input, side);
    ContentStyle::onPaletteChange(input, [input, side] { styleField(input, side); });
}

void setSymbol(QToolButton* button, const QString& symbol, const Symbols::Ink& ink, const QString& label)
{
    Symbols::setIcon(button, symbol, ink);
    button->setAccessibleName(label);
    button->setToolTip(ContentStyle::plainToolTip(label));
    button->setProperty("symbol", symbol);
}

QToolButton* symbolButton(const QString& symbol, const Symbols::Ink& ink, const QString& label, int size, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIconSize(QSize(size, size));
    button->setFixedSize(size + 4, size + 4);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 0; }"
                                         "QToolButton::menu-indicator { image: none; width: 0; }"));
    setSymbol(button, symbol, ink, label);
    return button;
}

namespace {

void styleButton(QAbstractButton* button, const IslandPalette& p = islandPalette())
{
    const QString cls = QString::fromLatin1(button->metaObject()->className());
    button->setStyleSheet(cls + QStringLiteral(" { background: %1; color: %2; border: none; border-radius: 6px; padding: 4px 10px; }")
                                    .arg(rgba(p.field), rgba(p.primaryText))
                          + cls + QStringLiteral(":hover { background: %1; }").arg(rgba(p.cardHover))
                          + cls + QStringLiteral(":focus { border: 1px solid %1; }").arg(rgba(p.accent)));
}

void styleSlider(QSlider* slider)
{
    const IslandPalette p = islandPalette();
    slider->setStyleSheet(QStringLiteral("QSlider { background: transparent; min-height: 16px; }"
                                         "QSlider::groove:horizontal { height: 4px; border-radius: 2px; background: %1; }"
                                         "QSlider::sub-page:horizontal { height: 4px; border-radius: 2px; background: %2; }"
                                         "QSlider::handle:horizontal { width: 12px; height: 12px; margin: -4px 0;"
                                         " border-radius: 6px; background: %3; }")
                              .arg(rgba(p.cardHover), rgba(p.accent), rgba(p.primaryText)));
}

void styleChoice(QComboBox* box)
{
    // By its palette, not a style sheet: the style keeps drawing its own
    // arrow, and the text keeps its place beside it.
    const IslandPalette p = islandPalette();
    QPalette palette = box->palette();
    const std::pair<QPalette::ColorRole, QColor> roles[] = {
        {QPalette::Button, p.field},          {QPalette::Base, p.card},           {QPalette::Window, p.card},
        {QPalette::ButtonText, p.primaryText}, {QPalette::Text, p.primaryText},    {QPalette::WindowText, p.primaryText},
        {QPalette::Highlight, p.accent},      {QPalette::HighlightedText, p.onAccent}, {QPalette::Light, p.cardHover},
        {QPalette::Midlight, p.cardHover},    {QPalette::Mid, p.separator},       {QPalette::Dark, p.separator},
        {QPalette::Shadow, p.background}};
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        for (const auto& [role, colour] : roles)
            palette.setColor(group, role, colour);
    }
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, p.tertiaryText);
    palette.setColor(QPalette::Disabled, QPalette::Text, p.tertiaryText);
    box->setPalette(palette);
}

} // namespace

void choice(QComboBox* box)
{
    styleChoice(box);
    ContentStyle::onPaletteChange(box, [box] { styleChoice(box); });
}

void button(QAbstractButton* button)
{
    styleButton(button);
    ContentStyle::onPaletteChange(button, [button] { styleButton(button); });
}

void fieldOnBlack(QWidget* input)
{
    input->setFont(TypeStyle::islandBody());
    styleField(input, 8, IslandPalette::notch());
}

void buttonOnBlack(QAbstractButton* button)
{
    styleButton(button, IslandPalette::notch());
}

void slider(QSlider* slider)
{
    styleSlider(slider);
    ContentStyle::onPaletteChange(slider, [slider] { styleSlider(slider); });
}

void textButton(QWidget* button, const QColor& color)
{
    button->setFont(TypeStyle::islandLabel());
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; padding: 0; color: %1; }")
                              .arg(rgba(color)));
}

} // namespace ContentStyle
