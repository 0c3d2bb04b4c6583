#include "features/today/today_settings.h"

#include "core/prefs.h"
#include "features/calendar/calendar_service.h"
#include "features/today/focus_switches.h"
#include "features/today/today_store.h"
#include "features/today/views/minutes_stepper.h"
#include "kit/focus_rules.h"
#include "ui/form_text.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {

struct RuleRow {
    FocusSwitches::Rule rule;
    const char* title;
    bool FocusRules::*field;
};

const RuleRow kRules[] = {
    {FocusSwitches::Rule::doNotDisturb, "«Nicht stören» einschalten", &FocusRules::doNotDisturb},
    {FocusSwitches::Rule::darkMode, "Dunkelmodus einschalten", &FocusRules::darkMode},
    {FocusSwitches::Rule::hideDesktopIcons, "Desktop-Symbole ausblenden", &FocusRules::hideDesktopIcons},
    {FocusSwitches::Rule::keepAwake, "Computer wach halten", &FocusRules::keepAwake},
};

} // namespace

TodaySettings::TodaySettings(Prefs& prefs, const FocusSwitches& focus, QWidget* parent)
    : TodaySettings(prefs, TodayStore::shared(), CalendarService::shared(), focus, parent)
{
}

TodaySettings::TodaySettings(Prefs& prefs, TodayStore& store, CalendarService& calendar, const FocusSwitches& focus,
                             QWidget* parent)
    : QWidget(parent), m_prefs(prefs), m_store(store), m_calendar(calendar), m_focus(focus)
{
    setObjectName(QStringLiteral("todaySettings"));
    auto* layout = new QVBoxLayout(this);

    auto* focusBox = new QGroupBox(QStringLiteral("Fokus"), this);
    auto* focusLayout = new QVBoxLayout(focusBox);
    m_stepper = new MinutesStepper(int(m_store.data().focusMinutes), focusBox);
    focusLayout->addWidget(m_stepper);
    layout->addWidget(focusBox);
    connect(m_stepper, &MinutesStepper::stepped, this, [this](int minutes) { m_store.setFocusMinutes(minutes); });

    m_rulesBox = new QGroupBox(QStringLiteral("Während des Fokus"), this);
    auto* rulesLayout = new QVBoxLayout(m_rulesBox);
    for (const RuleRow& row : kRules) {
        auto* toggle = new QCheckBox(QString::fromUtf8(row.title), m_rulesBox);
        rulesLayout->addWidget(toggle);
        m_rules << toggle;
        const auto field = row.field;
        connect(toggle, &QCheckBox::toggled, this,
                [this, field](bool on) { m_prefs.updateFocusRules([field, on](FocusRules& rules) { rules.*field = on; }); });
    }
    m_rulesCaption = FormText::caption(
        QStringLiteral("Beim Start des Fokus schaltet Quellix das Gewählte um und stellt es danach wieder zurück. Schon "
                       "erfüllte Regeln werden nicht angefasst und nicht rückgängig gemacht. «Nicht stören» und der "
                       "Dunkelmodus nutzen die Einstellungen des Desktops."));
    rulesLayout->addWidget(m_rulesCaption);
    m_noRules = FormText::note(noRulesText());
    m_noRules->setObjectName(QStringLiteral("noFocusRules"));
    rulesLayout->addWidget(m_noRules);
    layout->addWidget(m_rulesBox);
    // The desktop's answers may come after the pane is built.
    m_focus.watch(this, [this] { refreshRules(); });
    refreshRules();

    auto* cardsBox = new QGroupBox(QStringLiteral("Karten"), this);
    auto* cardsLayout = new QVBoxLayout(cardsBox);
    for (TodayData::Card card : TodayData::Card::allCases()) {
        auto* toggle = new QCheckBox(card.title(), cardsBox);
        toggle->setObjectName(card.id());
        cardsLayout->addWidget(toggle);
        m_cards << toggle;
        connect(toggle, &QCheckBox::toggled, this, [this, card](bool shown) {
            TodayData::CardSet hidden = m_store.data().hiddenCards;
            if (shown)
                hidden.remove(card);
            else
                hidden.insert(card);
            if (hidden != m_store.data().hiddenCards)
                m_store.setCards(m_store.data().cards, hidden);
        });
    }
    layout->addWidget(cardsBox);

    auto* eventsBox = new QGroupBox(QStringLiteral("Termine"), this);
    auto* eventsLayout = new QVBoxLayout(eventsBox);
    m_calendarRow = FormText::plain(QString(), eventsBox);
    m_calendarRow->setObjectName(QStringLiteral("calendarRow"));
    eventsLayout->addWidget(m_calendarRow);
    eventsLayout->addWidget(FormText::caption(
        QStringLiteral("Kalender liest Quellix über Evolution Data Server: aus Evolution und den Online-Konten des Desktops.")));
    layout->addWidget(eventsBox);
    layout->addStretch(1);

    connect(&m_store, &TodayStore::dataChanged, this, &TodaySettings::refresh);
    connect(&m_prefs, &Prefs::focusRulesChanged, this, &TodaySettings::refresh);
    connect(&m_calendar, &CalendarService::accessChanged, this, &TodaySettings::refresh);
    refresh();
}

QString TodaySettings::noRulesText()
{
    return QStringLiteral("Dieser Desktop lässt Quellix während des Fokus nichts umschalten: «Nicht stören» braucht GNOME, "
                          "KDE Plasma oder Xfce, der Dunkelmodus GNOME oder KDE Plasma, das Ausblenden der "
                          "Desktop-Symbole Xfce oder die GNOME-Erweiterung «Desktop Icons», das Wachhalten einen "
                          "Dienst gegen den Ruhezustand (Portal, Bildschirmschoner oder logind).");
}

void TodaySettings::refreshRules()
{
    // A rule this desktop cannot apply would promise what never happens;
    // where none can, the section says why instead of going away.
    bool any = false;
    for (int i = 0; i < m_rules.size(); ++i) {
        const bool can = m_focus.canApply(kRules[i].rule);
        m_rules.at(i)->setVisible(can);
        any = any || can;
    }
    m_rulesCaption->setVisible(any);
    m_noRules->setVisible(!any);
}

void TodaySettings::refresh()
{
    m_stepper->setValue(int(m_store.data().focusMinutes));
    const FocusRules rules = m_prefs.focusRules();
    for (int i = 0; i < m_rules.size(); ++i) {
        const QSignalBlocker block(m_rules.at(i));
        m_rules.at(i)->setChecked(rules.*kRules[i].field);
    }
    const auto cards = TodayData::Card::allCases();
    for (int i = 0; i < m_cards.size(); ++i) {
        const QSignalBlocker block(m_cards.at(i));
        m_cards.at(i)->setChecked(!m_store.data().hiddenCards.contains(cards.at(i)));
    }
    m_calendarRow->setText(m_calendar.hasFullAccess() ? QStringLiteral("✓ Kalenderzugriff erlaubt")
                                                      : CalendarService::noCalendarText());
}
