#include "features/input/views/cleaning_overlay.h"

#include "features/input/rules/cleaning_lock.h"
#include "ui/island_palette.h"
#include "ui/island_pill_button.h"
#include "ui/symbols.h"

#include <QFontDatabase>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

CleaningOverlay::CleaningOverlay(std::function<int()> secondsLeft, std::function<void()> end, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint),
      m_secondsLeft(std::move(secondsLeft))
{
    setWindowTitle(QStringLiteral("Tastatur reinigen"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    const IslandPalette& colours = IslandPalette::notch();
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colours.background);
    pal.setColor(QPalette::WindowText, colours.primaryText);
    setPalette(pal);
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);
    layout->addStretch(1);

    auto* symbol = new QLabel;
    symbol->setPixmap(Symbols::pixmap(QStringLiteral("sparkles"), 34, colours.primaryText, devicePixelRatioF()));
    symbol->setAlignment(Qt::AlignCenter);
    layout->addWidget(symbol);

    auto text = [&](const QString& s, double scale) {
        auto* label = new QLabel(s);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        QFont f = label->font();
        f.setPointSizeF(f.pointSizeF() * scale);
        label->setFont(f);
        layout->addWidget(label);
        return label;
    };
    QLabel* title = text(QStringLiteral("Tastatur reinigen"), 1.6);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    text(QStringLiteral("Dreimal Esc drücken oder unten beenden. Nach 60 Sekunden wird die Tastatur automatisch freigegeben."), 1.0);
    m_countdown = text(QString(), 1.2);
    QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    digits.setPointSizeF(m_countdown->font().pointSizeF());
    m_countdown->setFont(digits);

    auto* finish = new IslandPillButton(QStringLiteral("Reinigungsmodus beenden"), IslandPillButton::Kind::primary);
    finish->setFocusPolicy(Qt::NoFocus);
    connect(finish, &IslandPillButton::clicked, this, [onEnd = std::move(end)] { onEnd(); });
    layout->addWidget(finish, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    refresh();
}

void CleaningOverlay::cover(QScreen* screen)
{
    setScreen(screen);
    setGeometry(screen->geometry());
    show();
    raise();
}

void CleaningOverlay::refresh()
{
    m_countdown->setText(CleaningLock::countdownText(m_secondsLeft()));
}

QString CleaningOverlay::countdown() const
{
    return m_countdown->text();
}
