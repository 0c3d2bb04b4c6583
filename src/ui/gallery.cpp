#include "ui/gallery.h"

#include "ui/card_header.h"
#include "ui/island_bar.h"
#include "ui/island_card.h"
#include "ui/island_icon_button.h"
#include "ui/island_pill_button.h"
#include "ui/island_ring.h"
#include "ui/island_shape.h"
#include "ui/island_surface.h"
#include "ui/island_theme.h"
#include "ui/quellix_mark.h"
#include "ui/symbols.h"
#include "ui/theme.h"
#include "ui/type_style.h"
#include "ui/wordmark.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace {

/// The island's black (or glass) panel behind the whole gallery.
class Backdrop final : public QWidget {
public:
    explicit Backdrop(QWidget* parent = nullptr) : QWidget(parent)
    {
        connect(&IslandTheme::shared(), &IslandTheme::paletteChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The glass look is translucent: show it over a plain desktop.
        const IslandPalette p = islandPalette();
        if (IslandTheme::shared().style() == IslandStyle::glass) {
            QLinearGradient desktop(0, 0, width(), height());
            const bool dark = p.scheme == IslandPalette::Scheme::dark;
            desktop.setColorAt(0, dark ? QColor(0x23, 0x26, 0x30) : QColor(0xE4, 0xE7, 0xEE));
            desktop.setColorAt(1, dark ? QColor(0x14, 0x15, 0x1A) : QColor(0xC9, 0xCE, 0xD8));
            painter.fillRect(rect(), desktop);
        }
        painter.fillRect(rect(), p.background);
    }
};

QLabel* text(const QString& s, const QFont& font, const QColor& color, QWidget* parent = nullptr)
{
    auto* label = new QLabel(s, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
    return label;
}

QLabel* section(const QString& title)
{
    return text(title, TypeStyle::islandTitle(), islandPalette().primaryText);
}

/// Draws a painter-only item: the island outline, the mark, a warm surface.
class Sketch final : public QWidget {
public:
    using Painter = void (*)(QPainter&, const QRectF&);
    Sketch(QSize size, Painter paint, QWidget* parent = nullptr) : QWidget(parent), m_paint(paint)
    {
        setFixedSize(size);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (m_paint)
            m_paint(painter, QRectF(rect()));
    }

private:
    Painter m_paint;
};

/// One symbol, drawn for the screen it is painted on.
class SymbolView final : public QWidget {
public:
    explicit SymbolView(const QString& name) : m_name(name)
    {
        setFixedSize(16, 16);
        setToolTip(name);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawPixmap(0, 0, Symbols::pixmap(m_name, 16, islandPalette().primaryText, painter.device()->devicePixelRatioF()));
    }

private:
    QString m_name;
};

QWidget* cardWith(int width, int height, const QString& title, const QString& symbol, const QString& body,
                  const QColor& glow = {})
{
    auto* card = new IslandCard(width, height);
    card->setGlow(glow);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(new CardHeader(title, symbol));
    column->addWidget(text(body, TypeStyle::islandBody(), islandPalette().primaryText));
    column->addStretch();
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    card->setContent(content);
    return card;
}

QWidget* row(std::initializer_list<QWidget*> widgets, int spacing = 10)
{
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* w : widgets)
        layout->addWidget(w, 0, Qt::AlignVCenter);
    layout->addStretch();
    return box;
}

QWidget* swatches()
{
    const IslandPalette p = islandPalette();
    const QList<std::pair<const char*, QColor>> roles = {
        {"background", p.background}, {"card", p.card}, {"cardHover", p.cardHover}, {"cardWarm", p.cardWarm},
        {"primaryText", p.primaryText}, {"secondaryText", p.secondaryText}, {"tertiaryText", p.tertiaryText},
        {"accent", p.accent}, {"accentText", p.accentText}, {"onAccent", p.onAccent}, {"warm", p.warm},
        {"warmFill", p.warmFill}, {"onWarm", p.onWarm}, {"separator", p.separator}, {"field", p.field},
        {"danger", p.danger}, {"dot", p.dot},
    };
    auto* box = new QWidget;
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    int i = 0;
    for (const auto& [name, color] : roles) {
        auto* chip = new Sketch(QSize(14, 14), nullptr);
        chip->setProperty("chip", color);
        chip->setAutoFillBackground(true);
        QPalette pal = chip->palette();
        pal.setColor(QPalette::Window, color);
        chip->setPalette(pal);
        grid->addWidget(chip, i / 6, (i % 6) * 2);
        grid->addWidget(text(QString::fromLatin1(name), TypeStyle::islandMicro(), p.secondaryText), i / 6, (i % 6) * 2 + 1);
        ++i;
    }
    return box;
}

} // namespace

namespace Gallery {

QWidget* create(QWidget* parent)
{
    auto* root = new Backdrop(parent);
    root->setWindowTitle(QStringLiteral("Quellix – Gestaltung"));
    const IslandPalette p = islandPalette();
    auto* column = new QVBoxLayout(root);
    column->setContentsMargins(24, 20, 24, 24);
    column->setSpacing(12);

    column->addWidget(row({Wordmark::view(40, p.primaryText),
                           new Sketch(QSize(44, 40), [](QPainter& g, const QRectF& r) {
                               g.fillPath(QuellixMark::path(r), islandPalette().primaryText);
                           }),
                           // The tray image is a black mask; shown on a light panel.
                           new Sketch(QSize(int(std::ceil(QuellixMark::widthFor(15))) + 12, 23), [](QPainter& g, const QRectF& r) {
                               g.setPen(Qt::NoPen);
                               g.setBrush(QColor(0xF0, 0xF0, 0xEE));
                               g.drawRoundedRect(r, 5, 5);
                               g.drawImage(r.topLeft() + QPointF(6, 4),
                                           QuellixMark::menuBarPixels(15, g.device()->devicePixelRatioF()));
                           })},
                          18));

    column->addWidget(section(QStringLiteral("Schrift")));
    column->addWidget(row({text(QStringLiteral("Titel"), TypeStyle::islandTitle(), p.primaryText),
                           text(QStringLiteral("Text"), TypeStyle::islandBody(), p.primaryText),
                           text(QStringLiteral("Beschriftung"), TypeStyle::islandCaption(), p.secondaryText),
                           text(QStringLiteral("LABEL"), TypeStyle::islandLabel(), p.secondaryText),
                           text(QStringLiteral("Mikro"), TypeStyle::islandMicro(), p.tertiaryText),
                           text(QStringLiteral("12:04"), TypeStyle::islandMicroNumber(), p.tertiaryText),
                           text(QStringLiteral("42"), TypeStyle::islandNumber(), p.primaryText),
                           text(QStringLiteral("05:00"), TypeStyle::islandTimer(), p.accentText),
                           text(QStringLiteral("git status"), TypeStyle::islandCode(), p.secondaryText)}));

    column->addWidget(section(QStringLiteral("Karten")));
    auto* wideTile = new QWidget;
    wideTile->setProperty("tileWide", true);
    auto* wideLayout = new QHBoxLayout(wideTile);
    wideLayout->setContentsMargins(0, 0, 0, 0);
    wideLayout->addWidget(cardWith(148, 84, QStringLiteral("Breit"), QStringLiteral("square.stack"),
                                   QStringLiteral("312 Punkte in breiter Kachel")));
    column->addWidget(row({cardWith(148, 84, QStringLiteral("Wetter"), QStringLiteral("cloud.sun"), QStringLiteral("Zürich 14°")),
                           cardWith(148, 84, QStringLiteral("Claude Code"), QStringLiteral("sparkles"),
                                    QStringLiteral("Wartet auf dich"), p.accent),
                           wideTile}));
    column->addWidget(row({new Sketch(QSize(148, 48), [](QPainter& g, const QRectF& r) {
                               const QPainterPath shape = IslandSurface::defaultShape(r);
                               const IslandSurface s = IslandSurface::current(IslandSurfaceTone::warm);
                               s.paintFill(g, shape);
                               s.paintHairline(g, shape);
                               g.setPen(islandPalette().warm);
                               g.setFont(TypeStyle::islandCaption());
                               g.drawText(r, Qt::AlignCenter, QStringLiteral("Warme Fläche"));
                           }),
                           new Sketch(QSize(200, 48), [](QPainter& g, const QRectF& r) {
                               g.fillPath(IslandShape{14, 8}.path(r), QColor(0x2A, 0x2C, 0x2C));
                           })}));

    column->addWidget(section(QStringLiteral("Fortschritt")));
    auto bar = [](double v) {
        auto* b = new IslandBar;
        b->setValue(v);
        b->setFixedWidth(120);
        return b;
    };
    auto ring = [](double v, QColor tint) {
        auto* r = new IslandRing;
        r->setTint(tint);
        r->setValue(v);
        r->setShownValue(v);
        return r;
    };
    column->addWidget(row({bar(0), bar(0.4), bar(1.7), ring(-0.2, p.accent), ring(0.25, p.accent), ring(0.5, p.warm),
                           ring(1, p.primaryText)}));

    column->addWidget(section(QStringLiteral("Knöpfe")));
    auto* disabled = new IslandPillButton(QStringLiteral("Gesperrt"), IslandPillButton::Kind::danger);
    disabled->setEnabled(false);
    column->addWidget(row({new IslandIconButton(QStringLiteral("play.fill"), QStringLiteral("Abspielen"), 36, true),
                           new IslandIconButton(QStringLiteral("pause.fill"), QStringLiteral("Pause"), 28, false),
                           new IslandIconButton(QStringLiteral("xmark"), QStringLiteral("Schliessen"), 22, false),
                           new IslandPillButton(QStringLiteral("Erlauben"), IslandPillButton::Kind::primary),
                           new IslandPillButton(QStringLiteral("Später"), IslandPillButton::Kind::secondary),
                           new IslandPillButton(QStringLiteral("Antworten"), IslandPillButton::Kind::warm),
                           new IslandPillButton(QStringLiteral("Ablehnen"), IslandPillButton::Kind::danger), disabled}));

    column->addWidget(section(QStringLiteral("Symbole")));
    QList<QWidget*> symbols;
    for (const char* name : {"music.note", "calendar", "timer", "doc.on.clipboard", "bolt.fill", "keyboard",
                             "exclamationmark.triangle", "trash", "capsule.tophalf.filled"}) {
        symbols << new SymbolView(QString::fromLatin1(name));
    }
    auto* symbolRow = new QWidget;
    auto* symbolLayout = new QHBoxLayout(symbolRow);
    symbolLayout->setContentsMargins(0, 0, 0, 0);
    symbolLayout->setSpacing(12);
    for (QWidget* s : symbols)
        symbolLayout->addWidget(s);
    symbolLayout->addStretch();
    column->addWidget(symbolRow);

    column->addWidget(section(QStringLiteral("Farbrollen")));
    column->addWidget(swatches());
    column->addStretch();
    root->setFixedSize(root->sizeHint().expandedTo(QSize(720, 0)));
    return root;
}

QImage render(qreal devicePixelRatio)
{
    std::unique_ptr<QWidget> gallery(create());
    gallery->ensurePolished();
    gallery->adjustSize();
    QImage image(gallery->size() * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    gallery->render(&image);
    return image;
}

int run()
{
    QWidget* window = create();
    window->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(window, &QObject::destroyed, qApp, &QCoreApplication::quit);
    window->show();
    return QApplication::exec();
}

} // namespace Gallery
